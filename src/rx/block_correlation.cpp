// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/block_correlation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rx/vector_lanes.h"

namespace qvr {
namespace {

// Four blocks' values side by side, one block to a lane.
using lanes::Double4;
using lanes::Float4;

// One sample of four blocks: the reference's sum += x * turn, then
// turn *= step written out as the complex product (re = ac - bd,
// im = ad + bc, the operands the library's product takes).
QVR_INLINE void Accumulate(const Double4& x, Double4& sumRe, Double4& sumIm, Double4& turnRe, Double4& turnIm,
                           const Double4& stepRe, const Double4& stepIm) {
  sumRe = sumRe + x * turnRe;
  sumIm = sumIm + x * turnIm;
  const Double4 re = turnRe * stepRe - turnIm * stepIm;
  turnIm = turnRe * stepIm + turnIm * stepRe;
  turnRe = re;
}

// Up to four blocks; a lane without a block of its own repeats the last one
// and its sum is dropped.
QVR_INLINE void CorrelateFour(std::span<const ToneBlock> blocks, uint32_t length,
                              std::span<std::complex<double>> sums) {
  std::array<const float*, 4> x{};
  Double4 turnRe, turnIm, stepRe, stepIm;
  for (size_t lane = 0; lane < 4; ++lane) {
    const ToneBlock& b = blocks[std::min(lane, blocks.size() - 1)];
    x[lane] = b.samples;
    turnRe[lane] = b.turn.real();
    turnIm[lane] = b.turn.imag();
    stepRe[lane] = b.step.real();
    stepIm[lane] = b.step.imag();
  }
  Double4 sumRe = {0.0, 0.0, 0.0, 0.0};
  Double4 sumIm = sumRe;
  uint32_t k = 0;
  for (; k + 4 <= length; k += 4) {
    // Four samples of each block, turned into four samples of all blocks.
    Float4 b0, b1, b2, b3;
    std::memcpy(&b0, x[0] + k, sizeof b0);
    std::memcpy(&b1, x[1] + k, sizeof b1);
    std::memcpy(&b2, x[2] + k, sizeof b2);
    std::memcpy(&b3, x[3] + k, sizeof b3);
    const Float4 lo01 = __builtin_shufflevector(b0, b1, 0, 4, 1, 5);
    const Float4 lo23 = __builtin_shufflevector(b2, b3, 0, 4, 1, 5);
    const Float4 hi01 = __builtin_shufflevector(b0, b1, 2, 6, 3, 7);
    const Float4 hi23 = __builtin_shufflevector(b2, b3, 2, 6, 3, 7);
    const Float4 s0 = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
    const Float4 s1 = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
    const Float4 s2 = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
    const Float4 s3 = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
    Accumulate(__builtin_convertvector(s0, Double4), sumRe, sumIm, turnRe, turnIm, stepRe, stepIm);
    Accumulate(__builtin_convertvector(s1, Double4), sumRe, sumIm, turnRe, turnIm, stepRe, stepIm);
    Accumulate(__builtin_convertvector(s2, Double4), sumRe, sumIm, turnRe, turnIm, stepRe, stepIm);
    Accumulate(__builtin_convertvector(s3, Double4), sumRe, sumIm, turnRe, turnIm, stepRe, stepIm);
  }
  for (; k < length; ++k) {
    const Double4 v = {x[0][k], x[1][k], x[2][k], x[3][k]};
    Accumulate(v, sumRe, sumIm, turnRe, turnIm, stepRe, stepIm);
  }
  for (size_t lane = 0; lane < std::min<size_t>(4, blocks.size()); ++lane) sums[lane] = {sumRe[lane], sumIm[lane]};
}

QVR_INLINE void CorrelateAll(std::span<const ToneBlock> blocks, uint32_t length, std::span<std::complex<double>> sums) {
  for (size_t first = 0; first < blocks.size(); first += 4) {
    const size_t count = std::min<size_t>(4, blocks.size() - first);
    CorrelateFour(blocks.subspan(first, count), length, sums.subspan(first, count));
  }
}

void CorrelatePortable(std::span<const ToneBlock> blocks, uint32_t length, std::span<std::complex<double>> sums) {
  CorrelateAll(blocks, length, sums);
}

#ifdef QVR_RX_X86
// AVX adds no fused multiply-add here (the core builds with
// -ffp-contract=off), only wider lanes.
[[gnu::target("avx2")]] void CorrelateAvx2(std::span<const ToneBlock> blocks, uint32_t length,
                                           std::span<std::complex<double>> sums) {
  CorrelateAll(blocks, length, sums);
}
#endif

using CorrelateFunction = void (*)(std::span<const ToneBlock>, uint32_t, std::span<std::complex<double>>);

CorrelateFunction Widest() {
#ifdef QVR_RX_X86
  if (__builtin_cpu_supports("avx2")) return CorrelateAvx2;
#endif
  return CorrelatePortable;
}

}  // namespace

void CorrelateBlocks(std::span<const ToneBlock> blocks, uint32_t length, std::span<std::complex<double>> sums) {
  static const CorrelateFunction correlate = Widest();
  correlate(blocks, length, sums);
}

void CorrelateBlocksReference(std::span<const ToneBlock> blocks, uint32_t length,
                              std::span<std::complex<double>> sums) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::complex<double> turn = blocks[i].turn;
    std::complex<double> sum = 0.0;
    for (uint32_t k = 0; k < length; ++k) {
      sum += static_cast<double>(blocks[i].samples[k]) * turn;
      turn *= blocks[i].step;
    }
    sums[i] = sum;
  }
}

}  // namespace qvr
