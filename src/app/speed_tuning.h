// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qvr {

// The three speeds of the "Speed" group: 0 = 3, 1 = 6, 2 = 12 characters per minute.
inline constexpr int kSpeedModeCount = 3;

struct SpeedSettings {
  uint32_t fftSize;        // analysis length; half of it is one transmitted Hell pixel
  int waterfallWidth;      // visible width of the waterfall
  int rightLabelLeft;      // position of the right-hand scale label
  const char* rightLabel;  // its caption
  int framesPerSlot;       // analysis frames per 4096-sample capture slot
  int peakHalfWidth;       // columns either side of the tuned column that the plot scans
};

// Out-of-range modes are treated as the nearest valid one.
const SpeedSettings& SettingsForSpeed(int speedMode);

inline constexpr uint32_t kSampleRate = 11025;
inline constexpr float kDefaultTuneFrequency = 1000.0f;

// Waterfall column of a tuned frequency, unclamped (may lie outside the picture).
int32_t TuneBinFor(int speedMode, float frequency);
// Frequency that a click on column x tunes to.
float ClickFrequency(int speedMode, int x);
// Frequency shown under the pointer at column x.
float ReadoutFrequency(int speedMode, int x);
// The readout as the window shows it: "%8.3f".
std::string FormatReadout(float frequency);
// Transmit tone phase increment, radians per sample.
float TxPhaseStepFor(float frequency);
// Waterfall and plot sensitivity from the track bar position.
float PlotGainFor(int trackBarPosition);

}  // namespace qvr
