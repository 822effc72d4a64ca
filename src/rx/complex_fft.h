// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <vector>

namespace qvr {

// In-place radix-2 transform in double precision for the channel simulator
// and the stacking of repeats (not the receiver's float analysis of
// each slot). The size must be a power of two.
// Forward: X[k] = sum x[t] exp(-i 2pi t k / n); the inverse uses the opposite
// sign and divides by n, so Inverse(Forward(x)) gives x back.
void ComplexFft(std::vector<std::complex<double>>& data, bool inverse);

// The smallest power of two that is at least n (1 for n = 0).
size_t NextPowerOfTwo(size_t n);

}  // namespace qvr
