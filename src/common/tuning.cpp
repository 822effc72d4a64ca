// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/constants.h"

namespace qvr {
namespace {

// Column scales of the waterfall. The multipliers are kept exactly as the
// program has always used them: they reproduce its known column/bin pairs.
constexpr double kLowEdge = 700.1953;
constexpr double kHzPerColumn3 = 1.3458251;
constexpr double kHzPerColumn6 = 2.6916502;
constexpr double kReadoutHzPerColumn6 = 2.69165;
constexpr double kHzPerColumn12 = 5.3833;
constexpr double kBinScale3 = 0.0012383978069857202;
constexpr double kBinScale6 = 0.0006191988421477011;
constexpr double kBinScale12 = 0.00036281179138321996;

int32_t BinFor(Speed speed, float frequency) {
  const double f = frequency;
  double scaled = 0.0;
  switch (speed) {
    case Speed::Cpm3: scaled = (f - kLowEdge) * 600.0 * kBinScale3; break;
    case Speed::Cpm6: scaled = (f - kLowEdge) * 600.0 * kBinScale6; break;
    case Speed::Cpm12: scaled = f * kBinScale12 * 512.0; break;
  }
  // Truncation toward zero, then one column to the right. Clamp to int32 so
  // that an absurd frequency cannot overflow the conversion.
  const double truncated = std::clamp(std::trunc(scaled), -2.0e9, 2.0e9);
  return static_cast<int32_t>(truncated) + 1;
}

float TxPhaseStepFor(float frequency) {
  return static_cast<float>(static_cast<double>(frequency) * kTwoPi * (1.0 / kSampleRate));
}

}  // namespace

Tuning Tuning::For(Speed speed, float frequency) {
  return {frequency, BinFor(speed, frequency), TxPhaseStepFor(frequency)};
}

float ClickFrequency(Speed speed, int x) {
  const double column = x;
  switch (speed) {
    case Speed::Cpm3: return static_cast<float>(kLowEdge + kHzPerColumn3 * column);
    case Speed::Cpm6: return static_cast<float>(kLowEdge + kHzPerColumn6 * column);
    case Speed::Cpm12: break;
  }
  return static_cast<float>(kHzPerColumn12 * column);
}

float ReadoutFrequency(Speed speed, int x) {
  const double column = x;
  switch (speed) {
    case Speed::Cpm3: return static_cast<float>(kLowEdge + kHzPerColumn3 * column);
    case Speed::Cpm6: return static_cast<float>(kLowEdge + kReadoutHzPerColumn6 * column);
    case Speed::Cpm12: break;
  }
  return static_cast<float>(kHzPerColumn12 * column);
}

std::string FormatReadout(float frequency) {
  char text[64];
  std::snprintf(text, sizeof text, "%8.3f", static_cast<double>(frequency));
  return text;
}

float PlotGainFor(int sliderPosition) {
  const float p = static_cast<float>(sliderPosition);
  return static_cast<float>(static_cast<double>(p) * p * 0.01);
}

}  // namespace qvr
