// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/stacked_strip.h"

#include <algorithm>
#include <cmath>

#include "common/colour.h"
#include "common/display_geometry.h"
#include "rx/display_level.h"

namespace qvr {

// Averages the dots heard in each stacked repeat, position by position, and paints the result as
// one plot strip. Two running sums per dot, of weighted levels and of weights, are filled from all
// the repeats first; the painting then divides one by the other.
Picture StackedStrip(std::span<const std::vector<HeardDot>> dots, const StackedText& stacked, uint64_t dotSamples) {
  Picture picture;
  const uint64_t frames = dotSamples == 0 ? 0 : stacked.periodSamples / dotSamples;
  if (stacked.added == 0 || frames == 0) return picture;
  std::vector<double> sum(frames, 0.0);
  std::vector<double> weight(frames, 0.0);
  for (const StackedRepeat& r : stacked.repeats) {
    // A repeat's timeline picks its recording in `dots`, so the two must be in the same order.
    if (r.weight <= 0.0 || r.timeline >= dots.size()) continue;
    const std::vector<HeardDot>& heard = dots[r.timeline];
    // The repeat's first dot: the first heard at or after its start.
    auto at = std::lower_bound(heard.begin(), heard.end(), r.startSample,
                               [](const HeardDot& d, uint64_t sample) { return d.sample < sample; });
    // Dots are matched by count from the repeat's start. A recording that ends early adds nothing
    // to the later dots, which is why each dot has its own weight sum.
    for (uint64_t j = 0; j < frames && at != heard.end(); ++j, ++at) {
      sum[j] += r.weight * at->level;
      weight[j] += r.weight;
    }
  }
  // Rounded up, so a last column that is partly filled is still drawn. The two extra pixels of
  // width hold the lower copy, which sits one column to the right.
  const auto columns = static_cast<int>((frames + kPlotDotsPerColumn - 1) / kPlotDotsPerColumn);
  picture.width = 2 * columns + 2;
  picture.height = kPlotLineRows;
  picture.pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), kWhite);
  for (uint64_t j = 0; j < frames; ++j) {
    // A dot that no repeat reached stays white, and the division below never meets a zero weight.
    if (weight[j] <= 0.0) continue;
    const ColorRef colour = LevelColour(std::clamp(static_cast<int>(std::lround(sum[j] / weight[j])), 0, 255));
    const int column = static_cast<int>(j / kPlotDotsPerColumn);
    const int row = kPlotDotsPerColumn - 1 - static_cast<int>(j % kPlotDotsPerColumn);
    for (const auto& [x, y] : {std::pair{2 * column, row}, std::pair{2 * column + 2, row + kPlotDotsPerColumn}}) {
      picture.pixels[static_cast<size_t>(y * picture.width + x)] = colour;
      picture.pixels[static_cast<size_t>(y * picture.width + x + 1)] = colour;
    }
  }
  return picture;
}

}  // namespace qvr
