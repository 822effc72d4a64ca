// SPDX-License-Identifier: GPL-3.0-or-later
// The timers and the transmit side: the switch between receive and transmit,
// tune-up, beacon and the Morse identification.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/form1.h"
#include "app/image_view.h"
#include "app/radio_group.h"
#include "app/send_box_feed.h"
#include "app/transceiver.h"
#include "platform/message_box.h"
#include "platform/qt/event_fd_wakeup.h"

#include <QAction>

namespace qvr {

void TForm1::Timer1Timer() {
  if (!core_->ReceiveSlotWaiting()) return;
  Timer1->stop();
  core_->AnalyseSlot();
  Image3->update();
  Image2->update();
  Timer1->start();
}

void TForm1::Timer3Timer() {
  if (core_->capture.TakeDeviceLost()) {
    // Retries run from now, also while the box waits for its OK.
    ArmCaptureReopen();
    services_.messages.Show(kProgramCaption, "Audio Input Device Lost", MessageIcon::Warning);
  }
  // The drain restarts its interval after each buffer it moves. With nothing
  // queued it sleeps until the sound card hands a buffer over: the 2 ms
  // polling alone would cost more than all the receive work.
  if (core_->capture.Timer3Timer()) {
    Timer3->start();
  } else if (drainWakeup_->Usable()) {
    Timer3->stop();
    drainSleeping_ = true;
  }
}

void TForm1::Timer2Timer() {
  if (core_->playback.TakeDeviceLost()) {
    // As "Tx OFF" would: PTT released and the window back in receive.
    if (Button1->text() == "Tx OFF") Button1Click();
    services_.messages.Show(kProgramCaption, "Audio Output Device Lost", MessageIcon::Warning);
    return;
  }
  Playback& playback = core_->playback;
  if (!playback.Transmitting() && !playback.IsOpen()) {
    // Receive: no buffer can be marked done until transmit starts the poll.
    Timer2->stop();
    refillPollSleeping_ = true;
    return;
  }
  if (!playback.OutBufferDone(playback.CurrentOutBuffer())) return;
  Timer2->stop();
  SendBoxFeed feed(*Memo4, *Memo5, *Memo6);
  playback.Timer2Timer(core_->Modulation(), feed);
  Timer2->start();
}

bool TForm1::DrainEnabled() const { return Timer3->isActive() || drainSleeping_; }

bool TForm1::RefillPollEnabled() const { return Timer2->isActive() || refillPollSleeping_; }

void TForm1::Timer4Timer() {
  Button3->setEnabled(true);
  Timer4->stop();
}

void TForm1::Button1Click() {
  if (Button1->text() == "Tx ON") {
    Button1->setText("Tx OFF");
    StartTransmit();
    Panel3->show();
  } else {
    Button1->setText("Tx ON");
    StopTransmit();
    Panel3->hide();
  }
}

void TForm1::StartTransmit() {
  Transceiver& c = *core_;
  c.playback.SetTransmitting(true);
  FocusSendBox();
  refillPollSleeping_ = false;
  Timer2->start();
  Timer1->stop();
  drainSleeping_ = false;
  Timer3->stop();
  Button3->setEnabled(true);
  Button9->setEnabled(true);
  SetUp1->setEnabled(false);
  // An OK pressed during transmission would close and reopen the keyed port.
  Panel1->hide();
  RadioGroup3->setEnabled(false);
  captureReopen_->stop();
  c.capture.CloseCapture();
  c.ring.Clear();
  c.playback.OpenPlayback(c.sampleRate);
  c.ptt.KeyPtt();
}

void TForm1::StopTransmit() {
  Transceiver& c = *core_;
  c.playback.SetTransmitting(false);
  FocusSendBox();
  c.playback.ClosePlayback();
  refillPollSleeping_ = false;
  Timer2->stop();
  Button3->setEnabled(false);
  Button9->setEnabled(false);
  SetUp1->setEnabled(true);
  Timer1->start();
  Timer3->start();
  Memo4->clear();
  RadioGroup3->setEnabled(true);
  c.capture.EmptyQueue();
  // The transmitter is released before a failed input open can hold the
  // window in a message box.
  c.deferredMessages.Hold();
  c.capture.OpenCapture(c.sampleRate);
  c.ptt.UnkeyPtt();
  c.deferredMessages.Release();
  ArmCaptureReopen();
}

void TForm1::ArmCaptureReopen() {
  if (core_->capture.WaitingToReopen()) captureReopen_->start();
}

void TForm1::Button9Click() {
  if (Button9->text() == "Tune Up") {
    Button9->setText("Tune Up Cancel");
    core_->playback.StartTune();
    Button3->setEnabled(false);
  } else if (Button9->text() == "Tune Up Cancel") {
    Button9->setText("Tune Up");
    core_->playback.StopTune();
    Button3->setEnabled(true);
  }
  FocusSendBox();
}

void TForm1::Button2Click() {
  if (Button2->text() == "Beacon ON") {
    Button2->setText("Beacon OFF");
    core_->playback.SetBeacon(true);
    Panel4->show();
  } else {
    Button2->setText("Beacon ON");
    core_->playback.SetBeacon(false);
    Panel4->hide();
  }
  FocusSendBox();
}

void TForm1::Button3Click() {
  Button3->setEnabled(false);
  core_->AppendCwId();
  Timer4->setInterval(static_cast<int>(core_->cwId.LockoutMs()));
  Timer4->start();
  FocusSendBox();
}

}  // namespace qvr
