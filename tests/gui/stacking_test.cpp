// SPDX-License-Identifier: GPL-3.0-or-later
// The Receiver menu's "Stack repeats": the choice reaches the station and is
// remembered, the sender's clock error is asked for, the stacked text shows
// under the plot, and with stacking off the window is as it was.
#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

#include "app/clock_error_dialog.h"
#include "app/program_settings.h"
#include "app/stacked_text_line.h"
#include "common/constants.h"
#include "station/station.h"
#include "tool/hell_encoder.h"
#include "window_fixture.h"

namespace qvr {
namespace {

// Adds to the window fixture what the clock error tests share: a way to work a modal dialog from
// inside its own event loop, and a shortcut to its OK button.
class StackingTest : public WindowTest {
 protected:
  // Opens the clock error's dialog and runs `drive` on it while it waits.
  void WithClockDialog(const MainWindowProbe& f, const std::function<void(ClockErrorDialog&)>& drive) {
    bool driven = false;
    // Queued before the action is triggered, because trigger() returns only once the dialog has
    // closed. The zero timer fires in the dialog's own loop, so `drive` has to close the dialog
    // itself. The captures by reference hold because this function is still waiting in trigger()
    // then.
    QTimer::singleShot(0, &f.Window(), [&] {
      auto* dialog = qobject_cast<ClockErrorDialog*>(QApplication::activeModalWidget());
      // ASSERT leaves only the lambda, not the test; `driven` then stays false and the check after
      // trigger() fails as well.
      ASSERT_NE(dialog, nullptr);
      drive(*dialog);
      driven = true;
    });
    f.Action("senderClockAction")->trigger();
    EXPECT_TRUE(driven);
  }
  static QPushButton* Ok(ClockErrorDialog& dialog) { return dialog.buttons->button(QDialogButtonBox::Ok); }
};

TEST_F(StackingTest, TheMenuChoiceReachesTheStationIsRememberedAndOffLeavesTheWindowAsItWas) {
  MainWindowProbe f = Start();
  auto* line = f.Find<QPlainTextEdit>("stackedTextLine");
  EXPECT_TRUE(f.Action("stackOffAction")->isChecked());
  EXPECT_FALSE(f.Core().View().stacking.on);
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(f.Window().centralWidget()->size(), QSize(792, 545));
  // Size and picture from before any stacking, compared again once it is switched off.
  const QSize windowSize = f.Window().size();
  const QImage before = f.Window().grab().toImage();

  struct Case {
    const char* action;
    double periodSeconds;
  };
  // Finding the period is stored as a period of 0 seconds; the other choices store their minutes
  // in seconds, 5 min as 300.0.
  for (const Case& c :
       {Case{"stackEvery1MinAction", 60.0}, Case{"stackEvery2MinAction", 120.0}, Case{"stackEvery5MinAction", 300.0},
        Case{"stackEvery10MinAction", 600.0}, Case{"stackFindPeriodAction", 0.0}}) {
    SCOPED_TRACE(c.action);
    f.Action(c.action)->trigger();
    // Lets the window lay itself out before positions and heights are compared.
    QApplication::processEvents();
    EXPECT_TRUE(f.Action(c.action)->isChecked());
    const StackingChoice chosen{true, c.periodSeconds, std::nullopt};
    EXPECT_EQ(f.Core().View().stacking, chosen);
    EXPECT_EQ(ProgramSettings::Stacking(), chosen);
    // A line under the plot; nothing is read with the peak-scan receiver.
    EXPECT_TRUE(line->isVisible());
    // QRect's bottom() is the last row inside: a plot at y 104 and 433 high ends at 536.
    EXPECT_GE(line->y(), f.Image("plot")->geometry().bottom());
    EXPECT_LE(line->geometry().bottom(), f.Window().centralWidget()->height());
    EXPECT_GT(f.Window().height(), windowSize.height());
    EXPECT_EQ(line->toPlainText(), StackedTextLine::kNeedsTrackingText);
  }
  f.Action("trackingAction")->trigger();
  EXPECT_EQ(line->toPlainText(), StackedTextLine::kNothingYetText);

  f.Action("stackOffAction")->trigger();
  // A second trigger switches tracking off again, so that the window is compared in the state in
  // which `before` was grabbed.
  f.Action("trackingAction")->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(f.Core().View().stacking.on);
  EXPECT_FALSE(ProgramSettings::Stacking().on);
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(f.Window().size(), windowSize);
  EXPECT_EQ(f.Window().grab().toImage(), before) << "stacking off, the window differs from before";

  f.Action("stackEvery5MinAction")->trigger();
  // Start() builds the new window before its assignment to `form` destroys the old one, so the old
  // one goes first. `f` and `line` refer to the destroyed window from here on.
  form.reset();
  MainWindowProbe second = Start();
  EXPECT_TRUE(second.Action("stackEvery5MinAction")->isChecked());
  EXPECT_EQ(second.Core().View().stacking, (StackingChoice{true, 300.0, std::nullopt}));
  EXPECT_TRUE(second.Find<QPlainTextEdit>("stackedTextLine")->isVisible());
}

TEST_F(StackingTest, TheSendersClockErrorIsAskedForAndRemembered) {
  MainWindowProbe f = Start();
  f.Action("stackFindPeriodAction")->trigger();
  WithClockDialog(f, [](ClockErrorDialog& dialog) {
    EXPECT_TRUE(dialog.ppmBox->text().isEmpty()) << "estimated at first";
    EXPECT_TRUE(Ok(dialog)->isEnabled());
    // OK follows the text as it changes: each of these disables it, and the valid -250 enables it
    // again without reopening the dialog.
    for (const char* refused : {"20000", "-10001", "fast", "1e9"}) {
      dialog.ppmBox->setText(refused);
      EXPECT_FALSE(Ok(dialog)->isEnabled()) << refused;
    }
    dialog.ppmBox->setText("-250");
    ASSERT_TRUE(Ok(dialog)->isEnabled());
    Ok(dialog)->click();
  });
  EXPECT_EQ(f.Core().View().stacking, (StackingChoice{true, 0.0, -250.0}));
  // The period's choice keeps the clock error.
  f.Action("stackEvery2MinAction")->trigger();
  EXPECT_EQ(f.Core().View().stacking, (StackingChoice{true, 120.0, -250.0}));

  form.reset();
  MainWindowProbe second = Start();
  EXPECT_EQ(second.Core().View().stacking, (StackingChoice{true, 120.0, -250.0}));
  WithClockDialog(second, [](ClockErrorDialog& dialog) {
    EXPECT_EQ(dialog.ppmBox->text(), "-250");
    // An empty box means no given clock error, stored as nullopt; the period of 120 s stays.
    dialog.ppmBox->clear();
    Ok(dialog)->click();
  });
  EXPECT_EQ(second.Core().View().stacking, (StackingChoice{true, 120.0, std::nullopt}));
  EXPECT_EQ(ProgramSettings::Stacking(), (StackingChoice{true, 120.0, std::nullopt}));
}

// A beacon every minute, heard through the window's own steps: the line
// shows the text stacked from its repeats, and the period in its tooltip.
TEST_F(StackingTest, TheLineShowsTheTextStackedFromTheRepeatsHeard) {
  // Set before Start(), since the window takes up its settings when it is built. Without tracking
  // the line would show only kNeedsTrackingText.
  QSettings("QuillonVR", "QuillonVR").setValue("receiver/tracking", true);
  ProgramSettings::SetReadTextShown(true);
  MainWindowProbe f = Start();
  // Has to match the Speed::Cpm12 the sound is encoded with.
  f.ChooseSpeed(2);
  f.Action("stackEvery1MinAction")->trigger();
  auto* strip = f.Find<QPlainTextEdit>("readTextStrip");
  auto* line = f.Find<QPlainTextEdit>("stackedTextLine");
  EXPECT_GT(line->y(), strip->geometry().bottom()) << "under the strip";

  std::vector<int16_t> sound;
  for (int r = 0; r < 5; ++r) {
    std::vector<int16_t> repeat = EncodeTextToSamples(U"CQ DE PA0XYZ", {Speed::Cpm12, 1000.0f, std::nullopt});
    // Padding each text with silence to 60 s makes the repeats start exactly one minute apart.
    repeat.resize(60 * kSampleRate, 0);
    sound.insert(sound.end(), repeat.begin(), repeat.end());
  }
  // With the two silent minutes the sound lasts 5 * 60 + 120 = 420 s, so the receiver keeps
  // stepping after the last text.
  sound.resize(sound.size() + 120 * kSampleRate, 0);
  // The steps are called directly, so nothing waits in real time. The drain comes first because
  // the receive tick takes the slot it hands over. A remainder shorter than a slot is not
  // delivered.
  for (size_t at = 0; at + kSlotSamples <= sound.size(); at += kSlotSamples) {
    ASSERT_TRUE(soundIn.Deliver(std::span<const int16_t>(sound).subspan(at, kSlotSamples)));
    f.DrainTick();
    f.ReceiveTick();
  }
  ASSERT_GE(f.Core().ReadText().LinesRead(), 2u);
  ASSERT_TRUE(f.Core().Stacked().Stacked());
  const StackedText& stacked = f.Core().Stacked().Text();
  // Built from the station's own counts, so the test does not depend on how many repeats were
  // stacked: 4 added of 5 gives "Stacked 4 of 5: CQ DE PA0XYZ".
  EXPECT_EQ(line->toPlainText(),
            QString("Stacked %1 of %2: CQ DE PA0XYZ").arg(stacked.added).arg(stacked.repeats.size()));
  EXPECT_GE(stacked.added, 4u);
  // Only the start is compared, as the clock error after it is an estimate.
  EXPECT_TRUE(line->toolTip().startsWith("Repeats of 60.0 s; the sender's clock error "))
      << line->toolTip().toStdString();
}

}  // namespace
}  // namespace qvr
