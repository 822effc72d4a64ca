// SPDX-License-Identifier: GPL-3.0-or-later
// The text reader's work for one capture slot (4096 samples: 16 frames at 12
// characters per minute, 4 at 3), fed what the tracking receiver hands it:
// each frame's samples with the frequency, a keyed tone in noise. The budget
// is 0.2 % of one core while receiving, 743 us of the slot's 371.5 ms;
// "coreShare" is the share of one core the reader takes, in percent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "common/constants.h"
#include "common/speed.h"
#include "rx/text_reader.h"

namespace qvr {
namespace {

void BM_TextReaderSlot(benchmark::State& state) {
  const Speed speed = SpeedFromIndex(static_cast<int>(state.range(0)));
  const size_t frame = TraitsOf(speed).fftSize / 4;
  // A minute of a tone keyed on and off by pixels at random, in noise at
  // about the SNR the reader works at (sample / 32768, as the receiver gives).
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0.0, 0.063);
  std::bernoulli_distribution keyed(0.3);
  std::vector<float> samples(60 * kSampleRate);
  bool on = false;
  for (size_t n = 0; n < samples.size(); ++n) {
    if (n % (2 * frame) == 0) on = keyed(random);
    const double tone =
        on ? 0.01 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / kSampleRate) : 0.0;
    samples[n] = static_cast<float>(tone + noise(random));
  }
  // The noise median of a one-pixel window, in the units of the samples.
  const float noiseMedian = static_cast<float>(0.063 * 0.063 * 2.0 * static_cast<double>(frame) * 0.6931);
  TextReader reader;
  reader.Reset(speed);
  size_t characters = 0;
  reader.SetSink([&characters](const ReadCharacter&) { ++characters; });
  uint64_t at = 0;
  for (auto _ : state) {
    for (size_t f = 0; f < kSlotSamples / frame; ++f) {
      const size_t from = at % (samples.size() - frame) / frame * frame;
      reader.AddFrame(std::span<const float>(samples).subspan(from, frame), at, 1000.0, 0.0, noiseMedian);
      at += frame;
    }
  }
  benchmark::DoNotOptimize(characters);
  // Seconds of work over seconds of audio, in percent.
  state.counters["coreShare"] =
      benchmark::Counter(static_cast<double>(kSlotSamples) / kSampleRate / 100.0,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextReaderSlot)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvr
