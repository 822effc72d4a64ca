// SPDX-License-Identifier: GPL-3.0-or-later
// The transform alone at each analysis length. A receive tick runs 4, 8 or 16
// of them per 371.5 ms slot, so this is the floor under the tick's cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "rx/fft.h"

namespace {

void BM_FftInPlace(benchmark::State& state) {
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
    qvr::FftInPlace(data.data(), n);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FftInPlace)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
