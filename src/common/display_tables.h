// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "common/colour.h"

namespace qvr {

// Grey level i as a colour: index 0 black, 255 white. A display level v is
// drawn as GreyMap[255 - v].
using GreyMapTable = std::array<ColorRef, 256>;
constexpr GreyMapTable MakeGreyMap() {
  GreyMapTable map{};
  for (uint32_t i = 0; i < 256; ++i) map[i] = i * 0x010101u;
  return map;
}
inline constexpr GreyMapTable kGreyMap = MakeGreyMap();

// Raised-cosine edge of every transmitted tone: 100 factors rising from about
// 0.00024672 to exactly 1.0.
using RampTableType = std::array<float, 100>;
RampTableType BuildRampTable();

// The six scroll rectangles of the displays, computed once from the pictures'
// sizes when the window first activates.
struct ScrollRects {
  Rect waterfallScrollSource;
  Rect waterfallScrollDest;
  Rect stripShiftSource;
  Rect stripShiftDest;
  Rect lineFeedSource;
  Rect lineFeedDest;
};
ScrollRects ComputeScrollRects(int waterfallWidth, int waterfallHeight, int plotWidth, int plotHeight);

}  // namespace qvr
