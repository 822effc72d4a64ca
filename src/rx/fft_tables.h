// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qvr {

inline constexpr uint32_t kFftTableMaxSize = 4096;

// The parts of the transform that depend on nothing but the length: the
// twiddle factors of every stage and the exchanges of the bit-reversed
// reordering. The twiddle recurrence yields the same single-precision values
// at every call, so it is run once here instead of once per transform.
class FftTables {
 public:
  struct Swap {
    uint16_t i;
    uint16_t j;
  };

  // Built on first use; safe to call from any thread.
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
  std::vector<double> realTwice_;
  std::vector<double> imaginaryTwice_;
  std::vector<Swap> swaps_;
  // The swaps of length 2^k run from swapStart_[k] to swapStart_[k + 1].
  std::array<uint32_t, 14> swapStart_{};
};

}  // namespace qvr
