// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's menu item and its day picture.
#include <QAction>
#include <QDir>
#include <QImage>
#include <QSettings>

#include "app/archive_picture.h"
#include "app/log_menu.h"
#include "station/receive_archive.h"
#include "window_fixture.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr UtcTime kMorning = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{12} + seconds{30};

TEST(ArchivePictureTest, LinesStackDownwardBesideTheirTimesAndADayIsContinued) {
  QTemporaryDir dir;
  // The greys step by 7, which shares no factor with 256, so every level occurs. A row of 521
  // moves the pattern on by 63 levels (521 * 7 = 3647, 63 modulo 256), so a row or column put in
  // the wrong place would not match.
  std::vector<ColorRef> pixels(521 * 56);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const auto level = static_cast<ColorRef>((i * 7) % 256);
    // With red, green and blue equal, qGray() gives back exactly this level, so the pixels read
    // later can be compared without tolerance.
    pixels[i] = level | (level << 8) | (level << 16);
  }
  const ArchiveLine first{kMorning, {}, pixels, 521, 56, "a.wav", 4096};
  std::vector<ColorRef> black(521 * 56, 0);
  const ArchiveLine second{kMorning + minutes{3}, {}, black, 521, 56, "a.wav", 8192};
  ArchivePicture picture;
  ASSERT_EQ(picture.AppendLine(dir.path().toStdString(), first), "");
  // Nothing is handed over from the first object, so the second line can only land below the first
  // if the file on disk is continued.
  ArchivePicture restarted;  // the program started again the same day
  ASSERT_EQ(restarted.AppendLine(dir.path().toStdString(), second), "");

  const QImage saved(dir.filePath("20261216-archive.png"));
  ASSERT_EQ(saved.size(), QSize(ArchivePicture::kMarginWidth + 521, 112));
  for (int y = 0; y < 56; ++y) {
    for (int x = 0; x < 521; ++x) {
      ASSERT_EQ(qGray(saved.pixel(ArchivePicture::kMarginWidth + x, y)), static_cast<int>(pixels[y * 521 + x] & 0xFF));
      ASSERT_EQ(qGray(saved.pixel(ArchivePicture::kMarginWidth + x, 56 + y)), 0);
    }
  }
  // Something is written in each margin.
  for (int top : {0, 56}) {
    // One pixel darker than mid-grey counts as writing; a blank white margin leaves this false.
    bool inked = false;
    for (int y = top; y < top + 56; ++y) {
      for (int x = 0; x < ArchivePicture::kMarginWidth; ++x) inked |= qGray(saved.pixel(x, y)) < 128;
    }
    EXPECT_TRUE(inked) << "no time beside the line at " << top;
  }
  // Hidden files are listed too, so a temporary file left behind by either append would fail this.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"20261216-archive.png"});
}

class ArchiveMenuTest : public WindowTest {};

TEST_F(ArchiveMenuTest, SwitchedOnItIsRememberedAndAnUnusableFolderIsSaidOnce) {
  WriteConfig("PA3XYZ NONE NONE");
  QSettings("QuillonVR", "QuillonVR").setValue("log/folder", workDir.filePath("log"));
  MainWindowProbe w = Start();
  EXPECT_FALSE(w.Log()->archiveAction->isChecked());
  w.Log()->archiveAction->setChecked(true);
  EXPECT_TRUE(w.Log()->Archive().Running());
  // The first window goes before the second starts, so the ticked item can only come from the
  // stored settings. The probe w must not be used after this.
  form.reset();
  MainWindowProbe again = Start();
  EXPECT_TRUE(again.Log()->archiveAction->isChecked());
  EXPECT_TRUE(again.Log()->Archive().Running());
  again.Log()->archiveAction->setChecked(false);
  EXPECT_FALSE(again.Log()->Archive().Running());

  // A plain file stands where the folder should be, so no archive can be written beneath it.
  QFile file(workDir.filePath("taken"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QSettings("QuillonVR", "QuillonVR").setValue("log/folder", workDir.filePath("taken"));
  messages.shown.clear();
  again.Log()->archiveAction->setChecked(true);
  // The message may come after setChecked() has returned, so events are processed for up to a
  // second.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 1000));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.starts_with("Cannot archive: ")) << messages.shown[0].text;
  EXPECT_FALSE(again.Log()->archiveAction->isChecked());
  EXPECT_FALSE(QSettings("QuillonVR", "QuillonVR").value("log/archive").toBool());
}

}  // namespace
}  // namespace qvr
