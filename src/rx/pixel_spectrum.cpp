// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/pixel_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/constants.h"
#include "rx/fft.h"

namespace qvr {

void PixelSpectrum::Reset(uint32_t pixelSamples, float centreHz, float spanHz) {
  pixel_ = std::clamp<uint32_t>(pixelSamples, 512, kMaxPixelSamples);
  const uint32_t n = 2 * pixel_;
  binHz_ = static_cast<float>(static_cast<double>(kSampleRate) / n);
  // Two bins beyond each end so that a signal at the edge is still seen whole.
  const double low = std::floor((static_cast<double>(centreHz) - spanHz) / binHz_) - 2.0;
  const double high = std::ceil((static_cast<double>(centreHz) + spanHz) / binHz_) + 2.0;
  firstBin_ = static_cast<int>(std::clamp(low, 1.0, static_cast<double>(pixel_ - 1)));
  const int last = static_cast<int>(std::clamp(high, 1.0, static_cast<double>(pixel_ - 1)));
  binCount_ = static_cast<size_t>(std::max(0, last - firstBin_ + 1));
  energy_.assign(binCount_, 0.0f);
  history_.fill(0.0f);
  for (uint32_t k = 0; k < pixel_; ++k) place_[k] = static_cast<uint16_t>(BitReversedPlace(k, n));
}

void PixelSpectrum::AddFrame(std::span<const int16_t> raw) {
  const size_t step = pixel_ / 2;
  std::memmove(history_.data(), history_.data() + step, (pixel_ - step) * sizeof(float));
  for (size_t k = 0; k < step; ++k) {
    // Exact in float: a 16-bit value over a power of two.
    history_[pixel_ - step + k] = k < raw.size() ? static_cast<float>(raw[k]) / 32768.0f : 0.0f;
  }
  // The frame zero-padded to n points, laid out as the transform's first
  // stage leaves it: in bit-reversed order each sample k (k < n/2, so its
  // place is even) is paired with a padding zero, and the butterfly gives
  // the sample at both points. (The zeros' signs may differ from the full
  // transform's, which changes no other value and no energy.) Only the
  // stages the range's bins need are run.
  for (uint32_t k = 0; k < pixel_; ++k) {
    float* point = fftData_.data() + 2 * static_cast<size_t>(place_[k]);
    point[0] = history_[k];
    point[1] = 0.0f;
    point[2] = history_[k];
    point[3] = 0.0f;
  }
  FftStagesForBins(fftData_.data(), 2 * pixel_, 2, static_cast<uint32_t>(firstBin_), static_cast<uint32_t>(binCount_));
  for (size_t i = 0; i < binCount_; ++i) {
    const size_t bin = static_cast<size_t>(firstBin_) + i;
    const double re = fftData_[2 * bin];
    const double im = fftData_[2 * bin + 1];
    energy_[i] = static_cast<float>(re * re + im * im);
  }
}

}  // namespace qvr
