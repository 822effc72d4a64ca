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
#include "app/transceiver.h"
#include "window_fixture.h"

namespace qvr {
namespace {

class TransmitTest : public WindowTest {
 protected:
  // The sound card plays one buffer; the window's poll refills it.
  void PlayOneBuffer(TForm1& f) {
    ASSERT_TRUE(soundOut.Finish());
    f.Timer2Timer();
  }
  void ExpectReceiveState(TForm1& f) {
    EXPECT_EQ(f.Button1->text(), "Tx ON");
    EXPECT_FALSE(f.Panel3->isVisible());
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_TRUE(f.DrainEnabled());
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button9->isEnabled());
    EXPECT_TRUE(f.SetUp1->isEnabled());
    EXPECT_TRUE(f.RadioGroup3->isEnabled());
    EXPECT_FALSE(f.Core().playback.Transmitting());
    EXPECT_TRUE(soundIn.IsOpen());
    EXPECT_FALSE(soundOut.IsOpen());
  }
};

TEST_F(TransmitTest, SwitchesEveryControlBothWays) {
  WriteConfig("PA3XYZ COM1 COM1");
  TForm1& f = Start();
  serial.calls.clear();
  f.Memo4->setPlainText("CQ");
  f.Button1Click();
  EXPECT_EQ(f.Button1->text(), "Tx OFF");
  EXPECT_TRUE(f.Panel3->isVisible());
  EXPECT_TRUE(f.RefillPollEnabled());
  EXPECT_FALSE(f.Timer1->isActive());
  EXPECT_FALSE(f.DrainEnabled());
  EXPECT_TRUE(f.Button3->isEnabled());
  EXPECT_TRUE(f.Button9->isEnabled());
  EXPECT_FALSE(f.SetUp1->isEnabled());
  EXPECT_FALSE(f.RadioGroup3->isEnabled());
  EXPECT_TRUE(f.Core().playback.Transmitting());
  EXPECT_FALSE(soundIn.IsOpen());
  EXPECT_TRUE(soundOut.IsOpen());
  EXPECT_EQ(soundOut.QueuedNumbers(), (std::vector<int>{0, 1}));  // primed silence
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"lines on"}));
  EXPECT_EQ(f.focusWidget(), f.Memo4);

  f.Button1Click();
  ExpectReceiveState(f);
  EXPECT_FALSE(f.RefillPollEnabled());
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"lines on", "lines off"}));
  EXPECT_EQ(f.focusWidget(), f.Memo4);
}

TEST_F(TransmitTest, TypedTextIsSentAndTheClipboardIsLeftAlone) {
  TForm1& f = Start();
  QApplication::clipboard()->setText("copied callsign");
  f.RadioGroup3->SetItemIndex(2);
  f.RadioGroup3Click();
  f.Memo4->setPlainText("CQ");
  f.Button1Click();
  PlayOneBuffer(f);  // buffer 0 done: refilled from an empty ring, then C queued
  EXPECT_EQ(f.Memo5->toPlainText(), "C");
  EXPECT_EQ(f.Memo4->toPlainText(), "Q");
  EXPECT_EQ(f.Core().ring.Queued(), 43008u);
  for (int i = 0; i < 5; ++i) PlayOneBuffer(f);
  EXPECT_EQ(f.Memo5->toPlainText(), "CQ");
  EXPECT_EQ(QApplication::clipboard()->text(), "copied callsign");
}

TEST_F(TransmitTest, TxOffMidCharacterStopsAtOnceAndKeepsSentText) {
  TForm1& f = Start();
  f.Memo4->setPlainText("ABC");
  f.Button1Click();
  PlayOneBuffer(f);
  PlayOneBuffer(f);
  ASSERT_EQ(f.Memo5->toPlainText(), "A");
  const size_t written = soundOut.writes.size();
  f.Button1Click();
  ExpectReceiveState(f);
  EXPECT_EQ(f.Memo4->toPlainText(), "");
  EXPECT_EQ(f.Memo5->toPlainText(), "A");
  EXPECT_EQ(soundOut.writes.size(), written);
  f.Timer2Timer();  // a late tick does nothing once playback is closed
  EXPECT_EQ(soundOut.writes.size(), written);
}

TEST_F(TransmitTest, TuneUpSurvivesTxOffAndResumesTheCarrier) {
  TForm1& f = Start();
  f.Button1Click();
  f.Button9Click();
  EXPECT_EQ(f.Button9->text(), "Tune Up Cancel");
  EXPECT_FALSE(f.Button3->isEnabled());
  PlayOneBuffer(f);
  const std::vector<int16_t>& carrier = soundOut.writes.back();
  EXPECT_EQ(carrier[0], 0);
  EXPECT_NE(*std::max_element(carrier.begin(), carrier.end()), 0);

  f.Button1Click();  // Tx OFF during tune-up
  f.Button1Click();  // Tx ON again
  EXPECT_EQ(f.Button9->text(), "Tune Up Cancel");
  EXPECT_TRUE(f.Core().playback.TuneOn());
  EXPECT_TRUE(f.Button3->isEnabled());
  // The new period continues with the buffer index the last one stopped at,
  // so the first refill follows the second primed buffer.
  const size_t primed = soundOut.writes.size();
  PlayOneBuffer(f);
  PlayOneBuffer(f);
  ASSERT_GT(soundOut.writes.size(), primed);
  const std::vector<int16_t>& resumed = soundOut.writes.back();
  EXPECT_NE(*std::max_element(resumed.begin(), resumed.end()), 0);

  f.Button9Click();
  EXPECT_EQ(f.Button9->text(), "Tune Up");
  EXPECT_TRUE(f.Button3->isEnabled());
}

TEST_F(TransmitTest, BeaconArmedInReceiveRepeatsWhileTransmitting) {
  TForm1& f = Start();
  f.RadioGroup3->SetItemIndex(2);
  f.RadioGroup3Click();
  f.Memo6->setPlainText("EE");
  f.Button2Click();
  EXPECT_EQ(f.Button2->text(), "Beacon OFF");
  EXPECT_TRUE(f.Panel4->isVisible());
  EXPECT_TRUE(soundOut.writes.empty());  // nothing sent in receive

  f.Button1Click();
  for (int i = 0; i < 40 && f.Memo5->toPlainText().size() < 4; ++i) PlayOneBuffer(f);
  EXPECT_EQ(f.Memo5->toPlainText(), "EEEE");
  EXPECT_EQ(f.Memo6->toPlainText(), "EE");

  f.Button2Click();
  EXPECT_EQ(f.Button2->text(), "Beacon ON");
  EXPECT_FALSE(f.Panel4->isVisible());
}

TEST_F(TransmitTest, FailedOutputOpenWarnsAndStaysInTransmit) {
  TForm1& f = Start();
  messages.shown.clear();
  soundOut.failOpen = true;
  f.Memo4->setPlainText("CQ");
  f.Button1Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Output Device");
  EXPECT_EQ(f.Button1->text(), "Tx OFF");
  f.Timer2Timer();
  EXPECT_EQ(f.Memo4->toPlainText(), "CQ");  // nothing refilled, nothing consumed
  f.Button1Click();
  ExpectReceiveState(f);
}

TEST_F(TransmitTest, FailedInputReopenIsReportedAfterThePttIsReleased) {
  WriteConfig("PA3XYZ COM2 COM2");
  TForm1& f = Start();
  f.Button1Click();
  soundIn.failOpen = true;
  serial.calls.clear();
  bool keyedWhileShown = true;
  messages.whileShown = [&] { keyedWhileShown = serial.keyed; };
  messages.shown.clear();
  f.Button1Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Input Device");
  EXPECT_FALSE(keyedWhileShown);
}

TEST_F(TransmitTest, CwIdAppendsTheIdentificationAndLocksTheButton) {
  WriteConfig("");  // empty callsign: "DE " alone, 4 blocks
  TForm1& f = Start();
  f.Button1Click();
  const uint32_t before = f.Core().ring.Queued();
  f.Button3Click();
  EXPECT_EQ(f.Core().ring.Queued() - before, 4u * 4096u);
  EXPECT_FALSE(f.Button3->isEnabled());
  EXPECT_TRUE(f.Timer4->isActive());
  EXPECT_EQ(f.Timer4->interval(), 3000);
  EXPECT_EQ(f.focusWidget(), f.Memo4);
  f.Button1Click();  // Tx OFF within the lockout
  f.Timer4Timer();
  EXPECT_TRUE(f.Button3->isEnabled());  // enabled in receive, as the lockout ends
  EXPECT_FALSE(f.Timer4->isActive());
}

TEST_F(TransmitTest, OutputDeviceLostReturnsToReceiveThenWarns) {
  WriteConfig("PA3XYZ COM1 COM1");
  TForm1& f = Start();
  f.Button1Click();
  bool keyedWhileShown = true;
  messages.whileShown = [&] { keyedWhileShown = serial.keyed; };
  messages.shown.clear();
  soundOut.LoseDevice();
  f.Timer2Timer();
  ExpectReceiveState(f);
  EXPECT_FALSE(keyedWhileShown);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "Audio Output Device Lost");
}

TEST_F(TransmitTest, InputDeviceLostWarnsOnceAndReceivesAfterTheNextSwitch) {
  TForm1& f = Start();
  messages.shown.clear();
  soundIn.LoseDevice();
  f.Timer3Timer();
  f.Timer3Timer();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Audio Input Device Lost");
  f.Button1Click();
  f.Button1Click();
  EXPECT_TRUE(soundIn.IsOpen());
  EXPECT_EQ(soundIn.QueuedNumbers().size(), 8u);
}

}  // namespace
}  // namespace qvr
