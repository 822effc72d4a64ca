// SPDX-License-Identifier: GPL-3.0-or-later
// Timed transmit periods in the window: the Station menu's choice (with the
// beacon's repeats on the boundaries), remembered in the program's settings, the one precise timer to the armed
// transmitter's next edge, and what the Tx indicator shows while armed.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>

#include "app/log_menu.h"
#include "app/main_window.h"
#include "app/program_settings.h"
#include "common/colour.h"
#include "platform/qt/image_surface.h"
#include "platform/utc_clock.h"
#include "station/station.h"

namespace qvr {
namespace {

// Dividing by 1000.0 keeps fractions: 7500 ms reads "7.5 seconds". From 60 seconds on the figure
// is in minutes, so 60000 ms gives "1 minute" and 90000 ms gives "1.5 minutes".
QString LengthCaption(std::chrono::milliseconds length) {
  const auto seconds = length.count() / 1000.0;
  if (seconds < 60) return QString("%1 seconds").arg(seconds);
  const double minutes = seconds / 60;
  return QString(minutes == 1 ? "%1 minute" : "%1 minutes").arg(minutes);
}

// The Tx indicator while armed and waiting for an own period.
constexpr ColorRef kArmedColour = 0x0000FFFF;  // yellow

}  // namespace

// Made on the first call, so whichever feature asks first fixes the menu's place in the menu bar;
// later callers add to the same menu.
QMenu* MainWindow::StationMenu() {
  if (!stationMenu) {
    stationMenu = menuBar()->addMenu("Station");
    stationMenu->setObjectName("stationMenu");
  }
  return stationMenu;
}

// The order matters at the end: ShowPeriodState restarts periodEdgeTimer and calls logMenu, so
// both must exist before it runs.
void MainWindow::BuildPeriodMenu() {
  periodsMenu = StationMenu()->addMenu("Transmit periods");
  periodsMenu->setObjectName("periodsMenu");
  auto* lengths = new QActionGroup(periodsMenu);
  periodsOffAction = periodsMenu->addAction("Off");
  periodsOffAction->setObjectName("periodsOffAction");
  periodsOffAction->setStatusTip("Tx ON transmits at once, until Tx OFF");
  lengths->addAction(periodsOffAction);
  for (const std::chrono::milliseconds length : kPeriodLengths) {
    QAction* action = periodsMenu->addAction(LengthCaption(length));
    action->setObjectName(QString("periodLength%1Action").arg(length.count()));
    action->setStatusTip("Tx ON arms: transmit only in own periods of this length, counted from 00:00 UTC");
    lengths->addAction(action);
    // Kept in the order of kPeriodLengths: PeriodsChosen and ShowPeriodState pair action i with
    // length i.
    periodLengthActions.push_back(action);
  }
  periodsMenu->addSeparator();
  // A group of its own, so that picking first or second periods leaves the ticked length alone.
  // The beacon action below joins neither group and toggles independently.
  auto* which = new QActionGroup(periodsMenu);
  firstPeriodAction = periodsMenu->addAction("Transmit in first periods");
  firstPeriodAction->setObjectName("firstPeriodAction");
  firstPeriodAction->setStatusTip("Own periods are the even ones: the first of each pair from 00:00 UTC");
  secondPeriodAction = periodsMenu->addAction("Transmit in second periods");
  secondPeriodAction->setObjectName("secondPeriodAction");
  secondPeriodAction->setStatusTip("Own periods are the odd ones: the second of each pair from 00:00 UTC");
  for (QAction* action : {firstPeriodAction, secondPeriodAction}) which->addAction(action);
  periodsMenu->addSeparator();
  beaconOnBoundariesAction = periodsMenu->addAction("Beacon repeats on period boundaries");
  beaconOnBoundariesAction->setObjectName("beaconOnBoundariesAction");
  beaconOnBoundariesAction->setStatusTip(
      "Each own period's sound starts at its boundary and sends the beacon text once, from its first character");
  for (QAction* action : periodsMenu->actions()) {
    if (action->isSeparator()) continue;
    action->setCheckable(true);
    // Connected to triggered, not toggled: the setChecked calls in ShowPeriodState emit only
    // toggled, so showing the station's choice does not come back here as a new one.
    connect(action, &QAction::triggered, this, [this] { PeriodsChosen(); });
  }

  // Keying is due within 50 ms of the edge: a coarse timer may be 5 % late.
  periodEdgeTimer = new QTimer(this);
  periodEdgeTimer->setObjectName("periodEdgeTimer");
  periodEdgeTimer->setSingleShot(true);
  periodEdgeTimer->setTimerType(Qt::PreciseTimer);
  connect(periodEdgeTimer, &QTimer::timeout, this, [this] { PeriodEdgeReached(); });

  station_->ChooseTransmitPeriods(ProgramSettings::TransmitPeriods());
  ShowPeriodState(station_->View());
}

// Starts from the station's present choice because "Off" leaves no length ticked: going from 30
// seconds to "Off" clears only the on flag, and the 30 seconds stay in the choice.
void MainWindow::PeriodsChosen() {
  PeriodChoice choice = station_->TransmitPeriods();
  choice.on = !periodsOffAction->isChecked();
  for (size_t i = 0; i < periodLengthActions.size(); ++i) {
    if (periodLengthActions[i]->isChecked()) choice.length = kPeriodLengths[i];
  }
  choice.second = secondPeriodAction->isChecked();
  choice.beaconOnBoundaries = beaconOnBoundariesAction->isChecked();
  // Stored only once the station has accepted it, so a refused choice does not reach the settings.
  if (station_->ChooseTransmitPeriods(choice)) ProgramSettings::SetTransmitPeriods(choice);
  MirrorStation();
  FocusSendBox();
}

void MainWindow::SchedulePeriodEdge() {
  const std::optional<UtcTime> edge = station_->NextPeriodEdge();
  if (!edge) {
    // Drops a timeout still pending from an earlier schedule.
    periodEdgeTimer->stop();
    return;
  }
  // Rounded up: a timeout before the edge would only find nothing due.
  const int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(*edge - services_.clock.Now()).count();
  // An edge already past gives 0 and fires on the next pass of the event loop; the upper bound
  // keeps the cast within int. Starting a running timer restarts it, so at most one edge is
  // pending.
  periodEdgeTimer->start(static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX)));
}

// The station acts on the edge first, so the window then mirrors the state that follows it.
void MainWindow::PeriodEdgeReached() {
  station_->PeriodEdgeReached();
  MirrorStation();
}

// Takes the armed state from the view but the choice from the station itself, so the ticks show
// what the station holds, whatever was clicked.
void MainWindow::ShowPeriodState(const StationView& view) {
  if (!periodsMenu) return;  // not built yet
  txIndicator->setText(view.waitingForPeriod ? "ARMED" : "TX ON");
  QPalette palette = txIndicator->palette();
  palette.setColor(QPalette::Window, QColor(ToQRgb(view.waitingForPeriod ? kArmedColour : kRed)));
  txIndicator->setPalette(palette);
  // A new choice would move the edges under the armed transmitter.
  periodsMenu->setEnabled(!view.txButtonShowsOff);
  const PeriodChoice& chosen = station_->TransmitPeriods();
  periodsOffAction->setChecked(!chosen.on);
  for (size_t i = 0; i < periodLengthActions.size(); ++i) {
    // While periods are off no length is ticked, even though the choice still carries one.
    periodLengthActions[i]->setChecked(chosen.on && kPeriodLengths[i] == chosen.length);
  }
  (chosen.second ? secondPeriodAction : firstPeriodAction)->setChecked(true);
  beaconOnBoundariesAction->setChecked(chosen.beaconOnBoundaries);
  logMenu->ShowPeriod();
  // The timer is single-shot, so the next edge is worked out afresh whenever the state is shown.
  SchedulePeriodEdge();
}

}  // namespace qvr
