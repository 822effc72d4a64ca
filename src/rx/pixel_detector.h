// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>

namespace qvr {

// Measures the tone energy of each received Hell pixel at a known frequency
// and drift, on the sender's pixel grid rather than the receiver's frames.
//
// The font draws every stroke at least two pixels long, and the modulator
// keeps the tone's phase across the pixels of a stroke, so a two-pixel window
// is matched to the shortest stroke and collects twice a pixel's energy over
// twice its noise: a pixel is measured as the stronger of the two two-pixel
// windows that contain it. The windows must start on the sender's pixel
// boundaries, which the receiver does not know: the samples are summed in
// quarter-pixel blocks, and the phase of the grid is the one at which the
// one-pixel energies vary most (a window across a boundary averages two
// pixels and varies less).
//
// Each frame (half a pixel of samples) gives the dot of the frame
// kDelayFrames back, so that the window after its pixel has arrived.
class PixelDetector {
 public:
  static constexpr int kBlocksPerPixel = 4;
  static constexpr int kHistoryPixels = 4;
  static constexpr int kBlocks = kBlocksPerPixel * kHistoryPixels;
  static constexpr int kDelayFrames = 4;
  static constexpr uint32_t kMaxPixelSamples = 2048;

  // pixelSamples: 2048, 1024 or 512; a frame is half of it.
  void Reset(uint32_t pixelSamples);

  // One frame of raw samples.
  void AddFrame(std::span<const int16_t> raw);

  // The dot of the frame kDelayFrames back, for a tone at `hz` now drifting
  // at `hzPerSecond`, as an amplitude in square roots of `noiseMedian` (the
  // median energy of a one-pixel window over noise alone, in the units of
  // PixelSpectrum). Also updates the estimate of the pixel grid.
  float Dot(double hz, double hzPerSecond, float noiseMedian);

  // The quarter pixel at which the sender's pixels start, 0..3, counted from
  // the first frame after the reset.
  int GridPhase() const { return phase_; }

  // After Dot: the correlation of the newest pixel with the tone times the
  // conjugate of the pixel's before it, both at Dot's frequency. Within a
  // stroke its angle is 2 pi x (frequency error) x (pixel time).
  std::complex<double> NewestPixelPair() const;

 private:
  void SumBlocks(double hz, double hzPerSecond);

  uint32_t pixel_ = 2048;
  uint32_t block_ = 512;
  uint64_t framesSeen_ = 0;
  std::array<float, kHistoryPixels * kMaxPixelSamples> history_{};  // oldest sample first
  std::array<std::complex<double>, kBlocks> blocks_{};
  std::array<float, kBlocksPerPixel> phaseScore_{};
  int phase_ = 0;
};

}  // namespace qvr
