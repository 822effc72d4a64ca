// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/spectrum_analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "rx/fft.h"

namespace qvr {
namespace {

// Straightforward transform with the positive exponent, in double.
std::vector<std::complex<double>> NaiveDft(const std::vector<float>& data, uint32_t n) {
  std::vector<std::complex<double>> out(n);
  for (uint32_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (uint32_t t = 0; t < n; ++t) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>((static_cast<uint64_t>(t) * k) % n) / n;
      sum += std::complex<double>(data[2 * t], data[2 * t + 1]) * std::polar(1.0, angle);
    }
    out[k] = sum;
  }
  return out;
}

TEST(FftInPlace, MatchesNaiveTransform) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (uint32_t n : {1024u, 2048u, 4096u}) {
    SCOPED_TRACE(n);
    std::vector<float> data(2 * n);
    for (float& v : data) v = dist(rng);
    const auto expected = NaiveDft(data, n);
    FftInPlace(data.data(), n);
    double worst = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
      worst = std::max(worst, std::abs(std::complex<double>(data[2 * k], data[2 * k + 1]) - expected[k]));
    }
    // Bins are about sqrt(2n/3) in size; a wrong twiddle, sign or ordering
    // errs by that much, single-precision rounding by about 1e-4.
    EXPECT_LT(worst, 2e-3) << "typical bin size " << std::sqrt(2.0 * n / 3.0);
  }
}

// n/2 samples of a tone of `hz` at 11025 Hz starting at sample `start`.
std::vector<int16_t> Tone(double hz, double amplitude, size_t start, size_t count) {
  std::vector<int16_t> raw(count);
  for (size_t i = 0; i < count; ++i) {
    raw[i] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * (start + i) / 11025.0)));
  }
  return raw;
}

// Runs `frames` frames of a continuous tone; returns the raw samples used.
size_t RunTone(SpectrumAnalyser& a, Speed speed, double hz, int frames, size_t start = 0) {
  const uint32_t n = TraitsOf(speed).fftSize;
  for (int f = 0; f < frames; ++f) {
    const auto raw = Tone(hz, 8000.0, start, n / 4);
    EXPECT_EQ(a.AnalyseFrame(speed, raw), FrameOutcome::Spectrum);
    start += n / 4;
  }
  return start;
}

int PeakColumn(const SpectrumAnalyser& a, Speed speed) {
  const SpeedTraits& traits = TraitsOf(speed);
  const auto m = a.BinMagnitude();
  return static_cast<int>(std::max_element(m.begin() + traits.firstColumn, m.begin() + traits.lastColumn + 1) -
                          m.begin());
}

TEST(SpectrumAnalyser, DecimatesPairsTowardZero) {
  struct Case {
    int16_t a, b;
    int32_t expected;
  };
  for (const Case& c :
       {Case{-3, 0, -1}, Case{3, 0, 1}, Case{-32768, -32768, -32768}, Case{32767, 32767, 32767}, Case{-1, 0, 0}}) {
    EXPECT_EQ(DecimatePair(c.a, c.b), c.expected) << c.a << "," << c.b;
  }
}

TEST(SpectrumAnalyser, SlidesAndAppendsDecimatedSamples) {
  SpectrumAnalyser a;
  a.RebuildWindowTable(Speed::Cpm12);
  std::vector<int16_t> raw(256);
  for (int i = 0; i < 256; ++i) raw[i] = static_cast<int16_t>(i);
  a.AnalyseFrame(Speed::Cpm12, raw);
  for (int i = 0; i < 256; ++i) raw[i] = static_cast<int16_t>(-1000 - i);
  a.AnalyseFrame(Speed::Cpm12, raw);
  const auto w = a.AnalysisWindow();
  for (int k = 0; k < 1024 - 256; ++k) ASSERT_EQ(w[k], 0) << k;
  for (int k = 0; k < 128; ++k) {
    EXPECT_EQ(w[1024 - 256 + k], 2 * k) << k;          // (2k + 2k+1) / 2
    EXPECT_EQ(w[1024 - 128 + k], -1000 - 2 * k) << k;  // (-1000-2k + -1001-2k) / 2
  }
}

TEST(SpectrumAnalyser, OverloadLevelIsExclusiveAndCoversTheWholeWindow) {
  struct Case {
    int16_t level;
    bool overloads;
  };
  for (const Case& c : {Case{32500, false}, Case{-32500, false}, Case{32501, true}, Case{-32501, true}}) {
    SCOPED_TRACE(c.level);
    SpectrumAnalyser a;
    a.RebuildWindowTable(Speed::Cpm12);
    std::vector<int16_t> raw(256, 0);
    raw[0] = raw[1] = c.level;  // one decimated sample at the level
    const FrameOutcome expected = c.overloads ? FrameOutcome::Overload : FrameOutcome::Spectrum;
    EXPECT_EQ(a.AnalyseFrame(Speed::Cpm12, raw), expected);
    // The sample stays in the window for eight frames in all.
    std::fill(raw.begin(), raw.end(), int16_t{0});
    for (int f = 2; f <= 8; ++f) EXPECT_EQ(a.AnalyseFrame(Speed::Cpm12, raw), expected) << "frame " << f;
    EXPECT_EQ(a.AnalyseFrame(Speed::Cpm12, raw), FrameOutcome::Spectrum);
  }
}

TEST(SpectrumAnalyser, OverloadedFrameKeepsLastGoodMagnitudes) {
  SpectrumAnalyser a;
  a.RebuildWindowTable(Speed::Cpm3);
  RunTone(a, Speed::Cpm3, 1000.0, 8);
  const std::vector<float> good(a.BinMagnitude().begin(), a.BinMagnitude().end());
  std::vector<int16_t> loud(1024, 32767);
  EXPECT_EQ(a.AnalyseFrame(Speed::Cpm3, loud), FrameOutcome::Overload);
  EXPECT_TRUE(std::equal(good.begin(), good.end(), a.BinMagnitude().begin()));
}

TEST(SpectrumAnalyser, ToneOf1000HzPeaksAtItsColumn) {
  // 1000 Hz is bin 743.04 at 1.3458 Hz a bin (column 743 - 519 = 224) and bin
  // 185.76 at 5.3833 Hz a bin (column 186 + 1 = 187). At 2.6917 Hz a bin,
  // 1076.66 Hz is bin 400, column 400 - 259 = 141.
  struct Case {
    Speed speed;
    double hz;
    int column;
  };
  for (const Case& c :
       {Case{Speed::Cpm3, 1000.0, 224}, Case{Speed::Cpm6, 1076.66, 141}, Case{Speed::Cpm12, 1000.0, 187}}) {
    SCOPED_TRACE(IndexOf(c.speed));
    SpectrumAnalyser a;
    a.RebuildWindowTable(c.speed);
    RunTone(a, c.speed, c.hz, 8);
    EXPECT_EQ(PeakColumn(a, c.speed), c.column);
  }
}

TEST(SpectrumAnalyser, SilenceGivesZeroAtEveryComputedColumn) {
  SpectrumAnalyser a;
  a.RebuildWindowTable(Speed::Cpm3);
  RunTone(a, Speed::Cpm3, 1000.0, 8);
  ASSERT_GT(a.BinMagnitude()[224], 1.0f);
  std::vector<int16_t> silence(1024, 0);
  for (int f = 0; f < 8; ++f) a.AnalyseFrame(Speed::Cpm3, silence);
  for (float m : a.BinMagnitude()) ASSERT_EQ(m, 0.0f);
}

TEST(SpectrumAnalyser, SpeedChangeTo12KeepsTheColumnsItDoesNotCompute) {
  SpectrumAnalyser a;
  a.RebuildWindowTable(Speed::Cpm3);
  RunTone(a, Speed::Cpm3, 1400.0, 8);  // bin 1040, column 521: inside 513..599
  const std::vector<float> before(a.BinMagnitude().begin(), a.BinMagnitude().end());
  ASSERT_GT(before[521], 1.0f);
  a.RebuildWindowTable(Speed::Cpm12);
  RunTone(a, Speed::Cpm12, 1000.0, 16);
  const auto after = a.BinMagnitude();
  EXPECT_EQ(after[0], before[0]);
  for (int x = 513; x < 600; ++x) ASSERT_EQ(after[x], before[x]) << x;
  EXPECT_EQ(PeakColumn(a, Speed::Cpm12), 187);
}

TEST(SpectrumAnalyser, WindowTableIsPeriodicHannScaledAndKeepsUnusedEntries) {
  SpectrumAnalyser a;
  a.RebuildWindowTable(Speed::Cpm3);
  const auto w = a.WindowTable();
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[2048], 1.0f / 32768.0f);
  // Periodic (divisor n, not n - 1): the last weight mirrors the second one
  // instead of falling to 0. Only as near as the 6.2831852 turn allows.
  EXPECT_NEAR(w[4095], w[1], 1e-3 * w[1]);
  const float left = w[3000];
  a.RebuildWindowTable(Speed::Cpm12);
  EXPECT_FLOAT_EQ(w[512], 1.0f / 32768.0f);
  EXPECT_EQ(w[3000], left);
}

TEST(SpectrumAnalyser, MagnitudesHaveThePlainStepsBits) {
  // The window weighed sample by sample, the whole reference transform and
  // a square root per column, against the analyser's shortcuts, at every
  // speed, on noise near full scale, silence and small values.
  std::mt19937 rng(19);
  std::uniform_int_distribution<int> loud(-64000, 64000);
  std::uniform_int_distribution<int> quiet(-3, 3);
  for (const Speed speed : {Speed::Cpm3, Speed::Cpm6, Speed::Cpm12}) {
    SCOPED_TRACE(TraitsOf(speed).charactersPerMinute);
    const SpeedTraits& traits = TraitsOf(speed);
    const uint32_t n = traits.fftSize;
    SpectrumAnalyser a;
    a.RebuildWindowTable(speed);
    for (int frame = 0; frame < 24; ++frame) {
      std::vector<int16_t> raw(n / 4);
      for (int16_t& v : raw) {
        v = static_cast<int16_t>(frame % 3 == 0 ? 0 : frame % 3 == 1 ? quiet(rng) : loud(rng) / 2);
      }
      if (a.AnalyseFrame(speed, raw) != FrameOutcome::Spectrum) continue;
      std::vector<float> data(2 * static_cast<size_t>(n), 0.0f);
      for (uint32_t k = 0; k < n; ++k) {
        data[2 * k] = static_cast<float>(static_cast<double>(a.AnalysisWindow()[k]) * a.WindowTable()[k]);
      }
      FftInPlaceReference(data.data(), n);
      for (int x = traits.firstColumn; x <= traits.lastColumn; ++x) {
        const auto bin = static_cast<size_t>(x + traits.binOffset);
        const double re = data[2 * bin];
        const double im = data[2 * bin + 1];
        const auto plain = static_cast<float>(std::sqrt(re * re + im * im));
        ASSERT_EQ(std::memcmp(&plain, &a.BinMagnitude()[static_cast<size_t>(x)], sizeof plain), 0)
            << "frame " << frame << ", column " << x;
      }
    }
  }
}

}  // namespace
}  // namespace qvr
