// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/fft_tables.h"

#include <bit>
#include <cmath>

#include "common/constants.h"

namespace qvr {

const FftTables& FftTables::Get() {
  static const FftTables tables;
  return tables;
}

FftTables::FftTables() {
  // The stage set-up and twiddle recurrence of the transform, step for step.
  for (uint32_t half = 1; half < kFftTableMaxSize; half *= 2) {
    const auto theta = static_cast<float>(kTwoPi / (2.0 * half));
    const auto s = static_cast<float>(std::sin(0.5 * static_cast<double>(theta)));
    const auto wpr = static_cast<float>(-2.0 * s * static_cast<double>(s));
    const auto wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
    float wr = 1.0f;
    float wi = 0.0f;
    for (uint32_t r = 0; r < half; ++r) {
      const size_t at = 2 * (half - 1 + r);
      realTwice_[at] = realTwice_[at + 1] = wr;
      imaginaryTwice_[at] = imaginaryTwice_[at + 1] = wi;
      const float wt = wr;
      wr = static_cast<float>(static_cast<double>(wr) * wpr - static_cast<double>(wi) * wpi + wr);
      wi = static_cast<float>(static_cast<double>(wi) * wpr + static_cast<double>(wt) * wpi + wi);
    }
  }

  uint32_t count = 0;
  for (uint32_t bits = 0; bits <= kFftTableMaxBits; ++bits) {
    swapStart_[bits] = count;
    WalkBitReversal(uint32_t{1} << bits, [this, &count](uint32_t i, uint32_t j) {
      swaps_[count++] = {static_cast<uint16_t>(i), static_cast<uint16_t>(j)};
    });
  }
  swapStart_[kFftTableMaxBits + 1] = count;
}

std::span<const FftTables::Swap> FftTables::BitReversalSwaps(uint32_t n) const {
  const auto bits = static_cast<uint32_t>(std::countr_zero(n));
  return std::span<const Swap>(swaps_).subspan(swapStart_[bits], swapStart_[bits + 1] - swapStart_[bits]);
}

}  // namespace qvr
