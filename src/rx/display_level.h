// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/display_tables.h"

namespace qvr {

// Grey level of gain x value: the double product truncated toward zero and
// clamped to 0..255 (NaN counts as 0). Clamping before the conversion keeps a
// huge product from overflowing it.
constexpr int DisplayLevel(float gain, float value) {
  const double product = static_cast<double>(gain) * static_cast<double>(value);
  if (product >= 255.0) return 255;
  if (product >= 1.0) return static_cast<int>(product);
  return 0;
}

// Level 0 white, 255 black.
constexpr ColorRef LevelColour(int level) { return kGreyMap[static_cast<size_t>(255 - level)]; }

}  // namespace qvr
