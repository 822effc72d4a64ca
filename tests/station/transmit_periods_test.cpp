// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of timed transmit periods: where a moment falls, when the
// next own period starts, and the status line's text.
#include "station/transmit_periods.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qvr {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Checks period arithmetic on fixed moments of one day, so no clock is read and the boundaries can
// be hit to the millisecond. A table passes each moment and choice to PeriodAt() and
// NextOwnPeriodStart(), which must agree on where the periods lie. The remaining tests cover the
// status text built from such moments and the list of lengths that may be chosen.
constexpr sys_days kDay = 2026y / December / 17;

UtcTime At(sys_days day, milliseconds timeOfDay) { return UtcTime(day) + timeOfDay; }
UtcTime On17th(milliseconds timeOfDay) { return At(kDay, timeOfDay); }

// A period includes its start and excludes its end: 12:00:14.999 is still in the period from
// 12:00:00, while 12:00:15 belongs to the next one.
TEST(TransmitPeriodsTest, PlaceAndNextOwnStartAcrossBoundariesHoursAndMidnight) {
  struct Case {
    milliseconds length;
    bool second;
    UtcTime time;
    UtcTime start, end;
    int numberInPair;
    // True when the number in the pair matches the choice: 1 for first periods, 2 for second ones.
    bool own;
    // A moment exactly on an own start counts as that start. One millisecond later it is a whole
    // pair away: for second periods of 15 s, 12:00:15.001 gives 12:00:45.
    UtcTime nextOwnStart;
  };
  const Case cases[] = {
      // Just before, at and after a 15-second boundary.
      {15s, false, On17th(12h + 14999ms), On17th(12h), On17th(12h + 15s), 1, true, On17th(12h + 30s)},
      {15s, false, On17th(12h + 15s), On17th(12h + 15s), On17th(12h + 30s), 2, false, On17th(12h + 30s)},
      {15s, true, On17th(12h + 15s), On17th(12h + 15s), On17th(12h + 30s), 2, true, On17th(12h + 15s)},
      {15s, true, On17th(12h + 15001ms), On17th(12h + 15s), On17th(12h + 30s), 2, true, On17th(12h + 45s)},
      {30s, false, On17th(12h + 29999ms), On17th(12h), On17th(12h + 30s), 1, true, On17th(12h + 1min)},
      {1min, true, On17th(12h + 1min), On17th(12h + 1min), On17th(12h + 2min), 2, true, On17th(12h + 1min)},
      {2min, false, On17th(12h + 3min + 59999ms), On17th(12h + 2min), On17th(12h + 4min), 2, false, On17th(12h + 4min)},
      // 2.5 minutes across the hour: 12:57:30 to 13:00:00 is a second period.
      {150s, false, On17th(12h + 59min + 59999ms), On17th(12h + 57min + 30s), On17th(13h), 2, false, On17th(13h)},
      {150s, false, On17th(13h), On17th(13h), On17th(13h + 2min + 30s), 1, true, On17th(13h)},
      {150s, true, On17th(13h + 1s), On17th(13h), On17th(13h + 2min + 30s), 1, false, On17th(13h + 2min + 30s)},
      // And across midnight: the day's last period is a second one, its first a first one.
      {150s, true, On17th(23h + 59min + 59999ms), On17th(23h + 57min + 30s), At(kDay + days(1), 0ms), 2, true,
       At(kDay + days(1), 2min + 30s)},
      {150s, false, At(kDay + days(1), 0ms), At(kDay + days(1), 0ms), At(kDay + days(1), 2min + 30s), 1, true,
       At(kDay + days(1), 0ms)},
      {5min, true, At(kDay + days(1), 4min + 59999ms), At(kDay + days(1), 0ms), At(kDay + days(1), 5min), 1, false,
       At(kDay + days(1), 5min)},
  };
  for (const Case& c : cases) {
    // The leading true switches timed periods on; the table varies only the length and the first
    // or second place.
    const PeriodChoice choice{true, c.length, c.second};
    SCOPED_TRACE(testing::Message() << "length " << c.length.count() << " ms, second " << c.second << ", at "
                                    << FormatUtcStatus(c.time));
    const PeriodPlace place = PeriodAt(c.time, choice);
    EXPECT_EQ(place.start, c.start);
    EXPECT_EQ(place.end, c.end);
    EXPECT_EQ(place.numberInPair, c.numberInPair);
    EXPECT_EQ(place.own, c.own);
    EXPECT_EQ(NextOwnPeriodStart(c.time, choice), c.nextOwnStart);
  }
}

TEST(TransmitPeriodsTest, StatusTextShowsPeriodAndWholeSecondsRoundedUp) {
  const PeriodChoice first{true, 15s, false};
  const PeriodChoice second{true, 15s, true};
  // 30 - 23.004 leaves 6.996 s, shown as 7. The last argument stays empty because no start is
  // being waited for.
  EXPECT_EQ(DescribePeriod(On17th(12h + 23004ms), second, PeriodActivity::Sending, {}), "Tx period 2/2, 7 s left");
  // The countdown runs to the start passed in: 30 - 18.010 is 11.99 s, shown as 12.
  EXPECT_EQ(DescribePeriod(On17th(12h + 18010ms), first, PeriodActivity::WaitingToSend, On17th(12h + 30s)),
            "Rx period 2/2, Tx in 12 s");
  // Armed inside an own period: waits a whole period more.
  EXPECT_EQ(DescribePeriod(On17th(12h + 31s), first, PeriodActivity::WaitingToSend, On17th(12h + 1min)),
            "Rx period 1/2, Tx in 29 s");
  // Exactly 12 s remain, and rounding up must not turn that into 13.
  EXPECT_EQ(DescribePeriod(On17th(12h + 18s), first, PeriodActivity::Receiving, {}), "Rx period 2/2, 12 s left");
}

TEST(TransmitPeriodsTest, OnlyTheOfferedLengths) {
  for (const milliseconds length : kPeriodLengths) EXPECT_TRUE(IsOfferedPeriodLength(length));
  EXPECT_FALSE(IsOfferedPeriodLength(0ms));
  // A multiple of 15 s is not enough; the length has to be in the list.
  EXPECT_FALSE(IsOfferedPeriodLength(45s));
}

}  // namespace
}  // namespace qvr
