// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace qvr {

// A block of samples mixed down by an oscillator of continuous phase: the
// sum, and the oscillator's phase and frequency at the block's middle
// sample.
struct MixedBlock {
  std::complex<double> sum;
  std::complex<double> phase;  // as a turn of length one
  double hz = 0.0;
  uint64_t middle = 0;  // the sample at the block's middle
};

// An oscillator that follows a frequency given frame by frame, its phase
// carried across frames (and across gaps, at the frequency given next), and
// cut into blocks.
class BlockMixer {
 public:
  void Reset(uint32_t blockSamples);
  // Mixes a frame heard from `startSample` on at hz + hzPerSecond x t (t from
  // the frame's start) and appends its whole blocks to `out`; a frame's
  // samples are a whole number of blocks.
  void Mix(std::span<const float> samples, uint64_t startSample, double hz, double hzPerSecond,
           std::vector<MixedBlock>& out);

 private:
  uint32_t blockSamples_ = 0;
  double phase_ = 0.0;
  uint64_t next_ = 0;
  bool started_ = false;
};

struct PathFit {
  double offsetHz = 0.0;  // where along the path the tone lies best
  double energy = 0.0;    // the windows' energy there
};

// FitPath's working room, kept by its caller so that a fit allocates
// nothing.
struct PathFitScratch {
  std::vector<std::complex<double>> onPath;
  std::vector<double> seconds;
  std::vector<std::complex<double>> prefix;
};

// How far off a path the tone lies: the frequency offset (within
// +-spanHz) at which the summed energy of windows of `windowBlocks` blocks,
// each summed coherently, peaks. `pathHz` holds the path's frequency at each
// block's middle. Each block is turned from the phase of the oscillator that
// mixed it onto the path's, so blocks mixed at other frequencies still add
// up along the path. A window should stay shorter than the gaps between a
// character's strokes make likely: the sender's tone pauses its phase while
// it is silent, so a window that spans a gap sees the tone's phase jump and
// its peak moves.
PathFit FitPath(std::span<const MixedBlock> blocks, std::span<const double> pathHz, int windowBlocks, double spanHz,
                PathFitScratch& scratch);

}  // namespace qvr
