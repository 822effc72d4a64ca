// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/pixel_detector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace qvr {
namespace {

// A 1000 Hz tone keyed in strokes of two pixels with four blank pixels after
// each, starting `quarters` quarter pixels after the first frame; 12 char/min.
TEST(PixelDetectorTest, FindsTheSendersGridAndMeasuresStrokesOnIt) {
  constexpr uint32_t kPixel = 512;
  constexpr double kAmplitude = 10000.0;
  // A whole two-pixel window of the tone, as an amplitude over a noise median
  // of 1: |sum of A sin(wt) e^-iwt| over 2P samples is A P, halved in energy
  // for the two pixels of noise.
  const double full = kAmplitude / 32768.0 * kPixel / std::numbers::sqrt2;
  // The stroke's pixels, the blank after it (half of its window holds the
  // stroke), the blanks away from it, and the blank before the next stroke.
  const std::array<double, 6> expected = {1.0, 1.0, 0.5, 0.0, 0.0, 0.5};
  for (int quarters = 0; quarters < 4; ++quarters) {
    SCOPED_TRACE(quarters);
    const size_t lead = static_cast<size_t>(quarters) * kPixel / 4;
    std::vector<int16_t> samples(lead + 240 * kPixel, 0);
    for (size_t n = lead; n < samples.size(); ++n) {
      if (((n - lead) / kPixel) % 6 < 2) {
        samples[n] =
            static_cast<int16_t>(std::lround(kAmplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 11025.0)));
      }
    }
    PixelDetector detector;
    detector.Reset(kPixel);
    int checked = 0;
    for (size_t f = 0; (f + 1) * kPixel / 2 <= samples.size(); ++f) {
      detector.AddFrame(std::span<const int16_t>(samples).subspan(f * kPixel / 2, kPixel / 2));
      const float dot = detector.Dot(1000.0, 0.0, 1.0f);
      if (f < 120) continue;  // the grid is being learnt
      // The dot shows the frame kDelayFrames back, by the pixel that holds
      // its second quarter.
      const int64_t quarter = 2 * (static_cast<int64_t>(f) - PixelDetector::kDelayFrames) + 1 - quarters;
      const size_t pixel = static_cast<size_t>(quarter / 4);
      EXPECT_NEAR(dot, expected[pixel % 6] * full, 0.01 * full) << "frame " << f;
      ++checked;
    }
    EXPECT_EQ(detector.GridPhase(), quarters);
    EXPECT_GT(checked, 300);
  }
}

}  // namespace
}  // namespace qvr
