// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/step_schedule.h"

namespace qvr {

void StepSchedule::Order(TimerOrder& order, Beat& beat, TimerOrder what) {
  order = what;
  beat.running = what == TimerOrder::Start;
}

StepOrders StepSchedule::Begin() {
  StepOrders orders;
  Order(orders.receive, receive_, TimerOrder::Start);
  Order(orders.drain, drain_, TimerOrder::Start);
  Order(orders.refill, refill_, TimerOrder::Start);
  return orders;
}

StepOrders StepSchedule::ViewShown(const StationView& view) {
  StepOrders orders;
  if (view.transmitting != transmittingShown_) {
    transmittingShown_ = view.transmitting;
    // The refill poll may sleep in receive; transmitting wakes it.
    if (view.transmitting) {
      Order(orders.refill, refill_, TimerOrder::Start);
      refill_.sleeping = false;
      refillUntilTransmit_ = false;
    }
  }
  if (view.receiveStepsRunning != receiveStepsShown_) {
    receiveStepsShown_ = view.receiveStepsRunning;
    const TimerOrder what = view.receiveStepsRunning ? TimerOrder::Start : TimerOrder::Stop;
    Order(orders.receive, receive_, what);
    Order(orders.drain, drain_, what);
    drain_.sleeping = false;
    receive_.sleeping = false;
  }
  // Retries run from the moment receiving has no device, also while a box
  // about it waits for its OK.
  if (!view.captureReopenWaiting) {
    if (reopen_.running) Order(orders.reopen, reopen_, TimerOrder::Stop);
  } else if (!reopen_.running) {
    Order(orders.reopen, reopen_, TimerOrder::Start);
  }
  if (view.refillRunning != refillShown_) {
    refillShown_ = view.refillRunning;
    Order(orders.refill, refill_, view.refillRunning ? TimerOrder::Start : TimerOrder::Stop);
    refill_.sleeping = false;
    refillUntilTransmit_ = false;
  }
  return orders;
}

StepOrders StepSchedule::AfterDrainMove(bool moved, bool slotWaiting, Time now) {
  StepOrders orders;
  if (moved && receive_.sleeping && slotWaiting) {
    receive_.sleeping = false;
    Order(orders.receive, receive_, TimerOrder::Start);
    // Ticks stay at least an interval apart. A tick that has slept a whole
    // interval or longer takes the slot in this wake-up, as a free-running
    // tick might have; otherwise it comes one interval on.
    orders.analyseNow = !lastReceive_ || now - *lastReceive_ >= std::chrono::milliseconds(kReceiveIntervalMs);
  }
  return orders;
}

StepOrders StepSchedule::AfterDrainQueue(bool moved, bool bufferQueued) {
  // The drain restarts its interval after each buffer it moves. With nothing
  // left queued it sleeps until the sound card hands a buffer over: the 2 ms
  // polling alone would cost more than all the receive work.
  StepOrders orders;
  if (!bufferQueued && drainWakeupUsable_) {
    Order(orders.drain, drain_, TimerOrder::Stop);
    drain_.sleeping = true;
  } else if (moved) {
    Order(orders.drain, drain_, TimerOrder::Start);
  }
  return orders;
}

StepOrders StepSchedule::AfterReceive(bool analysed, bool slotWaiting, Time started) {
  // The next tick comes a full interval after a slot's work. With no slot
  // left the tick sleeps until the drain stores one, instead of waking the
  // window ten times a second to find nothing.
  lastReceive_ = started;
  StepOrders orders;
  if (!slotWaiting && drainWakeupUsable_) {
    Order(orders.receive, receive_, TimerOrder::Stop);
    receive_.sleeping = true;
  } else if (analysed) {
    Order(orders.receive, receive_, TimerOrder::Start);
  }
  return orders;
}

StepOrders StepSchedule::AfterRefill(RefillResult result) {
  StepOrders orders;
  switch (result) {
    case RefillResult::Idle:
      // No buffer can be marked done until transmit starts the poll again.
      Order(orders.refill, refill_, TimerOrder::Stop);
      refillUntilTransmit_ = true;
      break;
    case RefillResult::Refilled:
      Order(orders.refill, refill_, TimerOrder::Start);  // a full interval to the next poll
      break;
    case RefillResult::OutputLost: orders.mirrorStation = true; break;
    case RefillResult::Waiting:
      // The device is still playing both buffers: sleep until it hands one
      // back instead of polling a hundred times a second.
      if (refillWakeupUsable_) {
        Order(orders.refill, refill_, TimerOrder::Stop);
        refill_.sleeping = true;
      }
      break;
  }
  return orders;
}

StepOrders StepSchedule::ReopenDue() {
  reopen_.running = false;
  StepOrders orders;
  orders.reopenNow = true;
  orders.mirrorStation = true;  // waits again when this try failed
  return orders;
}

// A sound wake-up restarts its step's timer only if that step sleeps waiting
// for it. The drain's first turn runs in this wake-up, not an interval later:
// queued, so it runs from the event loop as a timer's turn would, and only if
// nothing stopped the drain meanwhile. One wake-up per captured buffer
// instead of two.
StepOrders StepSchedule::DrainWoken() {
  StepOrders orders;
  if (!drain_.sleeping) return orders;
  drain_.sleeping = false;
  Order(orders.drain, drain_, TimerOrder::Start);
  orders.drainQueued = true;
  return orders;
}

StepOrders StepSchedule::RefillWoken() {
  StepOrders orders;
  if (!refill_.sleeping) return orders;
  refill_.sleeping = false;
  Order(orders.refill, refill_, TimerOrder::Start);
  return orders;
}

}  // namespace qvr
