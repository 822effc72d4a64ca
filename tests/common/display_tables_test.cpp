// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/display_tables.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

// Spot-checks the grey colour map, which repeats the level in all three bytes, and the shape of
// the 100-entry ramp.
TEST(GreyMap, GreyLevelsAsColours) {
  EXPECT_EQ(kGreyMap[0], 0x000000u);
  EXPECT_EQ(kGreyMap[1], 0x010101u);
  EXPECT_EQ(kGreyMap[128], 0x808080u);
  EXPECT_EQ(kGreyMap[215], 0xD7D7D7u);
  EXPECT_EQ(kGreyMap[255], 0xFFFFFFu);
}

TEST(RampTable, RaisedCosineFromNearZeroToOne) {
  const RampTableType ramp = BuildRampTable();
  // The values fit (1 - cos(pi (k + 1) / 100)) / 2, so entry 0 is already above zero.
  EXPECT_NEAR(ramp[0], 0.00024672, 1e-8);
  EXPECT_NEAR(ramp[1], 0.00098664, 1e-8);
  EXPECT_NEAR(ramp[49], 0.5, 1e-6);
  EXPECT_EQ(ramp[99], 1.0f);
  for (int k = 1; k < 100; ++k) EXPECT_GT(ramp[k], ramp[k - 1]) << k;
}

}  // namespace
}  // namespace qvr
