// SPDX-License-Identifier: GPL-3.0-or-later
// BuildCwId runs on the window thread at every retune, including every click
// on the waterfall, so a full-length callsign must build quickly.
#include <benchmark/benchmark.h>

#include "common/display_tables.h"
#include "tx/cw_id.h"

namespace {

void BM_BuildCwIdTwelveCharacters(benchmark::State& state) {
  const qvr::RampTableType ramp = qvr::BuildRampTable();
  qvr::CwId id;
  float frequency = 1000.0f;
  for (auto _ : state) {
    id.BuildCwId("PA3XYZ/P0123", frequency, ramp);
    benchmark::DoNotOptimize(id.BlockSamples().data());
    frequency = frequency == 1000.0f ? 1500.0f : 1000.0f;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(id.SamplesWritten()));
}
BENCHMARK(BM_BuildCwIdTwelveCharacters)->Unit(benchmark::kMillisecond);

}  // namespace
