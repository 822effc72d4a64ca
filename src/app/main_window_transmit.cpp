// SPDX-License-Identifier: GPL-3.0-or-later
// The transmit side's buttons and the identification's lockout. Each handler
// passes the operator's intent to the station and shows the result.
#include <QTimer>

#include "app/main_window.h"
#include "station/station.h"

namespace qvr {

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
