// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/speed_tuning.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

// Checks the arithmetic linking waterfall columns, frequencies and tune bins for the speed indices
// 0, 1 and 2, along with the readout text, transmit phase step, plot gain and per-speed settings.
// Several tests feed ClickFrequency's result into TuneBinFor, so they pin the whole path from
// column to bin. The tests share no state. Many compare floats exactly, so even reordering a sum
// in the tested functions can fail them.
struct BinCase {
  float frequency;
  int32_t bins[3];  // TuneBin at 3, 6 and 12 characters per minute
};

// The bins fit truncation toward zero, then plus 1: 700 Hz at speed 0 lies just below column 0
// (700.195 Hz), so its offset truncates to 0 and gives bin 1.
TEST(TuneBin, KnownFrequenciesAtEverySpeed) {
  const BinCase cases[] = {
      {1000.0f, {223, 112, 186}},
      {1500.0f, {595, 298, 279}},
      {0.0f, {-519, -259, 1}},
      {269.165f, {-319, -159, 50}},
      {700.0f, {1, 1, 131}},
  };
  for (const BinCase& c : cases) {
    for (int speed = 0; speed < 3; ++speed) {
      EXPECT_EQ(TuneBinFor(speed, c.frequency), c.bins[speed]) << c.frequency << " Hz, speed " << speed;
    }
  }
}

struct ClickCase {
  int speed;
  int column;
  float frequency;  // what the click tunes to, compared loosely
  int32_t tuneBin;
};

TEST(TuningClick, SetsFrequencyAndBin) {
  const ClickCase cases[] = {
      {0, 300, 1103.943f, 301}, {1, 300, 1507.690f, 300}, {2, 186, 1001.294f, 186},
      {0, 599, 1506.344f, 600}, {2, 0, 0.0f, 1},          {2, 50, 269.165f, 50},
      {2, -10, -53.833f, -8},
  };
  for (const ClickCase& c : cases) {
    const float f = ClickFrequency(c.speed, c.column);
    EXPECT_NEAR(f, c.frequency, 0.0006) << "speed " << c.speed << " column " << c.column;
    EXPECT_EQ(TuneBinFor(c.speed, f), c.tuneBin) << "speed " << c.speed << " column " << c.column;
  }
}

TEST(TuningClick, IsExactInSinglePrecision) {
  EXPECT_EQ(ClickFrequency(0, 300), 1103.94287109375f);
  // Column 0 at 12 characters per minute, then back to 3: -520.27 truncates to -520.
  EXPECT_EQ(TuneBinFor(0, ClickFrequency(2, 0)), -519);
}

TEST(TuningClick, MarkerFallsRightOfTheClickAtThreeCharsPerMinute) {
  int rightOfClick = 0;
  for (int x = 0; x < 600; ++x) {
    const int32_t bin = TuneBinFor(0, ClickFrequency(0, x));
    ASSERT_TRUE(bin == x || bin == x + 1) << x;
    // The comparison adds 1 or 0. In the 8 columns not counted, the quotient falls just short of x
    // and truncates to x - 1.
    rightOfClick += bin == x + 1;
  }
  EXPECT_EQ(rightOfClick, 592);
  for (int x = 0; x < 512; ++x) EXPECT_EQ(TuneBinFor(2, ClickFrequency(2, x)), x == 0 ? 1 : x) << x;
}

TEST(Readout, FormatsEightCharactersWithThreeDecimals) {
  EXPECT_EQ(FormatReadout(ReadoutFrequency(0, 0)), " 700.195");
  EXPECT_EQ(FormatReadout(ReadoutFrequency(0, 300)), "1103.943");
  EXPECT_EQ(FormatReadout(ReadoutFrequency(2, -10)), " -53.833");
  EXPECT_EQ(FormatReadout(ReadoutFrequency(2, 511)), "2750.866");
  // The readout at 6 characters per minute uses its own, shorter constant.
  EXPECT_EQ(ReadoutFrequency(1, 600), static_cast<float>(700.1953 + 2.69165 * 600));
}

TEST(Tuning, PhaseStepAndGain) {
  EXPECT_FLOAT_EQ(TxPhaseStepFor(1000.0f), 0.5699034f);
  // The gain fits setting squared over 100: 20 x 20 / 100 = 4.
  EXPECT_EQ(PlotGainFor(20), 4.0f);
  EXPECT_EQ(PlotGainFor(1), 0.0099999998f);
  EXPECT_EQ(PlotGainFor(100), 100.0f);
}

TEST(SpeedSettings, PerSpeedTable) {
  EXPECT_EQ(SettingsForSpeed(0).fftSize, 4096u);
  EXPECT_EQ(SettingsForSpeed(1).fftSize, 2048u);
  EXPECT_EQ(SettingsForSpeed(2).fftSize, 1024u);
  EXPECT_EQ(SettingsForSpeed(2).waterfallWidth, 512);
  EXPECT_STREQ(SettingsForSpeed(1).rightLabel, "2315 Hz");
  EXPECT_EQ(SettingsForSpeed(2).rightLabelLeft, 500);
  for (int s = 0; s < 3; ++s) {
    // Frames times fftSize must be 16384, so the three sizes need 4, 8 and 16 frames.
    EXPECT_EQ(SettingsForSpeed(s).framesPerSlot * SettingsForSpeed(s).fftSize / 8, 2048u);
  }
}

}  // namespace
}  // namespace qvr
