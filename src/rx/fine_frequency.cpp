// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/fine_frequency.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvr {
namespace {

// Exact, to turn a measured angle into hertz.
constexpr double kTwoPiExact = 2.0 * std::numbers::pi;

// The refined frequency leans half way to the sum's estimate when the sum's
// power is this many times that of a sum of noise alone.
constexpr double kHalfWeightNoisePowers = 2.0;

}  // namespace

void FineFrequency::Reset(double pixelSeconds, double memoryFrames, double maxCorrectionHz) {
  pixelSeconds_ = pixelSeconds;
  decay_ = 1.0 - 1.0 / memoryFrames;
  maxCorrection_ = maxCorrectionHz;
  // Products of noise alone have unit variance.
  noiseVariance_ = 1.0 / (1.0 - decay_ * decay_);
  sum_ = 0.0;
  lastHz_ = 0.0;
  started_ = false;
}

double FineFrequency::Refine(double coarseHz, double hzPerSecond, double frameSeconds) {
  // The tone has moved along its drift since the last frame; the sum follows.
  lastHz_ += hzPerSecond * frameSeconds;
  if (!started_ || std::abs(coarseHz - lastHz_) > maxCorrection_) {
    sum_ = 0.0;
    started_ = true;
    lastHz_ = coarseHz;
    return coarseHz;
  }
  const double estimate = lastHz_ + std::arg(sum_) / (kTwoPiExact * pixelSeconds_);
  const double power = std::norm(sum_);
  const double weight = power / (power + kHalfWeightNoisePowers * noiseVariance_);
  const double hz = coarseHz + std::clamp(weight * (estimate - coarseHz), -maxCorrection_, maxCorrection_);
  // The sum measured against lastHz_; against hz its products turn back.
  const double turn = -kTwoPiExact * (hz - lastHz_) * pixelSeconds_;
  sum_ *= std::complex<double>(std::cos(turn), std::sin(turn));
  lastHz_ = hz;
  return hz;
}

void FineFrequency::Add(std::complex<double> pixelPair) { sum_ = decay_ * sum_ + pixelPair; }

}  // namespace qvr
