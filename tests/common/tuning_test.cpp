// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/tuning.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

// Checks the tuning arithmetic through the Speed type: indices become speeds with SpeedFromIndex,
// and the bin is read from the Tuning that Tuning::For builds. Click tests pass a column's
// frequency back in to see which bin it lands on. Further tests pin the readout text, phase step,
// gain and the relations inside each speed's traits.
int32_t BinAt(int speedIndex, float frequency) { return Tuning::For(SpeedFromIndex(speedIndex), frequency).bin; }

struct BinCase {
  float frequency;
  int32_t bins[3];  // TuneBin at 3, 6 and 12 characters per minute
};

TEST(TuneBin, KnownFrequenciesAtEverySpeed) {
  const BinCase cases[] = {
      {1000.0f, {223, 112, 186}},   {1500.0f, {595, 298, 279}}, {0.0f, {-519, -259, 1}},
      {269.165f, {-319, -159, 50}}, {700.0f, {1, 1, 131}},
  };
  for (const BinCase& c : cases) {
    for (int speed = 0; speed < 3; ++speed) {
      EXPECT_EQ(BinAt(speed, c.frequency), c.bins[speed]) << c.frequency << " Hz, speed " << speed;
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
      {0, 300, 1103.943f, 301}, {1, 300, 1507.690f, 300}, {2, 186, 1001.294f, 186}, {0, 599, 1506.344f, 600},
      {2, 0, 0.0f, 1},          {2, 50, 269.165f, 50},    {2, -10, -53.833f, -8},
  };
  for (const ClickCase& c : cases) {
    const float f = ClickFrequency(SpeedFromIndex(c.speed), c.column);
    // The table rounds to three decimals, an error of up to 0.0005, so the tolerance sits just
    // above that.
    EXPECT_NEAR(f, c.frequency, 0.0006) << "speed " << c.speed << " column " << c.column;
    EXPECT_EQ(BinAt(c.speed, f), c.tuneBin) << "speed " << c.speed << " column " << c.column;
  }
}

TEST(TuningClick, IsExactInSinglePrecision) {
  // Floats near 1104 are about 0.00012 apart, so this catches a single rounding step that the
  // tolerance above would let through.
  EXPECT_EQ(ClickFrequency(SpeedFromIndex(0), 300), 1103.94287109375f);
  // Column 0 at 12 characters per minute, then back to 3: -520.27 truncates to -520.
  EXPECT_EQ(BinAt(0, ClickFrequency(SpeedFromIndex(2), 0)), -519);
}

TEST(TuningClick, MarkerFallsRightOfTheClickAtThreeCharsPerMinute) {
  int rightOfClick = 0;
  for (int x = 0; x < 600; ++x) {
    const int32_t bin = BinAt(0, ClickFrequency(SpeedFromIndex(0), x));
    ASSERT_TRUE(bin == x || bin == x + 1) << x;
    rightOfClick += bin == x + 1;
  }
  EXPECT_EQ(rightOfClick, 592);
  // At 12 characters per minute the quotient lands just under x, so truncating and adding 1 gives
  // x again. Column 0 is exactly 0 Hz and becomes 1.
  for (int x = 0; x < 512; ++x) EXPECT_EQ(BinAt(2, ClickFrequency(SpeedFromIndex(2), x)), x == 0 ? 1 : x) << x;
}

TEST(Readout, FormatsEightCharactersWithThreeDecimals) {
  EXPECT_EQ(FormatReadout(ReadoutFrequency(SpeedFromIndex(0), 0)), " 700.195");
  EXPECT_EQ(FormatReadout(ReadoutFrequency(SpeedFromIndex(0), 300)), "1103.943");
  EXPECT_EQ(FormatReadout(ReadoutFrequency(SpeedFromIndex(2), -10)), " -53.833");
  // Sensitive to the step's digits: 511 x 5.3833 gives 2750.866, while 5.38330078 would give
  // 2750.867.
  EXPECT_EQ(FormatReadout(ReadoutFrequency(SpeedFromIndex(2), 511)), "2750.866");
  // The readout at 6 characters per minute uses its own, shorter constant.
  EXPECT_EQ(ReadoutFrequency(SpeedFromIndex(1), 600), static_cast<float>(700.1953 + 2.69165 * 600));
}

TEST(Tuning, PhaseStepAndGain) {
  // 2 pi x 1000 / 11025 = 0.5699034 radians per sample.
  EXPECT_FLOAT_EQ(Tuning::For(Speed::Cpm3, 1000.0f).txPhaseStep, 0.5699034f);
  EXPECT_EQ(PlotGainFor(20), 4.0f);
  EXPECT_EQ(PlotGainFor(1), 0.0099999998f);
  EXPECT_EQ(PlotGainFor(100), 100.0f);
}

TEST(SpeedTraits, EverySpeedAnalysesOneSlotInWholeFrames) {
  for (int s = 0; s < kSpeedCount; ++s) {
    const SpeedTraits& traits = TraitsOf(SpeedFromIndex(s));
    EXPECT_EQ(traits.framesPerSlot * traits.fftSize / 4, 4096u) << s;
    // Both end columns are inclusive, hence the + 1.
    EXPECT_EQ(traits.lastColumn - traits.firstColumn + 1, traits.waterfallWidth) << s;
  }
  // Indices outside the range clamp to the nearest end.
  EXPECT_EQ(SpeedFromIndex(-1), Speed::Cpm3);  // no selection
  EXPECT_EQ(SpeedFromIndex(7), Speed::Cpm12);
}

}  // namespace
}  // namespace qvr
