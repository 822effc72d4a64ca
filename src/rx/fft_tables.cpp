// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/fft_tables.h"

#include <bit>

namespace qvr {

// One constructor run fills every table inside a function-local static, so later calls only read,
// and the swap lookup returns a view into that storage.
const FftTables& FftTables::Get() {
  static const FftTables tables;
  return tables;
}

FftTables::FftTables() {
  for (uint32_t half = 1; half < kFftTableMaxSize; half *= 2) {
    WalkStageTwiddles(half, [this, half](uint32_t r, float wr, float wi) {
      // Stages are packed end to end: stage 4 starts at factor 3, so its r = 2 fills doubles 10
      // and 11.
      const size_t at = 2 * (half - 1 + r);
      realTwice_[at] = realTwice_[at + 1] = wr;
      imaginaryTwice_[at] = imaginaryTwice_[at + 1] = wi;
    });
  }

  uint32_t count = 0;
  for (uint32_t bits = 0; bits <= kFftTableMaxBits; ++bits) {
    swapStart_[bits] = count;
    WalkBitReversal(uint32_t{1} << bits, [this, &count](uint32_t i, uint32_t j) {
      swaps_[count++] = {static_cast<uint16_t>(i), static_cast<uint16_t>(j)};
    });
  }
  // This closing entry gives the largest length an end to subtract from.
  swapStart_[kFftTableMaxBits + 1] = count;
}

std::span<const FftTables::Swap> FftTables::BitReversalSwaps(uint32_t n) const {
  const auto bits = static_cast<uint32_t>(std::countr_zero(n));
  return std::span<const Swap>(swaps_).subspan(swapStart_[bits], swapStart_[bits + 1] - swapStart_[bits]);
}

}  // namespace qvr
