// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace qvr {

// In-place, unnormalised, decimation-in-time radix-2 transform of n complex
// points stored as (re, im) float pairs, with a positive exponent:
// X[k] = sum x[t] exp(+i 2pi t k / n). n must be a power of two. Every
// intermediate is stored in single precision at the same steps as the
// program always has, so results are reproducible to the bit.
void FftInPlace(float* data, uint32_t n);

}  // namespace qvr
