// SPDX-License-Identifier: GPL-3.0-or-later
// The switch between receive and transmit, tune-up, beacon and CW I/D.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "app/radio_group.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

// Switches the window between receive and transmit against recorded sound and serial devices, and
// checks controls, text boxes, queued samples and PTT lines together. Tx ON closes the sound
// input, opens the output and queues two buffers of silence; from then on text, carrier or beacon
// moves on as buffers are played and the refill tick replaces them. The tests mostly play buffers
// and run ticks by hand, so they do not depend on timing. Each way back to receive has to leave
// the state that ExpectReceiveState describes.
class TransmitTest : public WindowTest {
 protected:
  // The sound card plays one buffer; the window's poll refills it.
  void PlayOneBuffer(const MainWindowProbe& f) {
    // A failed ASSERT leaves this helper only, not the test that called it, so the test then goes
    // on without the refill.
    ASSERT_TRUE(soundOut.Finish());
    f.RefillTick();
  }
  // Holds after a plain return to receive. It does not hold once a CW I/D lockout has ended in
  // receive, since that enables the CW I/D button.
  void ExpectReceiveState(const MainWindowProbe& f) {
    EXPECT_EQ(f.Button("txButton")->text(), "Tx ON");
    EXPECT_FALSE(f.Label("txIndicator")->isVisible());
    EXPECT_TRUE(f.ReceiveTicksEnabled());
    EXPECT_TRUE(f.DrainEnabled());
    EXPECT_FALSE(f.Button("cwIdButton")->isEnabled());
    EXPECT_FALSE(f.Button("tuneButton")->isEnabled());
    EXPECT_TRUE(f.Action("setUpAction")->isEnabled());
    EXPECT_TRUE(f.Group("speedGroup")->isEnabled());
    EXPECT_FALSE(f.Core().PlaybackState().Transmitting());
    EXPECT_TRUE(soundIn.IsOpen());
    EXPECT_FALSE(soundOut.IsOpen());
  }
};

TEST_F(TransmitTest, SwitchesEveryControlBothWays) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe f = Start();
  // Drops the calls made at start, so the lists below show the PTT switching alone.
  serial.calls.clear();
  f.Box("sendBox")->setPlainText("CQ");
  f.Click("txButton");
  EXPECT_EQ(f.Button("txButton")->text(), "Tx OFF");
  EXPECT_TRUE(f.Label("txIndicator")->isVisible());
  EXPECT_TRUE(f.RefillPollEnabled());
  EXPECT_FALSE(f.ReceiveTicksEnabled());
  EXPECT_FALSE(f.DrainEnabled());
  EXPECT_TRUE(f.Button("cwIdButton")->isEnabled());
  EXPECT_TRUE(f.Button("tuneButton")->isEnabled());
  EXPECT_FALSE(f.Action("setUpAction")->isEnabled());
  EXPECT_FALSE(f.Group("speedGroup")->isEnabled());
  EXPECT_TRUE(f.Core().PlaybackState().Transmitting());
  EXPECT_FALSE(soundIn.IsOpen());
  EXPECT_TRUE(soundOut.IsOpen());
  EXPECT_EQ(soundOut.QueuedNumbers(), (std::vector<int>{0, 1}));  // primed silence
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"lines on"}));
  EXPECT_EQ(f.Window().focusWidget(), f.Box("sendBox"));

  f.Click("txButton");
  ExpectReceiveState(f);
  EXPECT_FALSE(f.RefillPollEnabled());
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"lines on", "lines off"}));
  EXPECT_EQ(f.Window().focusWidget(), f.Box("sendBox"));
}

TEST_F(TransmitTest, RefillPollSleepsWhileTheDevicePlaysAndWakesForAPlayedBuffer) {
  MainWindowProbe f = Start();
  f.Box("sendBox")->setPlainText("CQ");
  f.Click("txButton");
  // Both primed buffers are with the device: the poll finds nothing and
  // sleeps, still counted as on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Timer("refillTimer")->isActive(); }, 1000));
  EXPECT_TRUE(f.RefillPollEnabled());
  const size_t written = soundOut.writes.size();
  // No tick is called by hand after this: the finished buffer alone has to wake the sleeping poll.
  ASSERT_TRUE(soundOut.Finish());  // handed back from the sound card's side
  EXPECT_TRUE(QTest::qWaitFor([&] { return soundOut.writes.size() == written + 1; }, 1000));
  EXPECT_EQ(f.Box("sentBox")->toPlainText(), "C");
}

TEST_F(TransmitTest, TypedTextIsSentAndTheClipboardIsLeftAlone) {
  MainWindowProbe f = Start();
  QApplication::clipboard()->setText("copied callsign");
  f.ChooseSpeed(2);
  f.Box("sendBox")->setPlainText("CQ");
  f.Click("txButton");
  PlayOneBuffer(f);  // buffer 0 done: refilled from an empty ring, then C queued
  EXPECT_EQ(f.Box("sentBox")->toPlainText(), "C");
  EXPECT_EQ(f.Box("sendBox")->toPlainText(), "Q");
  // The refill took its samples before C was queued, so nothing of C has been used yet and the
  // count is its full length, 43008 samples.
  EXPECT_EQ(f.Core().Ring().Queued(), 43008u);
  // Q waits in the send box while the ring still holds enough of C; five more buffers bring it
  // down far enough for Q to be taken.
  for (int i = 0; i < 5; ++i) PlayOneBuffer(f);
  EXPECT_EQ(f.Box("sentBox")->toPlainText(), "CQ");
  // Letters move from the send box to the sent box without passing through the clipboard, so what
  // the operator copied is still there.
  EXPECT_EQ(QApplication::clipboard()->text(), "copied callsign");
}

TEST_F(TransmitTest, TxOffMidCharacterStopsAtOnceAndKeepsSentText) {
  MainWindowProbe f = Start();
  f.Box("sendBox")->setPlainText("ABC");
  f.Click("txButton");
  PlayOneBuffer(f);
  PlayOneBuffer(f);
  ASSERT_EQ(f.Box("sentBox")->toPlainText(), "A");
  const size_t written = soundOut.writes.size();
  f.Click("txButton");
  ExpectReceiveState(f);
  // Tx OFF drops the text still waiting, here "BC", while the sent box keeps what was already
  // taken.
  EXPECT_EQ(f.Box("sendBox")->toPlainText(), "");
  EXPECT_EQ(f.Box("sentBox")->toPlainText(), "A");
  EXPECT_EQ(soundOut.writes.size(), written);
  f.RefillTick();  // a late tick does nothing once playback is closed
  EXPECT_EQ(soundOut.writes.size(), written);
}

TEST_F(TransmitTest, TuneUpSurvivesTxOffAndResumesTheCarrier) {
  MainWindowProbe f = Start();
  f.Click("txButton");
  f.Click("tuneButton");
  EXPECT_EQ(f.Button("tuneButton")->text(), "Tune Up Cancel");
  EXPECT_FALSE(f.Button("cwIdButton")->isEnabled());
  PlayOneBuffer(f);
  const std::vector<int16_t>& carrier = soundOut.writes.back();
  EXPECT_EQ(carrier[0], 0);
  // A peak other than zero tells the carrier from a buffer of silence, which also begins with 0.
  EXPECT_NE(*std::max_element(carrier.begin(), carrier.end()), 0);

  f.Click("txButton");  // Tx OFF during tune-up
  f.Click("txButton");  // Tx ON again
  EXPECT_EQ(f.Button("tuneButton")->text(), "Tune Up Cancel");
  EXPECT_TRUE(f.Core().PlaybackState().TuneOn());
  // Starting tune-up disabled this button, but Tx ON enables it whether or not tune-up is on.
  EXPECT_TRUE(f.Button("cwIdButton")->isEnabled());
  // The new period continues with the buffer index the last one stopped at,
  // so the first refill follows the second primed buffer.
  const size_t primed = soundOut.writes.size();
  PlayOneBuffer(f);
  PlayOneBuffer(f);
  ASSERT_GT(soundOut.writes.size(), primed);
  const std::vector<int16_t>& resumed = soundOut.writes.back();
  EXPECT_NE(*std::max_element(resumed.begin(), resumed.end()), 0);

  f.Click("tuneButton");
  EXPECT_EQ(f.Button("tuneButton")->text(), "Tune Up");
  EXPECT_TRUE(f.Button("cwIdButton")->isEnabled());
}

TEST_F(TransmitTest, BeaconArmedInReceiveRepeatsWhileTransmitting) {
  MainWindowProbe f = Start();
  f.ChooseSpeed(2);
  f.Box("beaconBox")->setPlainText("EE");
  f.Click("beaconButton");
  EXPECT_EQ(f.Button("beaconButton")->text(), "Beacon OFF");
  EXPECT_TRUE(f.Label("beaconIndicator")->isVisible());
  EXPECT_TRUE(soundOut.writes.empty());  // nothing sent in receive

  f.Click("txButton");
  // The beacon refills the sent box a character at a time, so the loop stops at the fourth: "EE"
  // sent twice. The limit of 40 ends the test if nothing is sent.
  for (int i = 0; i < 40 && f.Box("sentBox")->toPlainText().size() < 4; ++i) PlayOneBuffer(f);
  EXPECT_EQ(f.Box("sentBox")->toPlainText(), "EEEE");
  // Unlike the send box, the beacon box is not used up, which is what lets the text repeat.
  EXPECT_EQ(f.Box("beaconBox")->toPlainText(), "EE");

  f.Click("beaconButton");
  EXPECT_EQ(f.Button("beaconButton")->text(), "Beacon ON");
  EXPECT_FALSE(f.Label("beaconIndicator")->isVisible());
}

TEST_F(TransmitTest, FailedOutputOpenWarnsAndStaysInTransmit) {
  MainWindowProbe f = Start();
  messages.shown.clear();
  soundOut.failOpen = true;
  f.Box("sendBox")->setPlainText("CQ");
  f.Click("txButton");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Output Device");
  // The failed open does not undo the switch: the window stays in transmit until the operator
  // presses Tx OFF.
  EXPECT_EQ(f.Button("txButton")->text(), "Tx OFF");
  f.RefillTick();
  EXPECT_EQ(f.Box("sendBox")->toPlainText(), "CQ");  // nothing refilled, nothing consumed
  f.Click("txButton");
  ExpectReceiveState(f);
}

TEST_F(TransmitTest, FailedInputReopenIsReportedAfterThePttIsReleased) {
  WriteConfig("PA3XYZ COM2 COM2");
  MainWindowProbe f = Start();
  f.Click("txButton");
  // Set after Tx ON, because the input is opened again at the switch back to receive.
  soundIn.failOpen = true;
  serial.calls.clear();
  // Starts as true so that the check below also fails if no box is shown. whileShown reads the PTT
  // at the moment of the box, which matters because a box waiting for an answer would otherwise
  // hold the transmitter keyed.
  bool keyedWhileShown = true;
  messages.whileShown = [&] { keyedWhileShown = serial.keyed; };
  messages.shown.clear();
  f.Click("txButton");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Input Device");
  EXPECT_FALSE(keyedWhileShown);
}

TEST_F(TransmitTest, CwIdAppendsTheIdentificationAndLocksTheButton) {
  WriteConfig("");  // empty callsign: "DE " alone, 4 blocks
  MainWindowProbe f = Start();
  f.Click("txButton");
  // The check is on the difference, so samples already in the ring do not count. No refill runs
  // between the two readings: 4 blocks of 4096 add 16384 samples.
  const uint32_t before = f.Core().Ring().Queued();
  f.Click("cwIdButton");
  EXPECT_EQ(f.Core().Ring().Queued() - before, 4u * 4096u);
  EXPECT_FALSE(f.Button("cwIdButton")->isEnabled());
  EXPECT_TRUE(f.Timer("cwIdLockoutTimer")->isActive());
  EXPECT_EQ(f.Timer("cwIdLockoutTimer")->interval(), 3000);
  EXPECT_EQ(f.Window().focusWidget(), f.Box("sendBox"));
  f.Click("txButton");  // Tx OFF within the lockout
  // Called by hand in place of waiting out the 3000 ms.
  f.CwIdLockoutEnded();
  EXPECT_TRUE(f.Button("cwIdButton")->isEnabled());  // enabled in receive, as the lockout ends
  EXPECT_FALSE(f.Timer("cwIdLockoutTimer")->isActive());
}

TEST_F(TransmitTest, OutputDeviceLostReturnsToReceiveThenWarns) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe f = Start();
  f.Click("txButton");
  bool keyedWhileShown = true;
  messages.whileShown = [&] { keyedWhileShown = serial.keyed; };
  messages.shown.clear();
  soundOut.LoseDevice();
  // The loss is noticed at the refill tick, which goes back to receive and releases the PTT before
  // it shows the box.
  f.RefillTick();
  ExpectReceiveState(f);
  EXPECT_FALSE(keyedWhileShown);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "Audio Output Device Lost");
}

TEST_F(TransmitTest, InputDeviceLostWarnsOnceAndReceivesAfterTheNextSwitch) {
  MainWindowProbe f = Start();
  messages.shown.clear();
  soundIn.LoseDevice();
  f.DrainTick();
  // The second tick finds the device still lost and must not show another box.
  f.DrainTick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Audio Input Device Lost");
  f.Click("txButton");
  // Tx ON and Tx OFF: the return to receive opens the input afresh, with all 8 of its buffers
  // queued.
  f.Click("txButton");
  EXPECT_TRUE(soundIn.IsOpen());
  EXPECT_EQ(soundIn.QueuedNumbers().size(), 8u);
}

}  // namespace
}  // namespace qvr
