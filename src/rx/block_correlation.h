// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstdint>
#include <span>

namespace qvr {

// One block of samples correlated with a tone: the sum over k of
// samples[k] x turn x step^k, the tone's phasor turned by `step` from one
// sample to the next.
struct ToneBlock {
  const float* samples;
  std::complex<double> turn;
  std::complex<double> step;
};

// sums[i] = the correlation of blocks[i] over `length` samples each, to the
// bit as CorrelateBlocksReference gives it. The blocks are independent, so
// they run side by side, four to a vector; each lane takes the reference's
// steps for its own block.
void CorrelateBlocks(std::span<const ToneBlock> blocks, uint32_t length, std::span<std::complex<double>> sums);

// The same, one block and one sample after another: the phasor multiplied by
// the step after each sample, the sum accumulated in double.
void CorrelateBlocksReference(std::span<const ToneBlock> blocks, uint32_t length, std::span<std::complex<double>> sums);

}  // namespace qvr
