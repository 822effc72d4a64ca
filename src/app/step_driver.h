// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

#include "station/step_schedule.h"

class QTimer;

namespace qvr {

class EventFdWakeup;
class Station;
struct StationView;

// Runs the station's periodic steps on the window's thread: owns their timers
// (receiveTimer, drainTimer, refillTimer, captureReopenTimer) and the sound
// wake-ups, calls the station's step, tells the StepSchedule its result and
// applies the schedule's orders. A child of the window.
class StepDriver final : public QObject {
  Q_OBJECT
 public:
  // Attaches the wake-ups to `station` and starts the drain, the receive
  // tick and the refill poll.
  StepDriver(Station& station, QObject* parent);

  // After each analysed slot: the window shows what was painted.
  void SetSlotAnalysedListener(std::function<void()> listener) { slotAnalysed_ = std::move(listener); }
  // When the station's view changed outside an intent (the output lost, a
  // reopen tried): the window mirrors the station, and so calls ViewChanged.
  void SetStationChangedListener(std::function<void()> listener) { stationChanged_ = std::move(listener); }
  // The window shows `view`: the steps follow which of them run.
  void ViewChanged(const StationView& view);

  // One turn of each step, as its timer runs it.
  void DrainStep();
  void ReceiveStep();
  void RefillStep();

  // Whether each step is on; it counts as on while it sleeps.
  bool DrainOn() const { return schedule_.DrainOn(); }
  bool ReceiveOn() const { return schedule_.ReceiveOn(); }
  bool RefillOn() const { return schedule_.RefillOn(); }

 private:
  void Apply(const StepOrders& orders);
  StepSchedule::Time Now() const { return StepSchedule::Time(clock_.nsecsElapsed()); }

  Station& station_;
  EventFdWakeup* drainWakeup_;
  EventFdWakeup* refillWakeup_;
  StepSchedule schedule_;
  QTimer* receiveTimer_;
  QTimer* drainTimer_;
  QTimer* refillTimer_;
  QTimer* reopenTimer_;
  QElapsedTimer clock_;
  std::function<void()> slotAnalysed_;
  std::function<void()> stationChanged_;
};

}  // namespace qvr
