// SPDX-License-Identifier: GPL-3.0-or-later
// The "Log" menu's saved plots and the UTC clock in the status line.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTimer>

#include "app/image_view.h"
#include "app/log_menu.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

using namespace std::chrono;

// A whole second, so that the same instant can be written out exactly in the clock label, the file
// names and the pictures' texts.
constexpr UtcTime kMorning = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{12} + seconds{30};

class LogMenuTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // At 400 ms past the second the label must drop the fraction, and the next whole second is
    // 1000 - 400 = 600 ms away.
    clock.now = kMorning + milliseconds{400};
    folder = workDir.filePath("pictures/QuillonVR");
    // The save takes its folder from this setting, so the pictures land under the test's work
    // folder.
    QSettings("QuillonVR", "QuillonVR").setValue("log/folder", folder);
  }
  // Hidden files are listed too, so a leftover with a dotted name would break the exact
  // comparisons. QDir sorts by name, which the expected lists rely on.
  QStringList Files(const QString& path) const { return QDir(path).entryList(QDir::Files | QDir::Hidden); }

  QString folder;
};

TEST_F(LogMenuTest, ClockShowsUtcAndTicksOnTheSecond) {
  MainWindowProbe w = Start();
  EXPECT_EQ(w.Log()->clockLabel->text(), "2026-12-16 07:12:30 UTC");
  // Armed for the next whole second, not a fixed second from now.
  EXPECT_EQ(w.Log()->clockTimer->remainingTime() <= 600, true);
  clock.Advance(seconds{1});
  // Called by hand, because moving the test's clock does not make the real timer fire.
  w.Log()->ClockTick();
  EXPECT_EQ(w.Log()->clockLabel->text(), "2026-12-16 07:12:31 UTC");
}

TEST_F(LogMenuTest, SavePlotWritesBothPicturesWithTheirFacts) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe w = Start();
  w.Find<QSlider>("thresholdSlider")->setValue(7);
  w.Image("plot")->Surface().SetPixel(100, 400, 0x00404040);  // something of its own to find again
  w.Log()->savePlotAction->trigger();
  ASSERT_TRUE(messages.shown.empty()) << messages.shown.front().text;

  const StationView v = w.Core().View();
  // The speed comes from the station's view, so the expected name holds for whichever speed the
  // window starts with.
  const QString stem = QString("20261216-071230Z-1000Hz-%1cpm").arg(TraitsOf(v.speed).charactersPerMinute);
  EXPECT_EQ(Files(folder), (QStringList{stem + "-plot.png", stem + "-waterfall.png"}));

  const QImage plot(QDir(folder).filePath(stem + "-plot.png"));
  ASSERT_FALSE(plot.isNull());
  // A PNG may load in another pixel format, and QImage counts images of different formats as
  // unequal, so both sides are converted first.
  EXPECT_EQ(plot.convertToFormat(QImage::Format_RGB32),
            w.Image("plot")->Surface().Image().convertToFormat(QImage::Format_RGB32));
  const QImage waterfall(QDir(folder).filePath(stem + "-waterfall.png"));
  EXPECT_EQ(waterfall.width(), TraitsOf(v.speed).waterfallWidth);
  // Each picture must carry the full set of texts, so that either one can be understood without
  // the other.
  for (const QImage* image : {&plot, &waterfall}) {
    EXPECT_EQ(image->text("UTC"), "2026-12-16 07:12:30 UTC");
    EXPECT_EQ(image->text("Frequency"), "1000.0 Hz");
    EXPECT_EQ(image->text("Speed"), QString("%1 char/min").arg(TraitsOf(v.speed).charactersPerMinute));
    EXPECT_EQ(image->text("Callsign"), "PA3XYZ");
    EXPECT_EQ(image->text("Sensitivity"), QString::number(v.sensitivity));
    EXPECT_EQ(image->text("Threshold"), "7");
    EXPECT_EQ(image->text("Receiver"), "peak scan");
    EXPECT_TRUE(image->text("Software").startsWith("QuillonVR "));
  }

  // A second save in the same second keeps the first pair.
  w.Log()->savePlotAction->trigger();
  // The test's clock has not moved, so the second pair would get the same names; it takes "-2"
  // instead, which makes 2 + 2 files.
  EXPECT_EQ(Files(folder).size(), 4);
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(stem + "-2-plot.png")));
}

TEST_F(LogMenuTest, FailedSaveSaysWhyOnceAndLeavesNothing) {
  WriteConfig("PA3XYZ COM1 COM1");
  const MainWindowProbe w = Start();
  // The folder's place is taken by a file, or lies below one.
  for (const QString& blocked : {QString("taken"), QString("taken/below")}) {
    SCOPED_TRACE(blocked.toStdString());
    QFile file(workDir.filePath("taken"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings("QuillonVR", "QuillonVR").setValue("log/folder", workDir.filePath(blocked));
    messages.shown.clear();
    w.Log()->savePlotAction->trigger();
    // One message for the whole save, though it is to write two pictures.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(messages.shown[0].text.starts_with("Cannot save the plot: ")) << messages.shown[0].text;
    // Only the configuration file and the blocking file may be there: no picture, whole or
    // partial.
    EXPECT_EQ(Files(workDir.path()), (QStringList{"KORVTONE.INI", "taken"}));
    EXPECT_TRUE(w.Core().View().receiveStepsRunning);
  }
}

}  // namespace
}  // namespace qvr
