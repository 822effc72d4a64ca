// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/speed_tuning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qvr {
namespace {

// Holds the per-speed settings and converts between waterfall columns and frequencies. Every
// lookup passes the speed through ClampMode, so the table index and the switches see only 0, 1 or
// 2. Speeds 0 and 1 count columns from kLowEdge, while speed 2 counts them from 0 Hz.
constexpr std::array<SpeedSettings, kSpeedModeCount> kSpeeds{{
    {4096, 600, 568, "1506 Hz", 4, 40},
    {2048, 600, 568, "2315 Hz", 8, 40},
    {1024, 512, 500, "2756 Hz", 16, 15},
}};

int ClampMode(int speedMode) { return std::clamp(speedMode, 0, kSpeedModeCount - 1); }

// Column scales of the waterfall. The multipliers are kept exactly as the
// program has always used them: they reproduce its known column/bin pairs.
constexpr double kLowEdge = 700.1953;
constexpr double kHzPerColumn3 = 1.3458251;
constexpr double kHzPerColumn6 = 2.6916502;
// Differs from kHzPerColumn6 in the seventh decimal, about 0.0001 Hz at column 599, so the two are
// not interchangeable where results must match exactly.
constexpr double kReadoutHzPerColumn6 = 2.69165;
constexpr double kHzPerColumn12 = 5.3833;
// Times the 600 in TuneBinFor this is the inverse of kHzPerColumn3: both 600 * 0.0012384 and 1 /
// 1.3458251 give 0.74304.
constexpr double kBinScale3 = 0.0012383978069857202;
constexpr double kBinScale6 = 0.0006191988421477011;
constexpr double kBinScale12 = 0.00036281179138321996;

}  // namespace

const SpeedSettings& SettingsForSpeed(int speedMode) { return kSpeeds[ClampMode(speedMode)]; }

// At speed 0, 1000 Hz gives 299.8047 * 0.74304 = 222.77, cut to 222, so column 223. Truncation
// toward zero also puts 700 Hz, just below the low edge, in column 1.
int32_t TuneBinFor(int speedMode, float frequency) {
  const double f = frequency;
  double scaled = 0.0;
  switch (ClampMode(speedMode)) {
    case 0: scaled = (f - kLowEdge) * 600.0 * kBinScale3; break;
    case 1: scaled = (f - kLowEdge) * 600.0 * kBinScale6; break;
    default: scaled = f * kBinScale12 * 512.0; break;
  }
  // Truncation toward zero, then one column to the right. Clamp to int32 so
  // that an absurd frequency cannot overflow the conversion.
  const double truncated = std::clamp(std::trunc(scaled), -2.0e9, 2.0e9);
  return static_cast<int32_t>(truncated) + 1;
}

float ClickFrequency(int speedMode, int x) {
  const double column = x;
  switch (ClampMode(speedMode)) {
    case 0: return static_cast<float>(kLowEdge + kHzPerColumn3 * column);
    case 1: return static_cast<float>(kLowEdge + kHzPerColumn6 * column);
    default: return static_cast<float>(kHzPerColumn12 * column);
  }
}

float ReadoutFrequency(int speedMode, int x) {
  const double column = x;
  switch (ClampMode(speedMode)) {
    case 0: return static_cast<float>(kLowEdge + kHzPerColumn3 * column);
    case 1: return static_cast<float>(kLowEdge + kReadoutHzPerColumn6 * column);
    default: return static_cast<float>(kHzPerColumn12 * column);
  }
}

std::string FormatReadout(float frequency) {
  char text[64];
  std::snprintf(text, sizeof text, "%8.3f", static_cast<double>(frequency));
  return text;
}

// For 1000 Hz this is 6283.1852 / 11025, about 0.5699. The rounded full turn has the same value as
// kTwoPi.
float TxPhaseStepFor(float frequency) {
  return static_cast<float>(static_cast<double>(frequency) * 6.2831852 * (1.0 / 11025.0));
}

// Squared, so position 10 gives 1.0 and position 5 gives 0.25.
float PlotGainFor(int trackBarPosition) {
  const float p = static_cast<float>(trackBarPosition);
  return static_cast<float>(static_cast<double>(p) * p * 0.01);
}

}  // namespace qvr
