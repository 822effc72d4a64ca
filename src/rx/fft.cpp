// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/fft.h"

#include <cmath>
#include <utility>

#include "common/constants.h"

namespace qvr {
namespace {

void BitReverse(float* data, uint32_t n) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (j > i) {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
    // Advance j as a counter whose bits run the other way.
    uint32_t m = n / 2;
    while (m >= 1 && j >= m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
}

}  // namespace

// The transform exactly as the program defines it, step by step; FftInPlace
// reorders this work and must give the same bits.
void FftInPlaceReference(float* data, uint32_t n) {
  if (n < 2) return;
  BitReverse(data, n);
  for (uint32_t half = 1; half < n; half *= 2) {
    const auto theta = static_cast<float>(kTwoPi / (2.0 * half));
    const auto s = static_cast<float>(std::sin(0.5 * static_cast<double>(theta)));
    const auto wpr = static_cast<float>(-2.0 * s * static_cast<double>(s));
    const auto wpi = static_cast<float>(std::sin(static_cast<double>(theta)));
    float wr = 1.0f;
    float wi = 0.0f;
    for (uint32_t r = 0; r < half; ++r) {
      for (uint32_t g = 0; g < n; g += 2 * half) {
        float* a = data + 2 * (g + r);
        float* b = data + 2 * (g + r + half);
        const auto tr = static_cast<float>(static_cast<double>(wr) * b[0] - static_cast<double>(wi) * b[1]);
        const auto ti = static_cast<float>(static_cast<double>(wr) * b[1] + static_cast<double>(wi) * b[0]);
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] = a[0] + tr;
        a[1] = a[1] + ti;
      }
      // Twiddle recurrence: w <- w * (1 + wpr + i wpi), in double, kept as float.
      const float wt = wr;
      wr = static_cast<float>(static_cast<double>(wr) * wpr - static_cast<double>(wi) * wpi + wr);
      wi = static_cast<float>(static_cast<double>(wi) * wpr + static_cast<double>(wt) * wpi + wi);
    }
  }
}

}  // namespace qvr
