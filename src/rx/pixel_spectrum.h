// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qvr {

// The energy of the last Hell pixel at each frequency of a capture range:
// a rectangular window of exactly one transmitted pixel (FftSize/2 raw
// samples at 11025 Hz), which is the matched filter of a keyed tone pixel,
// transformed with zeros to twice its length so that the bins lie half a
// resolution apart. Fed the raw samples of one analysis frame (FftSize/4)
// at a time, so there are two spectra per pixel, as the plot has two dots.
class PixelSpectrum {
 public:
  static constexpr uint32_t kMaxPixelSamples = 2048;

  // pixelSamples: 2048, 1024 or 512. The range covers centreHz +- spanHz.
  void Reset(uint32_t pixelSamples, float centreHz, float spanHz);

  // Appends one frame of raw samples (pixelSamples/2 of them) and computes
  // the energies of the range's bins over the newest pixelSamples samples.
  void AddFrame(std::span<const int16_t> raw);

  // Energies of bins FirstBin() .. FirstBin() + size - 1, in (sample/32768)^2.
  std::span<const float> Energies() const { return {energy_.data(), binCount_}; }
  int FirstBin() const { return firstBin_; }
  float BinHz() const { return binHz_; }
  uint32_t PixelSamples() const { return pixel_; }

 private:
  uint32_t pixel_ = 2048;
  int firstBin_ = 0;
  size_t binCount_ = 0;
  float binHz_ = 0.0f;
  std::array<float, kMaxPixelSamples> history_{};  // newest pixel, oldest sample first
  std::array<float, 4 * kMaxPixelSamples> fftData_{};
  std::array<uint16_t, kMaxPixelSamples> place_{};  // sample k's point in bit-reversed order
  std::vector<float> energy_;
};

}  // namespace qvr
