// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/fft.h"

#include <utility>

#include "rx/fft_steps.h"

namespace qvr {

// The transform exactly as the program defines it, step by step; FftInPlace
// reorders this work and must give the same bits.
void FftInPlaceReference(float* data, uint32_t n) {
  if (n < 2) return;
  WalkBitReversal(n, [data](uint32_t i, uint32_t j) {
    std::swap(data[2 * i], data[2 * j]);
    std::swap(data[2 * i + 1], data[2 * j + 1]);
  });
  for (uint32_t half = 1; half < n; half *= 2) {
    WalkStageTwiddles(half, [data, n, half](uint32_t r, float wr, float wi) {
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
    });
  }
}

}  // namespace qvr
