// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

#include "common/constants.h"

// The two walks the transform is made of, written once for the plain
// transform and for the tables of the fast one, so that both take the same
// steps by construction.
namespace qvr {

// The bit-reversed counter of the transform: calls swap(i, j) for every
// exchange that reorders n points, in order.
template <typename Swap>
constexpr void WalkBitReversal(uint32_t n, Swap swap) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (j > i) swap(i, j);
    // Advance j as a counter whose bits run the other way.
    uint32_t m = n / 2;
    while (m >= 1 && j >= m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
}

// The twiddle factors of the stage whose butterflies span `half` points:
// calls factor(r, wr, wi) for r = 0..half-1, in order, with wr + i wi as the
// stage's recurrence makes it in single precision.
template <typename Factor>
void WalkStageTwiddles(uint32_t half, Factor factor) {
  const auto theta = static_cast<float>(kTwoPi / (2.0 * half));
  const auto s = static_cast<float>(std::sin(0.5 * static_cast<double>(theta)));
  const auto wpr = static_cast<float>(-2.0 * s * static_cast<double>(s));
  const auto wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
  float wr = 1.0f;
  float wi = 0.0f;
  for (uint32_t r = 0; r < half; ++r) {
    factor(r, wr, wi);
    // w <- w * (1 + wpr + i wpi), in double, kept as float.
    const float wt = wr;
    wr = static_cast<float>(static_cast<double>(wr) * wpr - static_cast<double>(wi) * wpi + wr);
    wi = static_cast<float>(static_cast<double>(wi) * wpr + static_cast<double>(wt) * wpi + wi);
  }
}

}  // namespace qvr
