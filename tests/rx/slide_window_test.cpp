// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "rx/spectrum_analyser.h"

namespace qvr {
namespace {

// A fresh analyser given the seven frames before frame 12 by SlideWindow
// stands where one that analysed all twelve stands: the same window, and from
// then on the same outcomes, and the same magnitudes for every clean frame.
// (What an overloaded frame keeps from earlier frames is the caller's to carry.)
TEST(SpectrumAnalyserSlideWindow, CatchesUpWithAnAnalyserThatRanAllAlong) {
  struct Case {
    int mode;
    uint32_t n;
  };
  for (const Case c : {Case{0, 4096}, Case{1, 2048}, Case{2, 1024}}) {
    SCOPED_TRACE(c.mode);
    const size_t raw = c.n / 4;
    std::mt19937 rng(c.mode);
    std::uniform_int_distribution<int> noise(-20000, 20000);
    std::vector<int16_t> samples(20 * raw);
    for (int16_t& s : samples) s = static_cast<int16_t>(noise(rng));
    samples[6 * raw + 8] = samples[6 * raw + 9] = 32767;  // one decimated sample: overloads frames 6..13
    auto frame = [&](size_t f) { return std::span<const int16_t>(samples.data() + f * raw, raw); };

    SpectrumAnalyser all;
    SpectrumAnalyser late;
    all.RebuildWindowTable(SpeedFromIndex(c.mode));
    late.RebuildWindowTable(SpeedFromIndex(c.mode));
    for (size_t f = 0; f < 12; ++f) all.AnalyseFrame(SpeedFromIndex(c.mode), frame(f));
    for (size_t f = 12 - 7; f < 12; ++f) late.SlideWindow(SpeedFromIndex(c.mode), frame(f));
    for (size_t f = 12; f < 20; ++f) {
      SCOPED_TRACE(f);
      const FrameOutcome outcome = all.AnalyseFrame(SpeedFromIndex(c.mode), frame(f));
      EXPECT_EQ(outcome, f <= 13 ? FrameOutcome::Overload : FrameOutcome::Spectrum);
      ASSERT_EQ(late.AnalyseFrame(SpeedFromIndex(c.mode), frame(f)), outcome);
      EXPECT_EQ(std::memcmp(late.AnalysisWindow().data(), all.AnalysisWindow().data(), c.n * sizeof(int32_t)), 0);
      if (outcome == FrameOutcome::Spectrum) {
        EXPECT_EQ(std::memcmp(late.BinMagnitude().data(), all.BinMagnitude().data(), sizeof(float) * kWaterfallColumns),
                  0);
      }
    }
  }
}

}  // namespace
}  // namespace qvr
