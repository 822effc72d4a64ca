// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/fine_frequency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "rx/pixel_detector.h"

namespace qvr {
namespace {

constexpr double kFs = 11025.0;
constexpr uint32_t kPixel = 2048;  // 3 char/min
constexpr size_t kFrame = kPixel / 2;
constexpr double kBinHz = kFs / (2.0 * kPixel);
constexpr double kNoiseSigma = 3000.0;

// A tone starting at `hz` and drifting at `drift` Hz/s, keyed in strokes of
// three pixels with three blank pixels after each; every stroke starts at a
// new phase, as the sender's tone counter stops over blank pixels. Plus
// Gaussian noise of kNoiseSigma.
std::vector<int16_t> KeyedTone(double hz, double drift, double amplitude, size_t frames, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, kNoiseSigma);
  std::uniform_real_distribution<double> startPhase(0.0, 2.0 * std::numbers::pi);
  std::vector<int16_t> samples(frames * kFrame);
  double phase = 0.0;
  for (size_t n = 0; n < samples.size(); ++n) {
    const size_t pixel = n / kPixel;
    const bool on = pixel % 6 < 3;
    if (on && pixel % 6 == 0 && n % kPixel == 0) phase = startPhase(random);
    const double t = static_cast<double>(n) / kFs;
    const double v = (on ? amplitude * std::sin(phase) : 0.0) + noise(random);
    phase += 2.0 * std::numbers::pi * (hz + drift * t) / kFs;
    samples[n] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return samples;
}

// Runs the refinement as the tracking receiver does: the coarse track is the
// true frequency plus `coarseError`, following the true drift.
struct Refined {
  std::vector<double> refined;  // per frame
  std::vector<double> truth;    // the tone's frequency at the frame's last sample
  std::vector<double> coarse;
};

Refined Refine(const std::vector<int16_t>& samples, double hz, double drift, double coarseError) {
  PixelDetector detector;
  detector.Reset(kPixel);
  FineFrequency fine;
  const double frameSeconds = kFrame / kFs;
  fine.Reset(2.0 * frameSeconds, 120.0, 0.75 * kBinHz);
  // A one-pixel window's noise energy in the detector's units (sample/32768).
  const double pixelNoise = kPixel * std::pow(kNoiseSigma / 32768.0, 2);
  Refined run;
  for (size_t f = 0; (f + 1) * kFrame <= samples.size(); ++f) {
    detector.AddFrame(std::span<const int16_t>(samples).subspan(f * kFrame, kFrame));
    const double now = hz + drift * static_cast<double>((f + 1) * kFrame - 1) / kFs;
    const double coarse = now + coarseError;
    const double refined = fine.Refine(coarse, drift, frameSeconds);
    // Dot takes the noise's median energy: the mean times ln 2.
    detector.Measure(refined, drift);
    fine.Add(detector.NewestPixelPair() / pixelNoise);
    run.refined.push_back(refined);
    run.truth.push_back(now);
    run.coarse.push_back(coarse);
  }
  return run;
}

TEST(FineFrequencyTest, PullsAnOffTrackOntoTheKeyedTone) {
  struct Case {
    double hz;
    double drift;
    double coarseError;  // Hz, within the 0.75 bins the refinement may move
  };
  for (const Case c :
       {Case{1000.0, 0.0, 1.2}, Case{1000.0, 0.0, -0.9}, Case{807.3, 3.0, 1.0}, Case{1203.1, -5.0, -1.4}}) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.drift << " Hz/s, " << c.coarseError << " Hz off");
    const Refined run = Refine(KeyedTone(c.hz, c.drift, 1200.0, 600, 7), c.hz, c.drift, c.coarseError);
    // After two memories, within a tenth of a hertz: the two-pixel window
    // then loses under 0.03 dB.
    double worst = 0.0;
    for (size_t f = 240; f < run.refined.size(); ++f) worst = std::max(worst, std::abs(run.refined[f] - run.truth[f]));
    EXPECT_LT(worst, 0.1);
  }
}

TEST(FineFrequencyTest, NoiseAloneBarelyMovesTheTrackAndAJumpStartsAfresh) {
  const Refined noise = Refine(KeyedTone(1000.0, 0.0, 0.0, 600, 3), 1000.0, 0.0, 0.0);
  double moved = 0.0;
  for (size_t f = 120; f < noise.refined.size(); ++f) moved += std::abs(noise.refined[f] - noise.coarse[f]);
  EXPECT_LT(moved / static_cast<double>(noise.refined.size() - 120), 0.25 * kBinHz);

  // Locked on a tone, then the coarse track jumps 40 Hz away: the refinement
  // does not drag the old tone's error along.
  PixelDetector detector;
  detector.Reset(kPixel);
  FineFrequency fine;
  const double frameSeconds = kFrame / kFs;
  fine.Reset(2.0 * frameSeconds, 120.0, 0.75 * kBinHz);
  const auto tone = KeyedTone(1000.0, 0.0, 1200.0, 300, 5);
  const double pixelNoise = kPixel * std::pow(kNoiseSigma / 32768.0, 2);
  for (size_t f = 0; f < 300; ++f) {
    detector.AddFrame(std::span<const int16_t>(tone).subspan(f * kFrame, kFrame));
    detector.Measure(fine.Refine(1001.0, 0.0, frameSeconds), 0.0);
    fine.Add(detector.NewestPixelPair() / pixelNoise);
  }
  EXPECT_NEAR(fine.Refine(1001.0, 0.0, frameSeconds), 1000.0, 0.1);
  EXPECT_EQ(fine.Refine(1041.0, 0.0, frameSeconds), 1041.0);
}

}  // namespace
}  // namespace qvr
