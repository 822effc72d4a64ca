// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/step_driver.h"

#include <QTimer>

#include "platform/qt/event_fd_wakeup.h"
#include "station/station.h"

namespace qvr {
namespace {

// Links Qt timers and sound wake-ups to the station's steps. A timer runs a step, the step's
// result goes to schedule_, and Apply carries out the orders that come back; the wake-ups and the
// reopen timer go to schedule_ directly. Apply can run a step or a listener that leads back into
// Apply, so its order matters.
QTimer* MakeTimer(QObject* parent, const char* name, int interval) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(interval);
  timer->setTimerType(Qt::PreciseTimer);
  return timer;
}

// Any other order leaves the timer as it is. Start on a running timer begins its interval again.
void Obey(QTimer* timer, TimerOrder order) {
  if (order == TimerOrder::Start) timer->start();
  if (order == TimerOrder::Stop) timer->stop();
}

}  // namespace

StepDriver::StepDriver(Station& station, QObject* parent)
    : QObject(parent),
      station_(station),
      drainWakeup_(new EventFdWakeup(this)),
      refillWakeup_(new EventFdWakeup(this)),
      schedule_(drainWakeup_->Usable(), refillWakeup_->Usable()),
      receiveTimer_(MakeTimer(this, "receiveTimer", StepSchedule::kReceiveIntervalMs)),
      drainTimer_(MakeTimer(this, "drainTimer", StepSchedule::kDrainIntervalMs)),
      refillTimer_(MakeTimer(this, "refillTimer", StepSchedule::kRefillIntervalMs)),
      reopenTimer_(new QTimer(this)) {
  setObjectName("stepDriver");
  reopenTimer_->setObjectName("captureReopenTimer");
  reopenTimer_->setSingleShot(true);
  reopenTimer_->setInterval(StepSchedule::kReopenIntervalMs);
  // Must run before Begin's orders are applied, because a step they start may read Now().
  clock_.start();
  station_.AttachWakeups(*drainWakeup_, *refillWakeup_);
  connect(receiveTimer_, &QTimer::timeout, this, [this] { ReceiveStep(); });
  connect(refillTimer_, &QTimer::timeout, this, [this] { RefillStep(); });
  connect(drainTimer_, &QTimer::timeout, this, [this] { DrainStep(); });
  connect(reopenTimer_, &QTimer::timeout, this, [this] { Apply(schedule_.ReopenDue()); });
  connect(drainWakeup_, &EventFdWakeup::Woken, this, [this] { Apply(schedule_.DrainWoken()); });
  connect(refillWakeup_, &EventFdWakeup::Woken, this, [this] { Apply(schedule_.RefillWoken()); });
  Apply(schedule_.Begin());
}

void StepDriver::ViewChanged(const StationView& view) { Apply(schedule_.ViewShown(view)); }

void StepDriver::DrainStep() {
  // The queue is asked about only after the first Apply, since that may already have analysed the
  // slot just filled.
  const bool moved = station_.DrainOneCaptureBuffer();
  Apply(schedule_.AfterDrainMove(moved, moved && station_.SlotWaiting(), Now()));
  Apply(schedule_.AfterDrainQueue(moved, station_.CaptureBufferQueued()));
}

void StepDriver::ReceiveStep() {
  // Taken before the analysis, so that the schedule learns when the step began and not when it
  // ended.
  const StepSchedule::Time started = Now();
  const bool analysed = station_.AnalyseOldestSlot();
  if (analysed && slotAnalysed_) slotAnalysed_();
  Apply(schedule_.AfterReceive(analysed, station_.SlotWaiting(), started));
}

void StepDriver::RefillStep() { Apply(schedule_.AfterRefill(station_.RefillPlayedBuffer())); }

// Timers are set first: a step or listener called further down may apply newer orders, and these
// must not be overwritten by the older ones.
void StepDriver::Apply(const StepOrders& orders) {
  Obey(receiveTimer_, orders.receive);
  Obey(drainTimer_, orders.drain);
  Obey(reopenTimer_, orders.reopen);
  Obey(refillTimer_, orders.refill);
  if (orders.analyseNow) ReceiveStep();
  if (orders.reopenNow) station_.RetryOpenCapture();
  if (orders.drainQueued) {
    // Runs from the event loop, after this call has returned. The schedule is asked again then,
    // because the drain may no longer be due.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (schedule_.QueuedDrainDue()) DrainStep();
        },
        Qt::QueuedConnection);
  }
  if (orders.mirrorStation && stationChanged_) stationChanged_();
}

}  // namespace qvr
