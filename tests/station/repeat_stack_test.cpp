// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/repeat_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvr {
namespace {

// How long the scores are kept for each choice, and the choice as kept.
TEST(RepeatStackTest, TheChoiceIsKeptToItsRangesAndSetsHowLongScoresAreKept) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    StackingChoice chosen;
    StackingChoice kept;
    double keptSeconds;
  };
  const Case cases[] = {
      {{}, {}, 0.0},
      {{false, 120.0, 5.0}, {false, 120.0, 5.0}, 0.0},
      {{true, 0.0, std::nullopt}, {true, 0.0, std::nullopt}, 1800.0},
      {{true, 60.0, std::nullopt}, {true, 60.0, std::nullopt}, 480.0},
      {{true, 300.0, -40.0}, {true, 300.0, -40.0}, 1800.0},
      {{true, -5.0, 20000.0}, {true, 0.0, 10000.0}, 1800.0},
      {{true, 7200.0, -20000.0}, {true, 900.0, -10000.0}, 1800.0},
      {{true, nan, nan}, {true, 0.0, std::nullopt}, 1800.0},
  };
  for (const Case& c : cases) {
    RepeatStack stack;
    stack.Choose(c.chosen);
    EXPECT_EQ(stack.Choice(), c.kept);
    EXPECT_EQ(stack.KeptSeconds(), c.keptSeconds);
  }
}

TEST(RepeatStackTest, NothingIsStackedWhileOffAndOffForgetsTheText) {
  RepeatStack stack;
  stack.Stack({}, Speed::Cpm12);
  EXPECT_FALSE(stack.Stacked());
  EXPECT_EQ(stack.Revision(), 0u);

  stack.Choose({true, 60.0, std::nullopt});
  stack.Stack({}, Speed::Cpm12);
  EXPECT_TRUE(stack.Stacked());
  // Only the clock error: the text stays until the next stacking.
  const uint64_t stacked = stack.Revision();
  stack.Choose({true, 60.0, 3.0});
  EXPECT_TRUE(stack.Stacked());
  EXPECT_GT(stack.Revision(), stacked);
  // The same choice again changes nothing.
  const uint64_t same = stack.Revision();
  stack.Choose({true, 60.0, 3.0});
  EXPECT_EQ(stack.Revision(), same);
  // Another period is another text's.
  stack.Choose({true, 120.0, 3.0});
  EXPECT_FALSE(stack.Stacked());
  stack.Stack({}, Speed::Cpm12);
  stack.Choose({});
  EXPECT_FALSE(stack.Stacked());
}

}  // namespace
}  // namespace qvr
