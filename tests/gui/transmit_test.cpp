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

class TransmitTest : public WindowTest {
 protected:
  // The sound card plays one buffer; the window's poll refills it.
  void PlayOneBuffer(MainWindow& f) {
    ASSERT_TRUE(soundOut.Finish());
    f.RefillTick();
  }
  void ExpectReceiveState(MainWindow& f) {
    EXPECT_EQ(f.txButton->text(), "Tx ON");
    EXPECT_FALSE(f.txIndicator->isVisible());
    EXPECT_TRUE(f.ReceiveTicksEnabled());
    EXPECT_TRUE(f.DrainEnabled());
    EXPECT_FALSE(f.cwIdButton->isEnabled());
    EXPECT_FALSE(f.tuneButton->isEnabled());
    EXPECT_TRUE(f.setUpAction->isEnabled());
    EXPECT_TRUE(f.speedGroup->isEnabled());
    EXPECT_FALSE(f.Core().PlaybackState().Transmitting());
    EXPECT_TRUE(soundIn.IsOpen());
    EXPECT_FALSE(soundOut.IsOpen());
  }
};

TEST_F(TransmitTest, SwitchesEveryControlBothWays) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindow& f = Start();
  serial.calls.clear();
  f.sendBox->setPlainText("CQ");
  f.TxClicked();
  EXPECT_EQ(f.txButton->text(), "Tx OFF");
  EXPECT_TRUE(f.txIndicator->isVisible());
  EXPECT_TRUE(f.RefillPollEnabled());
  EXPECT_FALSE(f.ReceiveTicksEnabled());
  EXPECT_FALSE(f.DrainEnabled());
  EXPECT_TRUE(f.cwIdButton->isEnabled());
  EXPECT_TRUE(f.tuneButton->isEnabled());
  EXPECT_FALSE(f.setUpAction->isEnabled());
  EXPECT_FALSE(f.speedGroup->isEnabled());
  EXPECT_TRUE(f.Core().PlaybackState().Transmitting());
  EXPECT_FALSE(soundIn.IsOpen());
  EXPECT_TRUE(soundOut.IsOpen());
  EXPECT_EQ(soundOut.QueuedNumbers(), (std::vector<int>{0, 1}));  // primed silence
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"lines on"}));
  EXPECT_EQ(f.focusWidget(), f.sendBox);

  f.TxClicked();
  ExpectReceiveState(f);
  EXPECT_FALSE(f.RefillPollEnabled());
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"lines on", "lines off"}));
  EXPECT_EQ(f.focusWidget(), f.sendBox);
}

TEST_F(TransmitTest, RefillPollSleepsWhileTheDevicePlaysAndWakesForAPlayedBuffer) {
  MainWindow& f = Start();
  f.sendBox->setPlainText("CQ");
  f.TxClicked();
  // Both primed buffers are with the device: the poll finds nothing and
  // sleeps, still counted as on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.refillTimer->isActive(); }, 1000));
  EXPECT_TRUE(f.RefillPollEnabled());
  const size_t written = soundOut.writes.size();
  ASSERT_TRUE(soundOut.Finish());  // handed back from the sound card's side
  EXPECT_TRUE(QTest::qWaitFor([&] { return soundOut.writes.size() == written + 1; }, 1000));
  EXPECT_EQ(f.sentBox->toPlainText(), "C");
}

TEST_F(TransmitTest, TypedTextIsSentAndTheClipboardIsLeftAlone) {
  MainWindow& f = Start();
  QApplication::clipboard()->setText("copied callsign");
  f.speedGroup->SetItemIndex(2);
  f.SpeedClicked();
  f.sendBox->setPlainText("CQ");
  f.TxClicked();
  PlayOneBuffer(f);  // buffer 0 done: refilled from an empty ring, then C queued
  EXPECT_EQ(f.sentBox->toPlainText(), "C");
  EXPECT_EQ(f.sendBox->toPlainText(), "Q");
  EXPECT_EQ(f.Core().Ring().Queued(), 43008u);
  for (int i = 0; i < 5; ++i) PlayOneBuffer(f);
  EXPECT_EQ(f.sentBox->toPlainText(), "CQ");
  EXPECT_EQ(QApplication::clipboard()->text(), "copied callsign");
}

TEST_F(TransmitTest, TxOffMidCharacterStopsAtOnceAndKeepsSentText) {
  MainWindow& f = Start();
  f.sendBox->setPlainText("ABC");
  f.TxClicked();
  PlayOneBuffer(f);
  PlayOneBuffer(f);
  ASSERT_EQ(f.sentBox->toPlainText(), "A");
  const size_t written = soundOut.writes.size();
  f.TxClicked();
  ExpectReceiveState(f);
  EXPECT_EQ(f.sendBox->toPlainText(), "");
  EXPECT_EQ(f.sentBox->toPlainText(), "A");
  EXPECT_EQ(soundOut.writes.size(), written);
  f.RefillTick();  // a late tick does nothing once playback is closed
  EXPECT_EQ(soundOut.writes.size(), written);
}

TEST_F(TransmitTest, TuneUpSurvivesTxOffAndResumesTheCarrier) {
  MainWindow& f = Start();
  f.TxClicked();
  f.TuneUpClicked();
  EXPECT_EQ(f.tuneButton->text(), "Tune Up Cancel");
  EXPECT_FALSE(f.cwIdButton->isEnabled());
  PlayOneBuffer(f);
  const std::vector<int16_t>& carrier = soundOut.writes.back();
  EXPECT_EQ(carrier[0], 0);
  EXPECT_NE(*std::max_element(carrier.begin(), carrier.end()), 0);

  f.TxClicked();  // Tx OFF during tune-up
  f.TxClicked();  // Tx ON again
  EXPECT_EQ(f.tuneButton->text(), "Tune Up Cancel");
  EXPECT_TRUE(f.Core().PlaybackState().TuneOn());
  EXPECT_TRUE(f.cwIdButton->isEnabled());
  // The new period continues with the buffer index the last one stopped at,
  // so the first refill follows the second primed buffer.
  const size_t primed = soundOut.writes.size();
  PlayOneBuffer(f);
  PlayOneBuffer(f);
  ASSERT_GT(soundOut.writes.size(), primed);
  const std::vector<int16_t>& resumed = soundOut.writes.back();
  EXPECT_NE(*std::max_element(resumed.begin(), resumed.end()), 0);

  f.TuneUpClicked();
  EXPECT_EQ(f.tuneButton->text(), "Tune Up");
  EXPECT_TRUE(f.cwIdButton->isEnabled());
}

TEST_F(TransmitTest, BeaconArmedInReceiveRepeatsWhileTransmitting) {
  MainWindow& f = Start();
  f.speedGroup->SetItemIndex(2);
  f.SpeedClicked();
  f.beaconBox->setPlainText("EE");
  f.BeaconClicked();
  EXPECT_EQ(f.beaconButton->text(), "Beacon OFF");
  EXPECT_TRUE(f.beaconIndicator->isVisible());
  EXPECT_TRUE(soundOut.writes.empty());  // nothing sent in receive

  f.TxClicked();
  for (int i = 0; i < 40 && f.sentBox->toPlainText().size() < 4; ++i) PlayOneBuffer(f);
  EXPECT_EQ(f.sentBox->toPlainText(), "EEEE");
  EXPECT_EQ(f.beaconBox->toPlainText(), "EE");

  f.BeaconClicked();
  EXPECT_EQ(f.beaconButton->text(), "Beacon ON");
  EXPECT_FALSE(f.beaconIndicator->isVisible());
}

TEST_F(TransmitTest, FailedOutputOpenWarnsAndStaysInTransmit) {
  MainWindow& f = Start();
  messages.shown.clear();
  soundOut.failOpen = true;
  f.sendBox->setPlainText("CQ");
  f.TxClicked();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Output Device");
  EXPECT_EQ(f.txButton->text(), "Tx OFF");
  f.RefillTick();
  EXPECT_EQ(f.sendBox->toPlainText(), "CQ");  // nothing refilled, nothing consumed
  f.TxClicked();
  ExpectReceiveState(f);
}

TEST_F(TransmitTest, FailedInputReopenIsReportedAfterThePttIsReleased) {
  WriteConfig("PA3XYZ COM2 COM2");
  MainWindow& f = Start();
  f.TxClicked();
  soundIn.failOpen = true;
  serial.calls.clear();
  bool keyedWhileShown = true;
  messages.whileShown = [&] { keyedWhileShown = serial.keyed; };
  messages.shown.clear();
  f.TxClicked();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Input Device");
  EXPECT_FALSE(keyedWhileShown);
}

TEST_F(TransmitTest, CwIdAppendsTheIdentificationAndLocksTheButton) {
  WriteConfig("");  // empty callsign: "DE " alone, 4 blocks
  MainWindow& f = Start();
  f.TxClicked();
  const uint32_t before = f.Core().Ring().Queued();
  f.CwIdClicked();
  EXPECT_EQ(f.Core().Ring().Queued() - before, 4u * 4096u);
  EXPECT_FALSE(f.cwIdButton->isEnabled());
  EXPECT_TRUE(f.cwIdLockoutTimer->isActive());
  EXPECT_EQ(f.cwIdLockoutTimer->interval(), 3000);
  EXPECT_EQ(f.focusWidget(), f.sendBox);
  f.TxClicked();  // Tx OFF within the lockout
  f.CwIdLockoutEnded();
  EXPECT_TRUE(f.cwIdButton->isEnabled());  // enabled in receive, as the lockout ends
  EXPECT_FALSE(f.cwIdLockoutTimer->isActive());
}

TEST_F(TransmitTest, OutputDeviceLostReturnsToReceiveThenWarns) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindow& f = Start();
  f.TxClicked();
  bool keyedWhileShown = true;
  messages.whileShown = [&] { keyedWhileShown = serial.keyed; };
  messages.shown.clear();
  soundOut.LoseDevice();
  f.RefillTick();
  ExpectReceiveState(f);
  EXPECT_FALSE(keyedWhileShown);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "Audio Output Device Lost");
}

TEST_F(TransmitTest, InputDeviceLostWarnsOnceAndReceivesAfterTheNextSwitch) {
  MainWindow& f = Start();
  messages.shown.clear();
  soundIn.LoseDevice();
  f.DrainTick();
  f.DrainTick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Audio Input Device Lost");
  f.TxClicked();
  f.TxClicked();
  EXPECT_TRUE(soundIn.IsOpen());
  EXPECT_EQ(soundIn.QueuedNumbers().size(), 8u);
}

}  // namespace
}  // namespace qvr
