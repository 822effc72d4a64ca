// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/speed.h"

namespace qvr {

inline constexpr int kWaterfallColumns = 600;
inline constexpr uint32_t kMaxFftSize = 4096;

// A decimated sample: the mean of two raw samples, truncated toward zero.
constexpr int32_t DecimatePair(int16_t a, int16_t b) { return (int32_t{a} + int32_t{b}) / 2; }

// Decimated samples beyond this level (either sign) mark a window as overloaded.
inline constexpr int32_t kOverloadLevel = 32500;

enum class FrameOutcome { Spectrum, Overload };

// The sliding, Hann-windowed FFT of the receiver. All state is fixed-size;
// nothing is allocated per frame.
class SpectrumAnalyser {
 public:
  SpectrumAnalyser();

  // Periodic Hann weights for the speed's first fftSize entries, scaled to
  // take 16-bit sample values to +-1. Later entries keep what earlier builds left.
  void RebuildWindowTable(Speed speed);

  // One analysis frame of the speed's length (4096, 2048 or 1024): slides the
  // window by fftSize/8, appends the decimated pairs of `raw` (fftSize/4 raw
  // samples), windows, transforms, and unless the window is overloaded stores
  // the magnitudes of the speed's columns in BinMagnitude.
  FrameOutcome AnalyseFrame(Speed speed, std::span<const int16_t> raw);

  // The first half of AnalyseFrame alone: slides the window and appends the
  // decimated pairs of `raw`, nothing analysed or stored. A fresh analyser
  // given the frames before some frame this way analyses that frame exactly
  // as one that had run from the start.
  void SlideWindow(Speed speed, std::span<const int16_t> raw);

  // Whether each of the frames of `raw` (fftSize/4 raw samples each, one
  // per entry of `overloaded`), fed to AnalyseFrame one after another from
  // now, would find its window overloaded. Changes nothing.
  void FindOverloads(Speed speed, std::span<const int16_t> raw, std::span<bool> overloaded) const;

  std::span<const float, kWaterfallColumns> BinMagnitude() const { return binMagnitude_; }
  std::span<const int32_t, kMaxFftSize> AnalysisWindow() const { return window_; }
  std::span<const float, kMaxFftSize> WindowTable() const { return windowTable_; }

 private:
  std::array<int32_t, kMaxFftSize> window_{};
  std::array<float, kMaxFftSize> windowTable_{};
  std::array<float, 2 * kMaxFftSize> fftData_{};
  std::array<float, kWaterfallColumns> binMagnitude_{};
};

}  // namespace qvr
