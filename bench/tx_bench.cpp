// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of queuing the widest glyph, which must stay far below the playing
// time of one output buffer (4096 samples, 0.37 s).
#include <benchmark/benchmark.h>

#include "common/constants.h"
#include "common/display_tables.h"
#include "common/tuning.h"
#include "tx/hell_modulator.h"
#include "tx/tx_ring.h"

namespace {

void BM_ModulateWidestGlyph(benchmark::State& state) {
  const qvr::Speed speed = qvr::SpeedFromIndex(static_cast<int>(state.range(0)));
  const qvr::RampTableType ramp = qvr::BuildRampTable();
  const qvr::ModulatorSettings settings{speed, qvr::Tuning::For(speed, qvr::kDefaultTuneFrequency), &ramp};
  qvr::TxRing ring;
  for (auto _ : state) {
    ring.Clear();
    benchmark::DoNotOptimize(qvr::ModulateChar('M', settings, ring));
    benchmark::ClobberMemory();
  }
  state.counters["samples"] = ring.TxWriteCount();
  state.SetItemsProcessed(state.iterations() * ring.TxWriteCount());
}
BENCHMARK(BM_ModulateWidestGlyph)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
