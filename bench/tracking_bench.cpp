// SPDX-License-Identifier: GPL-3.0-or-later
// One slot of the tracking receiver (4096 samples: pixel spectra, track,
// contrast and plot dots on an in-memory picture) at each speed, at the
// default and at the widest capture range. The budget is 1/100 of the slot's
// 371.5 ms; "xRealTime" is how many times faster than the audio arrives the
// slot runs.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "rx/tracking_receiver.h"

namespace qvr {
namespace {

// The receiver's slot at the speed state.range(0), looking +-captureHz around the tuning.
void TrackingSlot(benchmark::State& state, float captureHz) {
  const int mode = static_cast<int>(state.range(0));
  // A drifting tone in noise, so the track and the contrast do real work.
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0.0, 2000.0);
  std::vector<std::array<int16_t, 4096>> slots(64);
  double phase = 0.0;
  size_t n = 0;
  for (auto& slot : slots) {
    for (auto& s : slot) {
      const double hz = 1000.0 + 3.0 * (static_cast<double>(n++) / 11025.0);
      phase += 2.0 * std::numbers::pi * hz / 11025.0;
      s = static_cast<int16_t>(std::lround(1000.0 * std::sin(phase) + noise(random)));
    }
  }
  TrackingReceiver receiver;
  receiver.SetCaptureHalfRange(captureHz);
  receiver.Reset(SpeedFromIndex(mode), 1000.0f);
  std::array<int, kMaxFramesPerSlot> levels{};
  size_t i = 0;
  for (auto _ : state) {
    receiver.FeedSlot(slots[i++ % slots.size()], 4.0f, 0.0f, levels);
    benchmark::DoNotOptimize(levels);
  }
  state.counters["xRealTime"] =
      benchmark::Counter(4096.0 / 11025.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_TrackingSlot(benchmark::State& state) { TrackingSlot(state, kDefaultCaptureHalfRangeHz); }
BENCHMARK(BM_TrackingSlot)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The widest capture range the Receiver menu offers.
void BM_TrackingSlotWideCapture(benchmark::State& state) { TrackingSlot(state, kMaxCaptureHalfRangeHz); }
BENCHMARK(BM_TrackingSlotWideCapture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvr
