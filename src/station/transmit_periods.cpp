// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/transmit_periods.h"

#include <algorithm>

#include "common/constants.h"
#include "common/glyph_table.h"

namespace qvr {

namespace {

using std::chrono::milliseconds;

// Divides UTC time into numbered periods and answers questions about them. PeriodAt does the
// arithmetic; the next own start and the status text build on its result, so they agree on where a
// period begins. Everything is counted in whole milliseconds, and nothing is kept between calls.
UtcTime AtMilliseconds(int64_t ms) { return UtcTime(std::chrono::duration_cast<UtcTime::duration>(milliseconds(ms))); }

// Whole seconds from `from` to `to`, rounded up; 0 when `to` has passed.
int64_t SecondsUntil(UtcTime from, UtcTime to) {
  // Both steps round up: 12000 ms gives 12 s, 12001 ms gives 13 s.
  const auto left = std::chrono::ceil<milliseconds>(to - from).count();
  return left <= 0 ? 0 : (left + 999) / 1000;
}

}  // namespace

bool IsOfferedPeriodLength(milliseconds length) {
  return std::find(std::begin(kPeriodLengths), std::end(kPeriodLengths), length) != std::end(kPeriodLengths);
}

// The length must not be zero, since it divides. With 30 s periods, 95 s after the epoch is index
// 3, from 90 s to 120 s: odd, so number 2 of its pair, and own when `second` is set.
PeriodPlace PeriodAt(UtcTime time, const PeriodChoice& choice) {
  const int64_t length = choice.length.count();
  const int64_t ms = std::chrono::floor<milliseconds>(time.time_since_epoch()).count();
  // Rounded down also before 1970, so every period has one index.
  int64_t index = ms / length;
  // Division truncates toward zero: -1 ms would land in period 0, but belongs to -1, which ends at
  // 0.
  if (ms % length < 0) --index;
  PeriodPlace place;
  place.index = index;
  place.start = AtMilliseconds(index * length);
  place.end = AtMilliseconds((index + 1) * length);
  const bool odd = (index % 2) != 0;
  place.numberInPair = odd ? 2 : 1;
  place.own = odd == choice.second;
  return place;
}

UtcTime NextOwnPeriodStart(UtcTime time, const PeriodChoice& choice) {
  const PeriodPlace now = PeriodAt(time, choice);
  if (now.own && now.start == time) return time;
  // Own periods alternate, so if the following one is not own, the one after it is. With even 30 s
  // periods, 10 s gives 60 s.
  const PeriodPlace next = PeriodAt(now.end, choice);
  return next.own ? next.start : next.end;
}

bool CharacterFitsBeforePeriodEnd(UtcTime now, UtcTime periodEnd, uint64_t samplesAhead, Speed speed) {
  const uint64_t pixel = TraitsOf(speed).fftSize / 2;
  const uint64_t widest = std::max<uint64_t>(uint64_t{kWidestGlyphColumns} * kGlyphRows * pixel, 28 * pixel * 2);
  // Rounded down, so a partial millisecond never counts as room. The zero check must precede the
  // unsigned cast below.
  const auto left = std::chrono::floor<milliseconds>(periodEnd - now).count();
  if (left <= 0) return false;
  return (samplesAhead + widest) * 1000 <= static_cast<uint64_t>(left) * kSampleRate;
}

std::string DescribePeriod(UtcTime now, const PeriodChoice& choice, PeriodActivity activity, UtcTime keyFrom) {
  const PeriodPlace place = PeriodAt(now, choice);
  const std::string number = std::to_string(place.numberInPair) + "/2";
  switch (activity) {
    case PeriodActivity::Sending:
      return "Tx period " + number + ", " + std::to_string(SecondsUntil(now, place.end)) + " s left";
    case PeriodActivity::WaitingToSend:
      return "Rx period " + number + ", Tx in " + std::to_string(SecondsUntil(now, keyFrom)) + " s";
    case PeriodActivity::Receiving: break;
  }
  return "Rx period " + number + ", " + std::to_string(SecondsUntil(now, place.end)) + " s left";
}

}  // namespace qvr
