// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace qvr {

// The three Hell speeds, in the order of the "Speed" group's items.
enum class Speed : uint8_t { Cpm3 = 0, Cpm6 = 1, Cpm12 = 2 };
inline constexpr int kSpeedCount = 3;

// Everything that depends on the speed, in one place.
struct SpeedTraits {
  uint32_t fftSize;         // analysis length; half of it is one transmitted Hell pixel
  int charactersPerMinute;  // 3, 6, 12
  int waterfallWidth;       // visible width of the waterfall
  int rightLabelLeft;       // position of the right-hand scale label
  const char* rightLabel;   // its caption
  const char* leftLabel;    // the left-hand scale label: the frequency of column 0
  int framesPerSlot;        // analysis frames per 4096-sample capture slot
  int peakHalfWidth;        // columns either side of the tuned column that the plot scans
  // Waterfall columns first..last are computed, column x showing FFT bin x + binOffset.
  int firstColumn;
  int lastColumn;
  int binOffset;
};

const SpeedTraits& TraitsOf(Speed speed);

// The "Speed" group's item index; anything outside 0..2 is taken as the
// nearest speed.
Speed SpeedFromIndex(int index);
constexpr int IndexOf(Speed speed) { return static_cast<int>(speed); }

}  // namespace qvr
