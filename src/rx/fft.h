// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace qvr {

// In-place, unnormalised, decimation-in-time radix-2 transform of n complex
// points stored as (re, im) float pairs, with a positive exponent:
// X[k] = sum x[t] exp(+i 2pi t k / n). n must be a power of two. Every
// intermediate is stored in single precision at the same steps as the
// program always has, so results are reproducible to the bit.
//
// The twiddle factors and the bit-reversed order come from tables built once
// (8 to 4096 points; other lengths take the plain path), and the butterflies
// of a stage run four at a time; each value is still formed from the same
// operands by the same operations as in FftInPlaceReference, so both give
// the same bits.
void FftInPlace(float* data, uint32_t n);

// Where FftInPlace's bit-reversed reordering puts point k of n (a power of
// two): k with its log2(n) bits reversed.
constexpr uint32_t BitReversedPlace(uint32_t k, uint32_t n) {
  uint32_t place = 0;
  for (uint32_t bit = n / 2; bit >= 1; bit /= 2, k /= 2) place |= (k & 1u) * bit;
  return place;
}

// The stages of FftInPlace from the one whose butterflies span
// 2 x fromHalf points on (a power of two), on n points (8 to 4096) that are
// in bit-reversed order and have been through the stages before it, with
// only the butterflies that points first .. first + count - 1 (within n)
// depend on: those come out with the bits FftInPlace gives them, the others
// part-way. For a caller that wants a few bins and knows the early stages'
// results (a zero-padded real frame).
void FftStagesForBins(float* data, uint32_t n, uint32_t fromHalf, uint32_t first, uint32_t count);

// The same transform written out step by step as the program defines it: the
// twiddle recurrence run afresh at every stage, the bit-reversed counter
// walked point by point. It is the yardstick FftInPlace is checked against.
void FftInPlaceReference(float* data, uint32_t n);

}  // namespace qvr
