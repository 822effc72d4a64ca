// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/tx_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace qvr {
namespace {

// Neighbouring samples differ, so a lost, repeated or swapped sample shows up in a comparison.
// Long ramps wrap from 32767 to -32768 and repeat every 65536 samples.
std::vector<int16_t> Ramp(size_t n, int16_t first) {
  std::vector<int16_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(TxRing, CountsWrappingPast32BitsKeepTheQueuedAmountAndOrder) {
  TxRing ring;
  // Both the counts (past 2^32) and the index (past 0xFFFFF) wrap in this append.
  ring.SetCountsForTest(0xFFFFFF00u, 0xFFFFFF00u);
  const std::vector<int16_t> in = Ramp(512, 1);
  ASSERT_TRUE(ring.Append(in));
  // 0xFFFFFF00 + 0x200 wraps to 0x100. The unsigned difference of the two counts is still 0x200,
  // or 512, although the write count is now the smaller number.
  EXPECT_EQ(ring.TxWriteCount(), 0x100u);
  EXPECT_EQ(ring.Queued(), 512u);

  std::vector<int16_t> out(4096, -1);
  EXPECT_EQ(ring.Take(out), 512u);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(out[512], -1);  // never reads past what was written
  EXPECT_EQ(ring.TxReadCount(), 0x100u);
  EXPECT_TRUE(ring.Empty());
  EXPECT_EQ(ring.Take(out), 0u);
}

TEST(TxRing, AnAppendThatDoesNotFitIsRefusedWholeAndUnreadSamplesSurvive) {
  TxRing ring;
  ring.SetCountsForTest(0xFFFF0000u, 0xFFFF0000u);
  const std::vector<int16_t> first = Ramp(TxRing::kCapacity - 10, -20000);
  ASSERT_TRUE(ring.Append(first));
  EXPECT_EQ(ring.Free(), 10u);

  EXPECT_FALSE(ring.Append(Ramp(11, 5)));
  EXPECT_FALSE(ring.AppendZeros(11));
  EXPECT_EQ(ring.Queued(), TxRing::kCapacity - 10);

  ASSERT_TRUE(ring.AppendZeros(10));
  EXPECT_EQ(ring.Free(), 0u);
  // A full ring has counts that differ by kCapacity, so it is not mistaken for an empty one, whose
  // counts are equal.
  EXPECT_FALSE(ring.Append(Ramp(1, 5)));

  // Prefilled with 1 so that the ten zeros at the end must have come from the ring.
  std::vector<int16_t> out(TxRing::kCapacity, 1);
  ASSERT_EQ(ring.Take(out), TxRing::kCapacity);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
  for (size_t i = first.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
}

TEST(TxRing, ClearDropsEverythingAndZeroesBothCounts) {
  TxRing ring;
  // Unequal, nonzero counts make sure that Clear has to reset both.
  ring.SetCountsForTest(7, 9);
  ring.Clear();
  EXPECT_EQ(ring.TxReadCount(), 0u);
  EXPECT_EQ(ring.TxWriteCount(), 0u);
  EXPECT_EQ(ring.Free(), TxRing::kCapacity);
}

}  // namespace
}  // namespace qvr
