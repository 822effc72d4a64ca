// SPDX-License-Identifier: GPL-3.0-or-later
// The transform alone at each analysis length. A receive tick runs 4, 8 or 16
// of them per 371.5 ms slot, so this is the floor under the tick's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "rx/fft.h"
#include "rx/fft_instruction_sets.h"

namespace {

template <void (*Transform)(float*, uint32_t)>
void TransformFrames(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  // A windowed tone with a little noise-like detail, as the analysis feeds it.
  std::vector<float> input(2 * static_cast<size_t>(n));
  for (uint32_t t = 0; t < n; ++t) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / n);
    input[2 * t] = static_cast<float>(hann * (6000.0 * std::sin(0.57 * t) + 37.0 * std::cos(2.3 * t * t)));
    input[2 * t + 1] = 0.0f;
  }
  std::vector<float> data(input.size());
  for (auto _ : state) {
    // Refresh the input so every iteration transforms the same frame rather
    // than the previous result (which would grow without bound).
    state.PauseTiming();
    data = input;
    state.ResumeTiming();
    Transform(data.data(), n);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FftInPlace(benchmark::State& state) { TransformFrames<qvr::FftInPlace>(state); }
BENCHMARK(BM_FftInPlace)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The plain transform it replaces, for comparison in the same run.
void BM_FftInPlaceReference(benchmark::State& state) { TransformFrames<qvr::FftInPlaceReference>(state); }
BENCHMARK(BM_FftInPlaceReference)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Each instruction set the optimised transform can run on: 0 portable,
// 1 AVX2 (skipped where the processor lacks it).
template <qvr::FftInstructionSet kSet>
void Transform(float* data, uint32_t n) {
  qvr::FftInPlaceWith(kSet, data, n);
}
void BM_FftInPlaceWith(benchmark::State& state) {
  const auto set = static_cast<qvr::FftInstructionSet>(state.range(1));
  const auto supported = qvr::SupportedFftInstructionSets();
  if (std::find(supported.begin(), supported.end(), set) == supported.end()) {
    state.SkipWithError("not supported by this processor");
    return;
  }
  switch (set) {
    case qvr::FftInstructionSet::Avx2: return TransformFrames<Transform<qvr::FftInstructionSet::Avx2>>(state);
    default: return TransformFrames<Transform<qvr::FftInstructionSet::Portable>>(state);
  }
}
BENCHMARK(BM_FftInPlaceWith)->ArgsProduct({{1024, 4096}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
