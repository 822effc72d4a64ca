// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/pixel_detector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/constants.h"

namespace qvr {
namespace {

// How long the grid's phase remembers, in pixels: twenty Hell columns. The
// sender's clock does not wander, so a long memory costs nothing.
constexpr float kPhaseMemoryPixels = 280.0f;
// The mean energy of noise alone over its median (an exponential
// distribution), to turn the median into the noise power.
constexpr double kMeanOverMedian = 1.4426950408889634;

double Energy(std::span<const std::complex<double>> blocks) {
  std::complex<double> sum = 0.0;
  for (const auto& b : blocks) sum += b;
  return std::norm(sum);
}

}  // namespace

void PixelDetector::Reset(uint32_t pixelSamples) {
  pixel_ = std::clamp<uint32_t>(pixelSamples, 512, kMaxPixelSamples);
  block_ = pixel_ / kBlocksPerPixel;
  framesSeen_ = 0;
  history_.fill(0.0f);
  blocks_.fill(0.0);
  phaseScore_.fill(0.0f);
  phase_ = 0;
}

void PixelDetector::AddFrame(std::span<const int16_t> raw) {
  const size_t length = static_cast<size_t>(kHistoryPixels) * pixel_;
  const size_t step = pixel_ / 2;
  std::memmove(history_.data(), history_.data() + step, (length - step) * sizeof(float));
  for (size_t k = 0; k < step; ++k) {
    history_[length - step + k] = k < raw.size() ? static_cast<float>(raw[k]) / 32768.0f : 0.0f;
  }
  ++framesSeen_;
}

void PixelDetector::SumBlocks(double hz, double hzPerSecond) {
  // Each block is correlated with the tone as it was then: its phase
  // integrates the frequency hz + drift x t, t seconds before the newest
  // sample, so that the blocks of one stroke add up in phase.
  const double newest = static_cast<double>(kHistoryPixels) * pixel_;
  for (int j = 0; j < kBlocks; ++j) {
    const double start = static_cast<double>(j) * block_;
    const double t0 = (start - newest) / kSampleRate;
    const double tMid = (start + 0.5 * block_ - newest) / kSampleRate;
    const double phase0 = kTwoPi * (hz * t0 + 0.5 * hzPerSecond * t0 * t0);
    const double stepAngle = kTwoPi * (hz + hzPerSecond * tMid) / kSampleRate;
    std::complex<double> turn(std::cos(phase0), -std::sin(phase0));
    const std::complex<double> step(std::cos(stepAngle), -std::sin(stepAngle));
    std::complex<double> sum = 0.0;
    const float* x = history_.data() + static_cast<size_t>(j) * block_;
    for (uint32_t k = 0; k < block_; ++k) {
      sum += static_cast<double>(x[k]) * turn;
      turn *= step;
    }
    blocks_[static_cast<size_t>(j)] = sum;
  }
}

float PixelDetector::Dot(double hz, double hzPerSecond, float noiseMedian) {
  if (!(noiseMedian > 0.0f)) return 0.0f;
  SumBlocks(hz, hzPerSecond);
  const std::span<const std::complex<double>> b(blocks_);
  // The block index since the reset of history block j.
  const auto absolute = [&](int j) { return static_cast<int64_t>(2 * framesSeen_) - kBlocks + j; };
  const double pixelNoise = kMeanOverMedian * noiseMedian;

  // The two pixels that ended with this frame vote for their phase.
  const float decay = 1.0f - 1.0f / kPhaseMemoryPixels;
  for (const int start : {kBlocks - 2 * kBlocksPerPixel + 3, kBlocks - kBlocksPerPixel}) {
    // On the sender's grid neighbouring pixels differ most: whole pixels
    // against blanks, where a window across a boundary sees two halves. The
    // energies are taken as logarithms, so that a strong burst counts by its
    // contrast and not by its power, and does not outvote the weaker signal
    // after it.
    const auto level = [&](int from) {
      return std::log1p(Energy(b.subspan(static_cast<size_t>(from), kBlocksPerPixel)) / pixelNoise);
    };
    const double z = level(start) - level(start - kBlocksPerPixel);
    float& score = phaseScore_[static_cast<size_t>(absolute(start) & 3)];
    score = score * decay + static_cast<float>(z * z);
  }
  phase_ = static_cast<int>(std::max_element(phaseScore_.begin(), phaseScore_.end()) - phaseScore_.begin());

  // The frame painted now is history blocks 6 and 7; its pixel is the one
  // that holds block 7.
  constexpr int kLate = 7;
  const int s = kLate - static_cast<int>((absolute(kLate) - phase_) & 3);
  const double before = Energy(b.subspan(static_cast<size_t>(s - kBlocksPerPixel), 2 * kBlocksPerPixel));
  const double after = Energy(b.subspan(static_cast<size_t>(s), 2 * kBlocksPerPixel));
  // The stronger window gives the stroke: a set pixel lies in at least one
  // window of two set pixels. The noise in a window of two pixels is twice a
  // pixel's.
  const double e = std::max(before, after) / 2.0;
  return static_cast<float>(std::sqrt(e / noiseMedian));
}

std::complex<double> PixelDetector::NewestPixelPair() const {
  const std::span<const std::complex<double>> b(blocks_);
  std::complex<double> before = 0.0, newest = 0.0;
  for (const auto& x : b.subspan(kBlocks - 2 * kBlocksPerPixel, kBlocksPerPixel)) before += x;
  for (const auto& x : b.subspan(kBlocks - kBlocksPerPixel, kBlocksPerPixel)) newest += x;
  return std::conj(before) * newest;
}

}  // namespace qvr
