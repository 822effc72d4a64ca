// SPDX-License-Identifier: GPL-3.0-or-later
// The window's PTT method: the "Station" menu, its dialog with "Test PTT",
// the stored choice, and the end of the program asked for by a signal.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <utility>

#include "app/ending_signal_watch.h"
#include "app/main_window.h"
#include "app/program_settings.h"
#include "app/ptt_dialog.h"
#include "platform/hamlib/hamlib_rig_list.h"
#include "station/station.h"

namespace qvr {

void MainWindow::OfferPttMethods(PttLineMaker& lines, std::function<std::vector<RigModelEntry>()> rigModels) {
  station_->SetPttLineMaker(lines);
  rigModels_ = std::move(rigModels);
  endingSignals_ = new EndingSignalWatch(this);
  connect(endingSignals_, &EndingSignalWatch::EndRequested, this, [this] { EndRequestedBySignal(); });
  ApplyPttMethod(ProgramSettings::Ptt());
  // First in the Station menu, above the transmit periods.
  pttMethodAction = new QAction("PTT method...", StationMenu());
  stationMenu->insertAction(stationMenu->actions().value(0), pttMethodAction);
  pttMethodAction->setObjectName("pttMethodAction");
  connect(pttMethodAction, &QAction::triggered, this, [this] { PttMethodClicked(); });
  // Owned by the window, so the test ends even if the dialog is gone.
  pttTestTimer = new QTimer(this);
  pttTestTimer->setObjectName("pttTestTimer");
  pttTestTimer->setSingleShot(true);
  // A coarse timer may end the key-up up to 5 % early; the test promises a
  // full second.
  pttTestTimer->setTimerType(Qt::PreciseTimer);
  pttTestTimer->setInterval(PttDialog::kTestMs);
  connect(pttTestTimer, &QTimer::timeout, this, [this] { station_->EndPttTest(); });
}

bool MainWindow::ApplyPttMethod(const PttSettings& settings) {
  if (!station_->ChoosePttMethod(settings)) return false;
  // A signal handler can drop serial lines itself; hamlib must be released
  // from this thread.
  if (endingSignals_) endingSignals_->Defer(settings.method != PttMethod::SerialLines);
  return true;
}

bool MainWindow::TestPtt(const PttSettings& settings) {
  if (station_->View().transmitting) return false;
  if (settings != station_->PttMethodChosen() && !ApplyPttMethod(settings)) return false;
  if (!station_->PttOpen() || !station_->StartPttTest()) return false;
  pttTestTimer->start();
  return true;
}

void MainWindow::PttMethodClicked() {
  const PttSettings before = station_->PttMethodChosen();
  PttDialog dialog(
      before, rigModels_ ? rigModels_() : std::vector<RigModelEntry>{},
      [this](const PttSettings& s) { return TestPtt(s); }, this);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (ending_) return;
  if (accepted) {
    // Opened again even when unchanged, as the set-up panel's OK reopens its port.
    if (ApplyPttMethod(dialog.Chosen())) ProgramSettings::SetPtt(dialog.Chosen());
  } else if (station_->PttMethodChosen() != before) {
    ApplyPttMethod(before);  // a test had switched to the shown choice
  }
  FocusSendBox();
}

void MainWindow::EndRequestedBySignal() {
  if (ending_) return;
  ending_ = true;
  // closeEvent releases the transmitter; exit() also ends any dialog's or
  // message box's nested loop.
  close();
  QCoreApplication::exit(0);
}

}  // namespace qvr
