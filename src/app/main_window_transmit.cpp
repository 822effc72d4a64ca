// SPDX-License-Identifier: GPL-3.0-or-later
// The timers and the transmit side's buttons. Each handler passes the
// operator's intent or the timer's step to the station and shows the result.
#include <QAction>
#include <QPushButton>
#include <QTimer>

#include "app/image_view.h"
#include "app/main_window.h"
#include "platform/qt/event_fd_wakeup.h"
#include "station/station.h"

namespace qvr {

void MainWindow::ReceiveTick() {
  // The next tick comes a full interval after a slot's work. With no slot
  // left the tick sleeps until the drain stores one, instead of waking the
  // window ten times a second to find nothing.
  sinceReceiveTick_.start();
  const bool analysed = station_->AnalyseOldestSlot();
  if (analysed) {
    waterfall->ShowChanges();
    plot->ShowChanges();
    ShowTrackedFrequency();
  }
  if (!station_->SlotWaiting() && drainWakeup_->Usable()) {
    receiveTimer->stop();
    receiveSleeping_ = true;
  } else if (analysed) {
    receiveTimer->start();
  }
}

void MainWindow::DrainTick() {
  // The drain restarts its interval after each buffer it moves. With nothing
  // left queued it sleeps until the sound card hands a buffer over: the 2 ms
  // polling alone would cost more than all the receive work.
  const bool moved = station_->DrainOneCaptureBuffer();
  if (moved && receiveSleeping_ && station_->SlotWaiting()) {
    receiveSleeping_ = false;
    receiveTimer->start();
    // Ticks stay at least an interval apart. A tick that has slept a whole
    // interval or longer takes the slot in this wake-up, as a free-running
    // tick might have; otherwise it comes one interval on.
    if (!sinceReceiveTick_.isValid() || sinceReceiveTick_.elapsed() >= receiveTimer->interval()) ReceiveTick();
  }
  if (!station_->CaptureBufferQueued() && drainWakeup_->Usable()) {
    drainTimer->stop();
    drainSleeping_ = true;
  } else if (moved) {
    drainTimer->start();
  }
}

void MainWindow::RefillTick() {
  switch (station_->RefillPlayedBuffer()) {
    case RefillResult::Idle:
      // No buffer can be marked done until transmit starts the poll again.
      refillTimer->stop();
      refillPollSleeping_ = true;
      break;
    case RefillResult::Refilled:
      refillTimer->start();  // a full interval to the next poll
      break;
    case RefillResult::OutputLost: MirrorStation(); break;
    case RefillResult::Waiting:
      // The device is still playing both buffers: sleep until it hands one
      // back instead of polling a hundred times a second.
      if (refillWakeup_->Usable()) {
        refillTimer->stop();
        refillAwaitingBuffer_ = true;
      }
      break;
  }
}

void MainWindow::CaptureReopenDue() {
  station_->RetryOpenCapture();
  MirrorStation();  // waits again when this try failed
}

bool MainWindow::ReceiveTicksEnabled() const { return receiveTimer->isActive() || receiveSleeping_; }

bool MainWindow::DrainEnabled() const { return drainTimer->isActive() || drainSleeping_; }

bool MainWindow::RefillPollEnabled() const {
  return refillTimer->isActive() || refillPollSleeping_ || refillAwaitingBuffer_;
}

void MainWindow::CwIdLockoutEnded() {
  station_->EndCwIdLockout();
  cwIdLockoutTimer->stop();
  MirrorStation();
}

void MainWindow::TxClicked() {
  station_->ToggleTransmit();
  MirrorStation();
}

void MainWindow::TuneUpClicked() {
  station_->ToggleTuneUp();
  MirrorStation();
  FocusSendBox();
}

void MainWindow::BeaconClicked() {
  station_->ToggleBeacon();
  MirrorStation();
  FocusSendBox();
}

void MainWindow::CwIdClicked() {
  const uint32_t lockoutMs = station_->SendCwId();
  MirrorStation();
  cwIdLockoutTimer->setInterval(static_cast<int>(lockoutMs));
  cwIdLockoutTimer->start();
  FocusSendBox();
}

}  // namespace qvr
