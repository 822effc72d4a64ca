// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace qvr {

// Measures the tone energy of each received Hell pixel at a known frequency
// and drift.
//
// The font draws every stroke at least two pixels long, and the modulator
// keeps the tone's phase across the pixels of a stroke, so a two-pixel window
// is matched to the shortest stroke and collects twice a pixel's energy over
// twice its noise. The sender's pixel boundaries are not known: the samples
// are summed in quarter-pixel blocks, and a frame's dot is the strongest of
// the three two-pixel windows centred on it and a quarter pixel either side.
// Whatever the sender's timing, at the middle of a two-pixel stroke one of
// them starts within an eighth of a pixel of the stroke, and there is no
// learnt grid to be wrong (at a low SNR a grid learnt from the signal's edges
// was often half a pixel out for tens of columns).
//
// Each frame (half a pixel of samples) gives the dot of the frame
// kDelayFrames back, so that the windows after it have arrived; a dot may
// also be taken up to kMaxLagFrames further back, measured at the tone's
// frequency then.
class PixelDetector {
 public:
  static constexpr int kBlocksPerPixel = 4;
  static constexpr int kHistoryPixels = 4;
  static constexpr int kBlocks = kBlocksPerPixel * kHistoryPixels;
  static constexpr int kDelayFrames = 4;
  static constexpr int kMaxLagFrames = 84;
  static constexpr uint32_t kMaxPixelSamples = 2048;

  // pixelSamples: 2048, 1024 or 512; a frame is half of it.
  void Reset(uint32_t pixelSamples);

  // One frame of raw samples.
  void AddFrame(std::span<const int16_t> raw);

  // Measures the newest pixels for NewestPixelPair, for a tone at `hz` now
  // drifting at `hzPerSecond`.
  void Measure(double hz, double hzPerSecond);

  // The dot of the frame kDelayFrames + lagFrames back (lagFrames 0..
  // kMaxLagFrames), for a tone that was at `hz` lagFrames back, drifting at
  // `hzPerSecond`, as an amplitude in square roots of `noiseMedian` (the
  // median energy of a one-pixel window over noise alone, in the units of
  // PixelSpectrum).
  float LateDot(int lagFrames, double hz, double hzPerSecond, float noiseMedian) const;

  // The raw samples (sample / 32768) of the frame LateDot(lagFrames) paints,
  // oldest first; empty before the first frame.
  std::span<const float> LateFrame(int lagFrames) const;

  // After Measure: the correlation of the newest pixel with the tone times the
  // conjugate of the pixel's before it, both at Measure's frequency. Within a
  // stroke its angle is 2 pi x (frequency error) x (pixel time).
  std::complex<double> NewestPixelPair() const;

 private:
  using Blocks = std::array<std::complex<double>, kBlocks>;
  // Blocks first..last-1 of the kBlocks quarter-pixel correlations of the
  // window that ended `lagSamples` before the newest sample, with the tone at
  // `hz` then; the others zero.
  void SumBlocks(size_t lagSamples, double hz, double hzPerSecond, int first, int last, Blocks& blocks) const;
  size_t KeptSamples() const;

  uint32_t pixel_ = 2048;
  uint32_t block_ = 512;
  // The newest KeptSamples() samples end at end_, oldest first; the buffer
  // holds twice that, so samples are moved down only when it is full. Empty
  // from a reset to the first frame.
  std::vector<float> samples_;
  size_t end_ = 0;
  Blocks blocks_{};
};

}  // namespace qvr
