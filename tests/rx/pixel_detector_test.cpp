// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/pixel_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qvr {
namespace {

constexpr uint32_t kPixel = 512;  // 12 char/min
constexpr double kAmplitude = 10000.0;
// A whole two-pixel window of the tone, as an amplitude over a noise median
// of 1: |sum of A sin(wt) e^-iwt| over 2P samples is A P, halved in energy
// for the two pixels of noise.
const double kFull = kAmplitude / 32768.0 * kPixel / std::numbers::sqrt2;

// A 1000 Hz tone keyed in strokes of two pixels with four blank pixels after
// each, starting `lead` samples in.
std::vector<int16_t> Strokes(size_t lead, size_t pixels) {
  std::vector<int16_t> samples(lead + pixels * kPixel, 0);
  for (size_t n = lead; n < samples.size(); ++n) {
    if (((n - lead) / kPixel) % 6 < 2) {
      samples[n] =
          static_cast<int16_t>(std::lround(kAmplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 11025.0)));
    }
  }
  return samples;
}

// The dot expected for the frame that ends at sample `frameEnd`: the stroke's
// share of the best of the two-pixel windows centred on the frame and a
// quarter pixel either side (the phase is kept within a stroke, so a window
// holding part of one measures that part's amplitude).
double ExpectedDot(size_t lead, double frameEnd) {
  const double centre = frameEnd - kPixel / 4.0;
  double best = 0.0;
  for (const double shift : {-0.25, 0.0, 0.25}) {
    const double from = centre + shift * kPixel - kPixel;
    const double to = from + 2.0 * kPixel;
    // The strokes near the window: [lead + 6kP, lead + 6kP + 2P).
    for (int k = -1; k <= 1; ++k) {
      const double base = lead + 6.0 * kPixel * std::floor((from - lead) / (6.0 * kPixel)) + 6.0 * kPixel * k;
      const double overlap = std::min(to, base + 2.0 * kPixel) - std::max(from, base);
      best = std::max(best, overlap / (2.0 * kPixel));
    }
  }
  return best * kFull;
}

TEST(PixelDetectorTest, MeasuresStrokesWhateverTheSendersTiming) {
  // The sender's pixels start at every quarter and at odd samples between.
  for (const size_t lead : {size_t{0}, size_t{kPixel / 4}, size_t{kPixel / 2}, size_t{3 * kPixel / 4}, size_t{77}}) {
    SCOPED_TRACE(lead);
    const std::vector<int16_t> samples = Strokes(lead, 120);
    PixelDetector detector;
    detector.Reset(kPixel);
    int strokes = 0;
    for (size_t f = 0; (f + 1) * kPixel / 2 <= samples.size(); ++f) {
      detector.AddFrame(std::span<const int16_t>(samples).subspan(f * kPixel / 2, kPixel / 2));
      const float dot = detector.LateDot(0, 1000.0, 0.0, 1.0f);
      if (f < 16) continue;  // the first windows reach back before the recording
      // The dot shows the frame kDelayFrames back.
      const double frameEnd = (static_cast<double>(f) + 1.0 - PixelDetector::kDelayFrames) * kPixel / 2.0;
      const double expected = ExpectedDot(lead, frameEnd);
      EXPECT_NEAR(dot, expected, 0.01 * kFull) << "frame " << f;
      if (expected > 0.9 * kFull) ++strokes;
    }
    // Each stroke's middle frames read (nearly) a whole window.
    EXPECT_GE(strokes, 18);
  }
}

TEST(PixelDetectorTest, LateDotIsTheDotOfAnEarlierFrame) {
  // A dot taken lagFrames late equals the dot that frame had when it was new.
  const std::vector<int16_t> samples = Strokes(123, 120);
  PixelDetector detector;
  detector.Reset(kPixel);
  // Before the first frame there is nothing to measure.
  EXPECT_EQ(detector.LateDot(PixelDetector::kMaxLagFrames, 1000.0, 0.0, 1.0f), 0.0f);
  detector.Measure(1000.0, 0.0);
  EXPECT_EQ(detector.NewestPixelPair(), std::complex<double>(0.0));
  std::vector<float> dots;
  for (size_t f = 0; (f + 1) * kPixel / 2 <= samples.size(); ++f) {
    detector.AddFrame(std::span<const int16_t>(samples).subspan(f * kPixel / 2, kPixel / 2));
    dots.push_back(detector.LateDot(0, 1000.0, 0.0, 1.0f));
    for (const int lag : {1, 17, PixelDetector::kMaxLagFrames}) {
      if (f < static_cast<size_t>(lag)) continue;
      EXPECT_FLOAT_EQ(detector.LateDot(lag, 1000.0, 0.0, 1.0f), dots[f - static_cast<size_t>(lag)])
          << "frame " << f << " lag " << lag;
    }
  }
}

}  // namespace
}  // namespace qvr
