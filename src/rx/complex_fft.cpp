// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/complex_fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace qvr {

// A size that is already a power of two is kept: 8 gives 8, while 5 gives 8.
size_t NextPowerOfTwo(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

void ComplexFft(std::vector<std::complex<double>>& data, bool inverse) {
  const size_t n = data.size();
  // j is i with its bits reversed, counted up by carrying from the top bit down: for n = 8 it runs
  // 4, 2, 6, 1, 5, 3, 7.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swapping only when i < j exchanges each pair once; a second swap would undo it.
    if (i < j) std::swap(data[i], data[j]);
  }
  const double sign = inverse ? 1.0 : -1.0;
  for (size_t len = 2; len <= n; len <<= 1) {
    // Twiddles from the angle directly: a recurrence would drift over the
    // millions of points of a long recording.
    const size_t half = len / 2;
    // With k outside the group loop, each factor is computed once per stage, n - 1 in all.
    for (size_t k = 0; k < half; ++k) {
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(len);
      const std::complex<double> w(std::cos(angle), std::sin(angle));
      for (size_t start = 0; start < n; start += len) {
        const std::complex<double> u = data[start + k];
        const std::complex<double> v = data[start + k + half] * w;
        data[start + k] = u + v;
        data[start + k + half] = u - v;
      }
    }
  }
  if (inverse) {
    const double scale = 1.0 / static_cast<double>(n);
    for (auto& x : data) x *= scale;
  }
}

}  // namespace qvr
