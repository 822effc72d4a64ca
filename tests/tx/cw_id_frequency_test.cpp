// SPDX-License-Identifier: GPL-3.0-or-later
// Frequencies no waterfall click gives: the identification keeps its timing
// and every sample stays defined.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "tx/cw_id.h"

namespace qvr {
namespace {

TEST(CwIdFrequency, NotANumberOrInfiniteGivesSilenceWithTheSameTiming) {
  const RampTableType ramp = BuildRampTable();
  // "DE " and "E": D, E, the blank, E.
  constexpr size_t kExpected = 8100 + 3681 + 4410 + 3681;
  for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    CwId id;
    id.BuildCwId("E", f, ramp);
    EXPECT_EQ(id.SamplesWritten(), kExpected) << f;
    for (int16_t s : id.BlockSamples()) ASSERT_EQ(s, 0) << f;
  }
}

TEST(CwIdFrequency, HugeAndNegativeFrequenciesStayWithinThePeak) {
  const RampTableType ramp = BuildRampTable();
  for (float f : {std::numeric_limits<float>::max(), -1000.0f, 1e-30f}) {
    CwId id;
    id.BuildCwId("T", f, ramp);
    for (int16_t s : id.BlockSamples()) ASSERT_LE(std::abs(static_cast<int>(s)), 30000) << f;
  }
}

}  // namespace
}  // namespace qvr
