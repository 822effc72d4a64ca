// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "rx/fft_steps.h"

namespace qvr {

inline constexpr uint32_t kFftTableMaxSize = 4096;
inline constexpr uint32_t kFftTableMaxBits = 12;

// The exchanges for all lengths 1, 2, 4, ... kFftTableMaxSize together.
constexpr size_t BitReversalSwapsUpToMax() {
  size_t count = 0;
  for (uint32_t bits = 0; bits <= kFftTableMaxBits; ++bits) {
    WalkBitReversal(uint32_t{1} << bits, [&count](uint32_t, uint32_t) { ++count; });
  }
  return count;
}

// The parts of the transform that depend on nothing but the length: the
// twiddle factors of every stage and the exchanges of the bit-reversed
// reordering, made by the same walks as FftInPlaceReference takes. The
// twiddle recurrence yields the same single-precision values at every call,
// so it is run once here instead of once per transform. The tables are
// fixed-size: building them allocates nothing.
class FftTables {
 public:
  struct Swap {
    uint16_t i;
    uint16_t j;
  };

  // Built on first use (a few microseconds); safe to call from any thread.
  static const FftTables& Get();

  // The twiddle factor wr + i wi of butterfly r in the stage whose
  // butterflies span `half` points (a power of two below kFftTableMaxSize),
  // for r = 0..half-1, as the stage's recurrence produces it in single
  // precision. Each part is stored twice and widened to double, which is
  // exact: the pair (wr, wr) multiplies a point's (re, im) in one step.
  // The factors do not depend on the length of the transform.
  const double* RealTwice(uint32_t half) const { return realTwice_.data() + 2 * (half - 1); }
  const double* ImaginaryTwice(uint32_t half) const { return imaginaryTwice_.data() + 2 * (half - 1); }

  // The exchanges of points i < j that reorder n points (a power of two, 1 to
  // kFftTableMaxSize) as the bit-reversed counter does, in its order.
  std::span<const Swap> BitReversalSwaps(uint32_t n) const;

 private:
  FftTables();

  // Stage `half` starts at factor half - 1: the stages 1, 2, 4, ... follow
  // one another, 4095 factors in all.
  std::array<double, 2 * (kFftTableMaxSize - 1)> realTwice_{};
  std::array<double, 2 * (kFftTableMaxSize - 1)> imaginaryTwice_{};
  std::array<Swap, BitReversalSwapsUpToMax()> swaps_{};
  // The swaps of length 2^k run from swapStart_[k] to swapStart_[k + 1].
  std::array<uint32_t, kFftTableMaxBits + 2> swapStart_{};
};

}  // namespace qvr
