// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/display_tables.h"

#include <cmath>

#include "common/constants.h"
#include "common/display_geometry.h"

namespace qvr {

// Computes the tone edge factors and the source and destination rectangles for scrolling, each
// pair equal in size.
RampTableType BuildRampTable() {
  RampTableType ramp{};
  for (int k = 0; k < 100; ++k) {
    ramp[k] = static_cast<float>((1.0 - std::cos((k + 1) * kTwoPi * 0.005)) * 0.5);
  }
  return ramp;
}

ScrollRects ComputeScrollRects(int w3, int h3, int w2, int h2) {
  ScrollRects r;
  r.waterfallScrollSource = {0, 1, w3, h3};
  r.waterfallScrollDest = {0, 0, w3, h3 - 1};
  // For a 521 by 433 plot, rows 377 to 432 move left two pixels, the width of one column.
  r.stripShiftSource = {2, h2 - kPlotLineRows, w2, h2};
  r.stripShiftDest = {0, h2 - kPlotLineRows, w2 - 2, h2};
  r.lineFeedSource = {0, kPlotLineRows, w2, h2};
  r.lineFeedDest = {0, 0, w2, h2 - kPlotLineRows};
  return r;
}

}  // namespace qvr
