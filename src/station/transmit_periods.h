// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/speed.h"
#include "common/utc_time.h"

namespace qvr {

// Timed transmit periods: the day is cut into periods of one length, counted
// from 00:00 UTC, and the station transmits only in every other one. Every
// length divides a day into an even number of periods, so the first period
// of each day is a "first" one and the count may run on from 1970.
struct PeriodChoice {
  bool on = false;
  std::chrono::milliseconds length{30000};
  // Own periods are the odd ones (the second of each pair) instead of the
  // even ones.
  bool second = false;
  // "Beacon repeats on period boundaries": each own period's sound starts at
  // its boundary (no primed silence first) and, with the beacon on, sends the
  // beacon text once from its first character, so the other station knows
  // where every repeat begins (see BoundaryBeacon).
  bool beaconOnBoundaries = false;

  friend bool operator==(const PeriodChoice&, const PeriodChoice&) = default;
};

// The lengths offered, shortest first.
inline constexpr std::chrono::milliseconds kPeriodLengths[] = {
    std::chrono::milliseconds(15000),  std::chrono::milliseconds(30000),  std::chrono::milliseconds(60000),
    std::chrono::milliseconds(120000), std::chrono::milliseconds(150000), std::chrono::milliseconds(300000)};

// With beacon repeats on boundaries, how late after an own period's start
// keying may still begin; an edge reached later (a busy or suspended
// machine) leaves that period out rather than start a repeat off its
// boundary.
inline constexpr std::chrono::milliseconds kBoundaryKeyingTolerance{50};

// Whether `length` is one of kPeriodLengths.
bool IsOfferedPeriodLength(std::chrono::milliseconds length);

// The period a moment falls in: it starts at `start` (inclusive) and ends at
// `end` (exclusive, the next one's start).
struct PeriodPlace {
  int64_t index = 0;  // periods since 1970-01-01 00:00 UTC
  UtcTime start;
  UtcTime end;
  int numberInPair = 1;  // 1 for a first period, 2 for a second
  bool own = false;      // one the station transmits in
};

PeriodPlace PeriodAt(UtcTime time, const PeriodChoice& choice);
// The start of the first own period that starts at or after `time`.
UtcTime NextOwnPeriodStart(UtcTime time, const PeriodChoice& choice);

// Whether a character may still be queued in a keyed period: the samples
// ahead of it (queued in the ring and on the device) and the widest
// character of the speed must all sound before the period ends, so no
// character is cut off and lost from the send box.
bool CharacterFitsBeforePeriodEnd(UtcTime now, UtcTime periodEnd, uint64_t samplesAhead, Speed speed);

// What the station does in the periods now, for the status line.
enum class PeriodActivity {
  Receiving,      // not armed
  WaitingToSend,  // armed, receiving until `keyFrom`
  Sending,        // keyed in an own period
};

// "Tx period 2/2, 37 s left", "Rx period 1/2, Tx in 12 s", "Rx period 1/2,
// 12 s left". Seconds are rounded up, so a tick just after a whole second
// shows the whole seconds to come.
std::string DescribePeriod(UtcTime now, const PeriodChoice& choice, PeriodActivity activity, UtcTime keyFrom);

}  // namespace qvr
