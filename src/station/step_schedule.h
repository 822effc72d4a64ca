// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "rx/capture_handover.h"
#include "station/refill_result.h"
#include "station/station_view.h"

namespace qvr {

// What a step's timer is told. Start also restarts a running timer: its next
// turn comes a full interval from now.
enum class TimerOrder : uint8_t { Keep, Start, Stop };

// What the driver does after one decision, in this order: the timers, then
// the slot analysis at once, the silent capture reopen, a drain step posted to
// the event loop, and last the window's mirror of the station.
struct StepOrders {
  TimerOrder receive = TimerOrder::Keep;
  TimerOrder drain = TimerOrder::Keep;
  TimerOrder reopen = TimerOrder::Keep;
  TimerOrder refill = TimerOrder::Keep;
  bool analyseNow = false;     // the receive step runs in this turn
  bool reopenNow = false;      // one try to open the input again
  bool drainQueued = false;    // a drain step from the event loop, as a timer's turn would run it
  bool mirrorStation = false;  // the station's view changed outside an intent
  bool operator==(const StepOrders&) const = default;
};

// When the station's periodic steps run: the capture drain, the slot
// analysis (receive tick), the playback refill poll and the silent capture
// reopen. Each step sleeps while it can have nothing to do, instead of waking
// the window every few milliseconds, and a sound wake-up or another step
// wakes it. It holds no timers: it is told each step's result and answers
// with orders (StepOrders) that the window's driver applies to its timers.
// A step counts as on while it sleeps.
class StepSchedule {
 public:
  // Time on the driver's monotonic clock.
  using Time = std::chrono::nanoseconds;

  static constexpr int kDrainIntervalMs = 2;
  static constexpr int kReceiveIntervalMs = 100;
  static constexpr int kRefillIntervalMs = 10;
  static constexpr int kReopenIntervalMs = CaptureHandover::kReopenIntervalMs;  // single shot

  // Without a usable wake-up a step never sleeps: nothing would wake it. The
  // drain's wake-up also serves the receive tick, which the drain wakes.
  StepSchedule(bool drainWakeupUsable, bool refillWakeupUsable)
      : drainWakeupUsable_(drainWakeupUsable), refillWakeupUsable_(refillWakeupUsable) {}

  // The program starts: drain, receive tick and refill poll run.
  StepOrders Begin();
  // The window shows a new view of the station.
  StepOrders ViewShown(const StationView& view);

  // The drain step's results, in two parts: whether it moved a buffer and a
  // slot now waits (which may run the receive step first), then whether more
  // buffers are queued.
  StepOrders AfterDrainMove(bool moved, bool slotWaiting, Time now);
  StepOrders AfterDrainQueue(bool moved, bool bufferQueued);
  // A receive step that started at `started`.
  StepOrders AfterReceive(bool analysed, bool slotWaiting, Time started);
  StepOrders AfterRefill(RefillResult result);
  // The reopen timer's single shot ran out.
  StepOrders ReopenDue();

  // The sound system's wake-ups.
  StepOrders DrainWoken();
  StepOrders RefillWoken();
  // Whether a drain step posted by DrainWoken still runs when its turn comes:
  // only while the drain runs.
  bool QueuedDrainDue() const { return drain_.running; }

  bool DrainOn() const { return drain_.running || drain_.sleeping; }
  bool ReceiveOn() const { return receive_.running || receive_.sleeping; }
  bool RefillOn() const { return refill_.running || refillUntilTransmit_ || refill_.sleeping; }

 private:
  // A repeating step: whether its timer runs, and whether it sleeps until a
  // wake-up restarts it.
  struct Beat {
    bool running = false;
    bool sleeping = false;
  };
  static void Order(TimerOrder& order, Beat& beat, TimerOrder what);

  bool drainWakeupUsable_;
  bool refillWakeupUsable_;
  Beat drain_;
  Beat receive_;
  Beat refill_;                       // sleeping: until the device has played a buffer
  bool refillUntilTransmit_ = false;  // asleep until transmitting starts
  Beat reopen_;                       // single shot: it stops when it runs out
  std::optional<Time> lastReceive_;   // when the last receive step started
  bool transmittingShown_ = false;
  bool receiveStepsShown_ = true;
  bool refillShown_ = true;
};

}  // namespace qvr
