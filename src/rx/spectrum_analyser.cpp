// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/spectrum_analyser.h"

#include <cmath>
#include <cstring>

#include "common/constants.h"
#include "rx/fft.h"

namespace qvr {

// Turns raw samples into column magnitudes, each frame sharing seven eighths of its window with
// the one before. The history stays in window_ as integers and fftData_ is refilled every frame,
// so the in-place transform cannot disturb it. RebuildWindowTable must run for a speed before
// AnalyseFrame, as the weights start at zero and depend on the length.
SpectrumAnalyser::SpectrumAnalyser() = default;

void SpectrumAnalyser::RebuildWindowTable(Speed speed) {
  const uint32_t n = TraitsOf(speed).fftSize;
  for (uint32_t i = 0; i < n; ++i) {
    const double c = std::cos(i * kTwoPi / n);
    windowTable_[i] = static_cast<float>((1.0 - c) * 0.5 * (1.0 / 32768.0));
  }
}

void SpectrumAnalyser::SlideWindow(Speed speed, std::span<const int16_t> raw) {
  const uint32_t n = TraitsOf(speed).fftSize;
  const uint32_t step = n / 8;

  // The ranges overlap, hence memmove: at 4096, 3584 samples move down by 512.
  std::memmove(window_.data(), window_.data() + step, (n - step) * sizeof(int32_t));
  for (uint32_t k = 0; k < step; ++k) {
    // A short slot (never in operation) is read as silence rather than past its end.
    const int16_t a = 2 * k < raw.size() ? raw[2 * k] : int16_t{0};
    const int16_t b = 2 * k + 1 < raw.size() ? raw[2 * k + 1] : int16_t{0};
    window_[n - step + k] = DecimatePair(a, b);
  }
}

FrameOutcome SpectrumAnalyser::AnalyseFrame(Speed speed, std::span<const int16_t> raw) {
  const SpeedTraits& traits = TraitsOf(speed);
  const uint32_t n = traits.fftSize;
  SlideWindow(speed, raw);

  // The whole window is tested: an overloaded sample spoils every frame it is in.
  bool overloaded = false;
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t v = window_[k];
    // Exactly 32500 still passes; a louder sample marks eight frames before it slides out.
    if (v > kOverloadLevel || v < -kOverloadLevel) overloaded = true;
    fftData_[2 * k] = static_cast<float>(static_cast<double>(v) * windowTable_[k]);
    fftData_[2 * k + 1] = 0.0f;
  }

  FftInPlace(fftData_.data(), n);
  // Returning here leaves binMagnitude_ holding the last frame that was not overloaded.
  if (overloaded) return FrameOutcome::Overload;

  // Columns outside this range keep their earlier values.
  for (int x = traits.firstColumn; x <= traits.lastColumn; ++x) {
    const auto bin = static_cast<size_t>(x + traits.binOffset);
    const double re = fftData_[2 * bin];
    const double im = fftData_[2 * bin + 1];
    binMagnitude_[static_cast<size_t>(x)] = static_cast<float>(std::sqrt(re * re + im * im));
  }
  return FrameOutcome::Spectrum;
}

}  // namespace qvr
