// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/stacked_strip.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/colour.h"
#include "common/display_geometry.h"
#include "rx/display_level.h"

namespace qvr {
namespace {

constexpr uint64_t kDot = 100;  // samples a dot

// Dots every kDot samples from `first`, at the levels given.
std::vector<HeardDot> Dots(uint64_t first, const std::vector<int>& levels) {
  std::vector<HeardDot> dots;
  for (size_t k = 0; k < levels.size(); ++k) dots.push_back({first + k * kDot, levels[k]});
  return dots;
}

ColorRef At(const Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y * p.width + x)]; }

TEST(StackedStripTest, TheRepeatsDotsAreAveragedByWeightAndDrawnAsThePlotDrawsAColumn) {
  // Two recordings; the first holds a repeat from sample 1000, the second
  // from 250 (between two dots: its first dot at or after it counts). A
  // repeat of weight 0 adds nothing.
  std::vector<int> a(70, 0), b(70, 0);
  a[10] = 200;      // the first recording's repeat's first dot
  b[3] = 50;        // the second's (dot at 300)
  a[10 + 29] = 90;  // dot 29: the second column's second dot
  b[3 + 29] = 90;
  const std::vector<std::vector<HeardDot>> dots = {Dots(0, a), Dots(0, b)};
  StackedText stacked;
  stacked.periodSamples = 2 * kPlotDotsPerColumn * kDot;
  stacked.repeats = {{0, 1000, 1.0}, {1, 250, 0.5}, {1, 0, 0.0}};
  stacked.added = 2;
  const Picture strip = StackedStrip(dots, stacked, kDot);
  ASSERT_EQ(strip.width, 2 * 2 + 2);
  ASSERT_EQ(strip.height, kPlotLineRows);
  // The first dot at the bottom of the upper copy, in the first column, and
  // of the lower copy a column on: (200 x 1 + 50 x 0.5) / 1.5 = 150.
  for (const auto& [x, y] : {std::pair{0, kPlotDotsPerColumn - 1}, std::pair{1, kPlotDotsPerColumn - 1},
                             std::pair{2, kPlotLineRows - 1}, std::pair{3, kPlotLineRows - 1}}) {
    EXPECT_EQ(At(strip, x, y), LevelColour(150)) << x << "," << y;
  }
  EXPECT_EQ(At(strip, 2, kPlotDotsPerColumn - 2), LevelColour(90));
  EXPECT_EQ(At(strip, 0, 0), LevelColour(0));
  // Nothing added, no picture.
  stacked.added = 0;
  EXPECT_EQ(StackedStrip(dots, stacked, kDot).width, 0);
}

}  // namespace
}  // namespace qvr
