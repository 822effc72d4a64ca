// SPDX-License-Identifier: GPL-3.0-or-later
// One stacking of the repeats of a text, as the station runs it on the
// window's thread after a line read: half an hour of glyph scores at 12
// characters per minute (the most it keeps), a beacon every minute in
// noise, kept by the tracking receiver. Args: the period given, seconds (0:
// found from the repeats), and the seconds kept of the half hour (eight
// periods of a minute: 480).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/display_geometry.h"
#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/memory/pixel_surface.h"
#include "rx/receiver.h"
#include "rx/text_stacker.h"
#include "tx/hell_modulator.h"

namespace qvr {
namespace {

constexpr double kKeptSeconds = 30.0 * 60.0;

std::vector<GlyphScores> HalfAnHourOfScores() {
  const Speed speed = Speed::Cpm12;
  const Tuning tuning = Tuning::For(speed, 1000.0f);
  const RampTableType ramp = BuildRampTable();
  const ModulatorSettings settings{speed, tuning, &ramp};
  std::vector<int16_t> minute;
  TxRing ring;
  std::vector<int16_t> piece(TxRing::kCapacity);
  for (const char32_t c : U"CQ DE PA0XYZ K") {
    if (c == U'\0') break;
    ModulateChar(static_cast<uint8_t>(c), settings, ring);
    minute.insert(minute.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(ring.Take(piece)));
  }
  minute.resize(60 * kSampleRate, 0);

  PixelSurface plot(kPlotWidth, kPlotHeight);
  Receiver receiver(ReceiveSettings{speed, tuning, PlotGainFor(20), 0.0f, ReceiverKind::Tracking},
                    ComputeScrollRects(kWaterfallWidth, kWaterfallHeight, kPlotWidth, kPlotHeight), nullptr, plot);
  receiver.SetCharacterListener([](const ReadCharacter&) {});
  receiver.KeepGlyphScores(kKeptSeconds);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 2500.0);
  std::vector<int16_t> slot(kSlotSamples);
  const auto slots = static_cast<size_t>(kKeptSeconds * kSampleRate / kSlotSamples) + 1;
  for (size_t n = 0; n < slots; ++n) {
    for (size_t i = 0; i < kSlotSamples; ++i) {
      const double x = minute[(n * kSlotSamples + i) % minute.size()] + noise(random);
      slot[i] = static_cast<int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
    }
    receiver.ReceiveSlot(std::span<const int16_t, kSlotSamples>(slot.data(), kSlotSamples));
  }
  return receiver.KeptGlyphScores();
}

// The last `seconds` of the scores.
std::vector<GlyphScores> Last(std::vector<GlyphScores> kept, double seconds) {
  GlyphScores& s = kept.back();
  const auto blocks = static_cast<int64_t>(seconds * kSampleRate / s.blockSamples);
  const int64_t drop = std::max<int64_t>(s.Blocks() - blocks, 0);
  s.scores.erase(s.scores.begin(),
                 s.scores.begin() + static_cast<std::ptrdiff_t>(drop * static_cast<int64_t>(s.glyphCount)));
  s.originSample += static_cast<uint64_t>(drop) * s.blockSamples;
  return kept;
}

void BM_StackHalfAnHour(benchmark::State& state) {
  static const std::vector<GlyphScores> halfAnHour = HalfAnHourOfScores();
  const std::vector<GlyphScores> kept = Last(halfAnHour, static_cast<double>(state.range(1)));
  StackOptions options;
  options.periodSeconds = static_cast<double>(state.range(0));
  StackedText stacked;
  for (auto _ : state) {
    stacked = StackRepeats(kept, options);
    benchmark::DoNotOptimize(stacked);
  }
  std::string text;
  for (const ReadCharacter& c : stacked.characters) text += c.character < 0x80 ? static_cast<char>(c.character) : '?';
  state.SetLabel(text);
  double seconds = 0.0, bytes = 0.0;
  for (const GlyphScores& s : kept) {
    seconds += static_cast<double>(s.Blocks()) * s.blockSamples / kSampleRate;
    bytes += static_cast<double>(s.scores.size() * sizeof(float));
  }
  state.counters["keptSeconds"] = seconds;
  state.counters["keptMB"] = bytes / 1e6;
  state.counters["added"] = static_cast<double>(stacked.added);
}
BENCHMARK(BM_StackHalfAnHour)
    ->Args({60, 480})
    ->Args({60, 1800})
    ->Args({600, 1800})
    ->Args({0, 1800})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr
