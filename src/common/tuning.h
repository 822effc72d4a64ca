// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "common/speed.h"

namespace qvr {

// Where the station listens and transmits: made once from a frequency and the
// speed, then read by the receiver (bin), the Hell modulator (phase step) and
// the Morse identification (frequency).
struct Tuning {
  float frequency = 0.0f;    // Hz
  int32_t bin = 0;           // waterfall column, unclamped (may lie outside the picture)
  float txPhaseStep = 0.0f;  // transmit tone phase increment, radians per sample

  static Tuning For(Speed speed, float frequency);
  friend bool operator==(const Tuning&, const Tuning&) = default;
};

// Frequency that a click on waterfall column x tunes to.
float ClickFrequency(Speed speed, int x);
// Frequency shown under the pointer at column x.
float ReadoutFrequency(Speed speed, int x);
// The readout as the window shows it: "%8.3f".
std::string FormatReadout(float frequency);
// Waterfall and plot sensitivity from the slider position.
float PlotGainFor(int sliderPosition);

}  // namespace qvr
