// SPDX-License-Identifier: GPL-3.0-or-later
// When the periodic steps run, sleep and wake: each step's result and the
// orders the schedule answers with.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

#include "station/step_schedule.h"

namespace qvr {

// A failed row shows the orders by name.
void PrintTo(const StepOrders& o, std::ostream* out) {
  // Any order other than Start and Stop prints as "keep", meaning that the timer is left as it is.
  const auto timer = [](TimerOrder order) {
    return order == TimerOrder::Start ? "start" : order == TimerOrder::Stop ? "stop" : "keep";
  };
  *out << "receive " << timer(o.receive) << ", drain " << timer(o.drain) << ", reopen " << timer(o.reopen)
       << ", refill " << timer(o.refill) << (o.analyseNow ? ", analyse now" : "") << (o.reopenNow ? ", reopen now" : "")
       << (o.drainQueued ? ", drain queued" : "") << (o.mirrorStation ? ", mirror" : "");
}

namespace {

using std::chrono::milliseconds;
// Short names for the rows below; a timer that a row does not name is expected to be left alone.
constexpr TimerOrder kStart = TimerOrder::Start;
constexpr TimerOrder kStop = TimerOrder::Stop;

// A default view has the receive steps and the refill both running. This one turns the receive
// steps off and leaves the refill on.
StationView Transmitting() {
  StationView view;
  view.transmitting = true;
  view.receiveStepsRunning = false;
  return view;
}

// The receive steps stay at their default, running, so turning off the refill is enough to
// describe plain reception.
StationView BackInReceive() {
  StationView view;
  view.refillRunning = false;
  return view;
}

// Only the reopen flag differs from a default view, so the reopen timer is the only one that
// should get an order.
StationView InputLost() {
  StationView view;
  view.captureReopenWaiting = true;
  return view;
}

// The arguments say that a buffer was moved and that nothing more is queued. This puts the drain
// to sleep only if wake-ups are usable.
void DrainAsleep(StepSchedule& s) { s.AfterDrainQueue(true, false); }
// The last argument is the time of this tick. As it is 0, the times passed to AfterDrainMove()
// later are also the time since the tick.
void ReceiveAsleepSince0(StepSchedule& s) { s.AfterReceive(true, false, milliseconds(0)); }

// After the step: which steps count as on, and whether a drain turn posted
// by a wake-up would still run.
struct OnAfter {
  // These defaults are the state right after Begin(), so a row names only what its step changes.
  bool drain = true;
  bool receive = true;
  bool refill = true;
  // True while the drain is on and awake. It turns false when the drain sleeps as well as when it
  // is off, unlike the drain flag above.
  bool queuedDrainDue = true;
};

// Each row gets a schedule of its own, brings it into the state it needs, takes one step and
// compares all the orders and all four state queries. A sleeping step and one that is switched off
// both get a stop order, so the orders alone cannot tell them apart; the queries can.
TEST(StepScheduleTest, EachResultGivesItsOrders) {
  struct Case {
    const char* what;
    // May be empty, for a row that starts straight from Begin().
    std::function<void(StepSchedule&)> before;  // after Begin()
    std::function<StepOrders(StepSchedule&)> step;
    // Compared as a whole, so an unexpected extra order fails the row just as a missing one does.
    StepOrders orders;
    OnAfter on = {};
    // False makes a step that would sleep go on polling, since nothing would wake it again.
    bool wakeupsUsable = true;
  };
  // The receive rows fix the interval at 100 ms. With the last tick at 0, a slot stored at 100 is
  // analysed at once, while one stored at 99 only starts the timer. For the refill, Idle and
  // Waiting both stop the poll, but a played buffer's wake-up restarts it only after Waiting;
  // after Idle it takes a view that shows transmitting.
  const Case cases[] = {
      // The capture drain.
      {"a buffer moved, more queued: a full interval to the next turn",
       {},
       [](StepSchedule& s) { return s.AfterDrainQueue(true, true); },
       {.drain = kStart}},
      {"nothing moved, something queued: the drain keeps its beat",
       {},
       [](StepSchedule& s) { return s.AfterDrainQueue(false, true); },
       {}},
      {"the queue empty: the drain sleeps, still on",
       {},
       [](StepSchedule& s) { return s.AfterDrainQueue(true, false); },
       {.drain = kStop},
       {.queuedDrainDue = false}},
      {"the queue empty, no usable wake-up: the drain polls on",
       {},
       [](StepSchedule& s) { return s.AfterDrainQueue(true, false); },
       {.drain = kStart},
       {},
       false},
      {"a wake-up restarts the sleeping drain and runs its first turn at once, queued",
       DrainAsleep,
       [](StepSchedule& s) { return s.DrainWoken(); },
       {.drain = kStart, .drainQueued = true}},
      {"a wake-up while the drain runs changes nothing", {}, [](StepSchedule& s) { return s.DrainWoken(); }, {}},
      {"a queued turn is dropped once transmitting stopped the drain",
       [](StepSchedule& s) {
         // Sleep, then wake: this leaves a drain turn posted but not yet run, which is what the
         // row needs.
         DrainAsleep(s);
         // The returned orders are dropped here. The posted turn must count as no longer due after
         // the switch, or it would drain capture during a transmission.
         s.DrainWoken();
       },
       [](StepSchedule& s) { return s.ViewShown(Transmitting()); },
       {.receive = kStop, .drain = kStop, .refill = kStart},
       {.drain = false, .receive = false, .queuedDrainDue = false}},
      // The receive tick (slot analysis).
      {"a slot analysed, more waiting: a full interval to the next tick",
       {},
       [](StepSchedule& s) { return s.AfterReceive(true, true, milliseconds(0)); },
       {.receive = kStart}},
      {"nothing analysed, a slot waiting: the tick keeps its beat",
       {},
       [](StepSchedule& s) { return s.AfterReceive(false, true, milliseconds(0)); },
       {}},
      {"no slot left: the tick sleeps until the drain stores one, still on",
       {},
       [](StepSchedule& s) { return s.AfterReceive(true, false, milliseconds(0)); },
       {.receive = kStop}},
      {"no slot left, no usable wake-up: the tick runs on",
       {},
       [](StepSchedule& s) { return s.AfterReceive(true, false, milliseconds(0)); },
       {.receive = kStart},
       {},
       false},
      {"a slot stored an interval after the last tick is analysed in that wake-up",
       ReceiveAsleepSince0,
       [](StepSchedule& s) { return s.AfterDrainMove(true, true, milliseconds(100)); },
       {.receive = kStart, .analyseNow = true}},
      {"a slot stored sooner waits one interval",
       ReceiveAsleepSince0,
       [](StepSchedule& s) { return s.AfterDrainMove(true, true, milliseconds(99)); },
       {.receive = kStart}},
      {"a buffer moved without a whole slot: the tick sleeps on",
       ReceiveAsleepSince0,
       [](StepSchedule& s) { return s.AfterDrainMove(true, false, milliseconds(500)); },
       {}},
      {"a slot stored while the tick runs: its timer takes it",
       {},
       [](StepSchedule& s) { return s.AfterDrainMove(true, true, milliseconds(500)); },
       {}},
      // The refill poll.
      {"receiving (Idle): the poll sleeps until transmitting starts",
       {},
       [](StepSchedule& s) { return s.AfterRefill(RefillResult::Idle); },
       {.refill = kStop}},
      {"Idle: a played buffer's wake-up does not wake it",
       [](StepSchedule& s) { s.AfterRefill(RefillResult::Idle); },
       [](StepSchedule& s) { return s.RefillWoken(); },
       {}},
      {"transmitting wakes the idle poll and stops the receive steps",
       [](StepSchedule& s) { s.AfterRefill(RefillResult::Idle); },
       [](StepSchedule& s) { return s.ViewShown(Transmitting()); },
       {.receive = kStop, .drain = kStop, .refill = kStart},
       {.drain = false, .receive = false, .queuedDrainDue = false}},
      {"both buffers queued (Waiting): the poll sleeps until the wake-up",
       {},
       [](StepSchedule& s) { return s.AfterRefill(RefillResult::Waiting); },
       {.refill = kStop}},
      {"Waiting, then the wake-up: the poll runs again",
       [](StepSchedule& s) { s.AfterRefill(RefillResult::Waiting); },
       [](StepSchedule& s) { return s.RefillWoken(); },
       {.refill = kStart}},
      {"Waiting, no usable wake-up: the poll runs on",
       {},
       [](StepSchedule& s) { return s.AfterRefill(RefillResult::Waiting); },
       {},
       {},
       false},
      {"a buffer refilled: a full interval to the next poll",
       {},
       [](StepSchedule& s) { return s.AfterRefill(RefillResult::Refilled); },
       {.refill = kStart}},
      {"the output lost: the window mirrors the station",
       {},
       [](StepSchedule& s) { return s.AfterRefill(RefillResult::OutputLost); },
       {.mirrorStation = true}},
      {"back in receive: the receive steps start, the poll stops",
       [](StepSchedule& s) { s.ViewShown(Transmitting()); },
       [](StepSchedule& s) { return s.ViewShown(BackInReceive()); },
       {.receive = kStart, .drain = kStart, .refill = kStop},
       {.refill = false}},
      // The silent capture reopen.
      {"the input lost: the reopen timer starts",
       {},
       [](StepSchedule& s) { return s.ViewShown(InputLost()); },
       {.reopen = kStart}},
      {"still lost while a box shows: the reopen keeps its time",
       [](StepSchedule& s) { s.ViewShown(InputLost()); },
       [](StepSchedule& s) { return s.ViewShown(InputLost()); },
       {}},
      {"the reopen due: one try, then the window mirrors the station",
       [](StepSchedule& s) { s.ViewShown(InputLost()); },
       [](StepSchedule& s) { return s.ReopenDue(); },
       {.reopenNow = true, .mirrorStation = true}},
      {"the try failed: the next one an interval on",
       [](StepSchedule& s) {
         // The first lost view starts the reopen timer, and the due call below uses it up.
         s.ViewShown(InputLost());
         // Without this call a second lost view would leave the running timer alone, as an earlier
         // row shows. After it, the same view has to start the timer again.
         s.ReopenDue();
       },
       [](StepSchedule& s) { return s.ViewShown(InputLost()); },
       {.reopen = kStart}},
      {"the input back: the retries stop",
       [](StepSchedule& s) { s.ViewShown(InputLost()); },
       [](StepSchedule& s) { return s.ViewShown(StationView{}); },
       {.reopen = kStop}},
  };
  for (const Case& c : cases) {
    // Both wake-up flags take the same value, so a row has either both kinds usable or neither.
    StepSchedule schedule(c.wakeupsUsable, c.wakeupsUsable);
    schedule.Begin();
    // Calling an empty std::function throws, hence the test first.
    if (c.before) c.before(schedule);
    // A mismatch prints both sides through PrintTo() above, followed by the row's own description.
    EXPECT_EQ(c.step(schedule), c.orders) << c.what;
    EXPECT_EQ(schedule.DrainOn(), c.on.drain) << c.what;
    // Stays true while the tick merely sleeps for want of a slot; transmitting turns it off.
    EXPECT_EQ(schedule.ReceiveOn(), c.on.receive) << c.what;
    // Stays true after Idle and Waiting although the poll's timer is stopped; the view that shows
    // plain reception turns it off.
    EXPECT_EQ(schedule.RefillOn(), c.on.refill) << c.what;
    EXPECT_EQ(schedule.QueuedDrainDue(), c.on.queuedDrainDue) << c.what;
  }
}

}  // namespace
}  // namespace qvr
