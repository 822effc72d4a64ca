// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstring>
#include <span>

#include "rx/fft.h"
#include "rx/fft_instruction_sets.h"
#include "rx/fft_tables.h"
#include "rx/vector_lanes.h"

namespace qvr {
namespace {

// Four complex points as (re, im) floats, and as doubles. Widening a float to
// double is exact, and every lane below takes the steps the plain transform
// takes for one value.
using lanes::Double8;
using lanes::Float8;

QVR_INLINE void Load(Float8& v, const float* p) { std::memcpy(&v, p, sizeof v); }
QVR_INLINE void Load(Double8& v, const double* p) { std::memcpy(&v, p, sizeof v); }
QVR_INLINE void Store(float* p, const Float8& v) { std::memcpy(p, &v, sizeof v); }

// Four butterflies: points a[k] and b[k] with twiddle factors given as
// wr = (wr0, wr0, wr1, wr1, ...) and wi likewise, k = 0..3:
//   tr = wr*re[b] - wi*im[b], ti = wr*im[b] + wi*re[b]   (double, stored as float)
//   b = a - t, a = a + t                                  (float)
QVR_INLINE void Butterflies(Float8& a, Float8& b, const Double8& wr, const Double8& wi) {
  const Double8 bd = __builtin_convertvector(b, Double8);
  const Double8 bSwapped = __builtin_shufflevector(bd, bd, 1, 0, 3, 2, 5, 4, 7, 6);
  const Double8 p = wr * bd;        // wr*re[b], wr*im[b]
  const Double8 q = wi * bSwapped;  // wi*im[b], wi*re[b]
  const Double8 difference = p - q;
  const Double8 sum = p + q;
  const Float8 t = __builtin_convertvector(__builtin_shufflevector(difference, sum, 0, 9, 2, 11, 4, 13, 6, 15), Float8);
  b = a - t;
  a = a + t;
}

// Stages whose butterflies span fewer than four points: eight points at a
// time are split into the a and b points of their butterflies and put back.
// half = 1: a = points 0, 2, 4, 6 and b = 1, 3, 5, 7, all with factor r = 0.
// half = 2: a = points 0, 1, 4, 5 and b = 2, 3, 6, 7, with r = 0, 1, 0, 1.
template <int kHalf>
QVR_INLINE void ShortStage(float* data, uint32_t n, const FftTables& tables) {
  const double* re = tables.RealTwice(kHalf);
  const double* im = tables.ImaginaryTwice(kHalf);
  const Double8 wr = kHalf == 1 ? Double8{re[0], re[0], re[0], re[0], re[0], re[0], re[0], re[0]}
                                : Double8{re[0], re[0], re[2], re[2], re[0], re[0], re[2], re[2]};
  const Double8 wi = kHalf == 1 ? Double8{im[0], im[0], im[0], im[0], im[0], im[0], im[0], im[0]}
                                : Double8{im[0], im[0], im[2], im[2], im[0], im[0], im[2], im[2]};
  for (uint32_t g = 0; g < n; g += 8) {
    float* p = data + 2 * g;
    Float8 lo;
    Float8 hi;
    Load(lo, p);
    Load(hi, p + 8);
    Float8 a;
    Float8 b;
    if constexpr (kHalf == 1) {
      a = __builtin_shufflevector(lo, hi, 0, 1, 4, 5, 8, 9, 12, 13);
      b = __builtin_shufflevector(lo, hi, 2, 3, 6, 7, 10, 11, 14, 15);
    } else {
      a = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 8, 9, 10, 11);
      b = __builtin_shufflevector(lo, hi, 4, 5, 6, 7, 12, 13, 14, 15);
    }
    Butterflies(a, b, wr, wi);
    if constexpr (kHalf == 1) {
      lo = __builtin_shufflevector(a, b, 0, 1, 8, 9, 2, 3, 10, 11);
      hi = __builtin_shufflevector(a, b, 4, 5, 12, 13, 6, 7, 14, 15);
    } else {
      lo = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
      hi = __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    }
    Store(p, lo);
    Store(p + 8, hi);
  }
}

// A stage with half >= 4: each group's butterflies r = from .. to - 1 (both
// multiples of four) in r order, four at a time.
QVR_INLINE void Stage(float* data, uint32_t n, uint32_t half, const FftTables& tables, uint32_t from, uint32_t to) {
  const double* re = tables.RealTwice(half);
  const double* im = tables.ImaginaryTwice(half);
  for (uint32_t g = 0; g < n; g += 2 * half) {
    float* pa = data + 2 * g;
    float* pb = pa + 2 * half;
    for (uint32_t r = from; r < to; r += 4) {
      Float8 a;
      Float8 b;
      Double8 wr;
      Double8 wi;
      Load(a, pa + 2 * r);
      Load(b, pb + 2 * r);
      Load(wr, re + 2 * r);
      Load(wi, im + 2 * r);
      Butterflies(a, b, wr, wi);
      Store(pa + 2 * r, a);
      Store(pb + 2 * r, b);
    }
  }
}

// The butterflies of a stage touch disjoint points, so the order in which a
// stage takes them changes no value; the stages themselves run in order.
QVR_INLINE void AllStages(float* data, uint32_t n, const FftTables& tables) {
  ShortStage<1>(data, n, tables);
  ShortStage<2>(data, n, tables);
  for (uint32_t half = 4; half < n; half *= 2) Stage(data, n, half, tables, 0, half);
}

// The stages from `fromHalf` on, with only the butterflies that the points
// first .. first + count - 1 depend on. A stage's butterfly r of every group
// writes points r and r + half mod 2 half and reads nothing else, so the
// points the last stage needs at p depend, stage after stage back, on the
// butterflies r = p mod half: the bins' residues, all of them once count
// reaches half. A butterfly more (the ranges are rounded to four) changes
// only points nothing needed reads.
QVR_INLINE void StagesForBins(float* data, uint32_t n, uint32_t fromHalf, uint32_t first, uint32_t count,
                              const FftTables& tables) {
  if (count == 0) return;
  if (fromHalf <= 1) ShortStage<1>(data, n, tables);
  if (fromHalf <= 2) ShortStage<2>(data, n, tables);
  for (uint32_t half = std::max(fromHalf, 4u); half < n; half *= 2) {
    if (count >= half) {
      Stage(data, n, half, tables, 0, half);
      continue;
    }
    const uint32_t from = (first % half) & ~3u;
    const uint32_t to = first % half + count;  // past half, the residues wrap round to 0
    Stage(data, n, half, tables, from, std::min(half, (to + 3) & ~3u));
    // Each butterfly once: a second pass over one would transform it twice.
    if (to > half) Stage(data, n, half, tables, 0, std::min(from, (to - half + 3) & ~3u));
  }
}

void StagesPortable(float* data, uint32_t n, const FftTables& tables) { AllStages(data, n, tables); }
void StagesForBinsPortable(float* data, uint32_t n, uint32_t fromHalf, uint32_t first, uint32_t count,
                           const FftTables& tables) {
  StagesForBins(data, n, fromHalf, first, count, tables);
}
#ifdef QVR_RX_X86
[[gnu::target("avx2")]] void StagesAvx2(float* data, uint32_t n, const FftTables& tables) {
  AllStages(data, n, tables);
}
[[gnu::target("avx2")]] void StagesForBinsAvx2(float* data, uint32_t n, uint32_t fromHalf, uint32_t first,
                                               uint32_t count, const FftTables& tables) {
  StagesForBins(data, n, fromHalf, first, count, tables);
}
#endif

using StagesFunction = void (*)(float*, uint32_t, const FftTables&);

StagesFunction StagesFor(FftInstructionSet set) {
  switch (set) {
#ifdef QVR_RX_X86
    case FftInstructionSet::Avx2: return StagesAvx2;
#endif
    default: return StagesPortable;
  }
}

using StagesForBinsFunction = void (*)(float*, uint32_t, uint32_t, uint32_t, uint32_t, const FftTables&);

StagesForBinsFunction StagesForBinsFor(FftInstructionSet set) {
  switch (set) {
#ifdef QVR_RX_X86
    case FftInstructionSet::Avx2: return StagesForBinsAvx2;
#endif
    default: return StagesForBinsPortable;
  }
}

bool HasAvx2() {
#ifdef QVR_RX_X86
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

StagesFunction WidestStages() {
  static const StagesFunction widest = StagesFor(HasAvx2() ? FftInstructionSet::Avx2 : FftInstructionSet::Portable);
  return widest;
}

void ReorderBitReversed(float* data, std::span<const FftTables::Swap> swaps) {
  for (const FftTables::Swap s : swaps) {
    // A point is two floats; moving them as raw bytes keeps every bit.
    uint64_t pi;
    uint64_t pj;
    std::memcpy(&pi, data + 2 * s.i, sizeof pi);
    std::memcpy(&pj, data + 2 * s.j, sizeof pj);
    std::memcpy(data + 2 * s.i, &pj, sizeof pj);
    std::memcpy(data + 2 * s.j, &pi, sizeof pi);
  }
}

// The stages here take eight points at a time; other lengths go the plain way.
bool TableLength(uint32_t n) { return n >= 8 && n <= kFftTableMaxSize && (n & (n - 1)) == 0; }

void RunOn(StagesFunction stages, float* data, uint32_t n) {
  if (!TableLength(n)) {
    FftInPlaceReference(data, n);
    return;
  }
  const FftTables& tables = FftTables::Get();
  ReorderBitReversed(data, tables.BitReversalSwaps(n));
  stages(data, n, tables);
}

}  // namespace

std::vector<FftInstructionSet> SupportedFftInstructionSets() {
  std::vector<FftInstructionSet> sets = {FftInstructionSet::Portable};
  if (HasAvx2()) sets.push_back(FftInstructionSet::Avx2);
  return sets;
}

void FftInPlaceWith(FftInstructionSet set, float* data, uint32_t n) { RunOn(StagesFor(set), data, n); }

void FftInPlace(float* data, uint32_t n) { RunOn(WidestStages(), data, n); }

void FftStagesForBinsWith(FftInstructionSet set, float* data, uint32_t n, uint32_t fromHalf, uint32_t first,
                          uint32_t count) {
  StagesForBinsFor(set)(data, n, fromHalf, first, count, FftTables::Get());
}

void FftStagesForBins(float* data, uint32_t n, uint32_t fromHalf, uint32_t first, uint32_t count) {
  static const StagesForBinsFunction widest =
      StagesForBinsFor(HasAvx2() ? FftInstructionSet::Avx2 : FftInstructionSet::Portable);
  widest(data, n, fromHalf, first, count, FftTables::Get());
}

}  // namespace qvr
