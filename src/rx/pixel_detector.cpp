// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/pixel_detector.h"

#include <algorithm>
#include <cmath>

#include "common/constants.h"
#include "rx/block_correlation.h"

namespace qvr {
namespace {

double Energy(std::span<const std::complex<double>> blocks) {
  std::complex<double> sum = 0.0;
  for (const auto& b : blocks) sum += b;
  return std::norm(sum);
}

}  // namespace

void PixelDetector::Reset(uint32_t pixelSamples) {
  pixel_ = std::clamp<uint32_t>(pixelSamples, 512, kMaxPixelSamples);
  block_ = pixel_ / kBlocksPerPixel;
  // The history is made with the first frame: a receiver that is never fed
  // keeps no memory.
  samples_ = std::vector<float>();
  end_ = 0;
  blocks_.fill(0.0);
}

size_t PixelDetector::KeptSamples() const {
  return static_cast<size_t>(kHistoryPixels) * pixel_ + static_cast<size_t>(kMaxLagFrames) * (pixel_ / 2);
}

void PixelDetector::AddFrame(std::span<const int16_t> raw) {
  const size_t kept = KeptSamples();
  const size_t step = pixel_ / 2;
  if (samples_.empty()) {
    samples_.assign(2 * kept, 0.0f);  // silence before the first frame
    end_ = kept;
  }
  if (end_ + step > samples_.size()) {
    std::copy(samples_.begin() + static_cast<std::ptrdiff_t>(end_ - (kept - step)),
              samples_.begin() + static_cast<std::ptrdiff_t>(end_), samples_.begin());
    end_ = kept - step;
  }
  for (size_t k = 0; k < step; ++k) {
    samples_[end_ + k] = k < raw.size() ? static_cast<float>(raw[k]) / 32768.0f : 0.0f;
  }
  end_ += step;
}

void PixelDetector::SumBlocks(size_t lagSamples, double hz, double hzPerSecond, int first, int last,
                              Blocks& blocks) const {
  // Each block is correlated with the tone as it was then: its phase
  // integrates the frequency hz + drift x t, t seconds before the window's
  // newest sample, so that the blocks of one stroke add up in phase.
  blocks.fill(0.0);
  if (samples_.empty()) return;  // nothing heard since the reset
  const double newest = static_cast<double>(kHistoryPixels) * pixel_;
  const float* window = samples_.data() + (end_ - lagSamples - static_cast<size_t>(kHistoryPixels) * pixel_);
  std::array<ToneBlock, kBlocks> tones{};
  for (int j = first; j < last; ++j) {
    const double start = static_cast<double>(j) * block_;
    const double t0 = (start - newest) / kSampleRate;
    const double tMid = (start + 0.5 * block_ - newest) / kSampleRate;
    const double phase0 = kTwoPi * (hz * t0 + 0.5 * hzPerSecond * t0 * t0);
    const double stepAngle = kTwoPi * (hz + hzPerSecond * tMid) / kSampleRate;
    tones[static_cast<size_t>(j)] = {window + static_cast<size_t>(j) * block_,
                                     {std::cos(phase0), -std::sin(phase0)},
                                     {std::cos(stepAngle), -std::sin(stepAngle)}};
  }
  const auto count = static_cast<size_t>(last - first);
  CorrelateBlocks(std::span<const ToneBlock>(tones).subspan(static_cast<size_t>(first), count), block_,
                  std::span<std::complex<double>>(blocks).subspan(static_cast<size_t>(first), count));
}

void PixelDetector::Measure(double hz, double hzPerSecond) {
  // NewestPixelPair needs the newest two pixels only.
  SumBlocks(0, hz, hzPerSecond, kBlocks - 2 * kBlocksPerPixel, kBlocks, blocks_);
}

float PixelDetector::LateDot(int lagFrames, double hz, double hzPerSecond, float noiseMedian) const {
  if (!(noiseMedian > 0.0f)) return 0.0f;
  const int lag = std::clamp(lagFrames, 0, kMaxLagFrames);
  // The frame painted is blocks 6 and 7; the windows are centred on it
  // (blocks 3 to 10) and a block either side, so blocks 2 to 11 are summed.
  // A set pixel lies in a stroke of at least two, so one window holds nearly
  // two set pixels; the noise in a window of two pixels is twice a pixel's.
  constexpr size_t kFirstStart = 2, kLastStart = 4;
  Blocks late;
  SumBlocks(static_cast<size_t>(lag) * (pixel_ / 2), hz, hzPerSecond, kFirstStart, kLastStart + 2 * kBlocksPerPixel,
            late);
  double e = 0.0;
  for (size_t start = kFirstStart; start <= kLastStart; ++start) {
    e = std::max(e, Energy(std::span<const std::complex<double>>(late).subspan(start, 2 * kBlocksPerPixel)));
  }
  return static_cast<float>(std::sqrt(e / 2.0 / noiseMedian));
}

std::span<const float> PixelDetector::LateFrame(int lagFrames) const {
  if (samples_.empty()) return {};
  const size_t step = pixel_ / 2;
  const size_t back = static_cast<size_t>(kDelayFrames + std::clamp(lagFrames, 0, kMaxLagFrames) + 1) * step;
  return std::span<const float>(samples_).subspan(end_ - back, step);
}

std::complex<double> PixelDetector::NewestPixelPair() const {
  const std::span<const std::complex<double>> b(blocks_);
  std::complex<double> before = 0.0, newest = 0.0;
  for (const auto& x : b.subspan(kBlocks - 2 * kBlocksPerPixel, kBlocksPerPixel)) before += x;
  for (const auto& x : b.subspan(kBlocks - kBlocksPerPixel, kBlocksPerPixel)) newest += x;
  return std::conj(before) * newest;
}

}  // namespace qvr
