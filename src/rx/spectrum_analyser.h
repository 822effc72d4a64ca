// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qvr {

inline constexpr int kWaterfallColumns = 600;
inline constexpr uint32_t kMaxFftSize = 4096;

// Which waterfall columns a speed computes and which FFT bin each shows:
// bin = column + binOffset for column = first..last.
struct ColumnMap {
  int first;
  int last;
  int binOffset;
};
constexpr ColumnMap ColumnsForSpeed(int speedMode) {
  // Out-of-range modes are taken as the nearest one, as everywhere else.
  if (speedMode <= 0) return {0, 599, 519};
  if (speedMode == 1) return {0, 599, 259};
  return {1, 512, -1};
}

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

  // Periodic Hann weights for the first fftSize entries, scaled to take 16-bit
  // sample values to +-1. Later entries keep what earlier builds left.
  void RebuildWindowTable(uint32_t fftSize);

  // One analysis frame of length fftSize (1024, 2048 or 4096): slides the
  // window by fftSize/8, appends the decimated pairs of `raw` (fftSize/4 raw
  // samples), windows, transforms, and unless the window is overloaded stores
  // the magnitudes of the speed's columns in BinMagnitude.
  FrameOutcome AnalyseFrame(int speedMode, uint32_t fftSize, std::span<const int16_t> raw);

  // The first half of AnalyseFrame alone: slides the window and appends the
  // decimated pairs of `raw`, nothing analysed or stored. A fresh analyser
  // given the frames before some frame this way analyses that frame exactly
  // as one that had run from the start.
  void SlideWindow(int speedMode, uint32_t fftSize, std::span<const int16_t> raw);

  std::span<const float, kWaterfallColumns> BinMagnitude() const { return binMagnitude_; }
  std::span<const int32_t, kMaxFftSize> AnalysisWindow() const { return window_; }
  std::span<const float, kMaxFftSize> WindowTable() const { return windowTable_; }

 private:
  std::array<int32_t, kMaxFftSize> window_{};
  std::array<float, kMaxFftSize> windowTable_{};
  std::array<float, 2 * kMaxFftSize> fftData_{};
  std::array<float, kWaterfallColumns> binMagnitude_{};
};

// The analysis length for a speed's FFT size; anything but the three lengths
// falls back to the given speed's own.
uint32_t ValidFftSize(int speedMode, uint32_t fftSize);

}  // namespace qvr
