// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/hell_modulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "tx/glyph_table.h"

namespace qvr {
namespace {

// Checks the modulator sample by sample against a tone computed afresh from its definition.
// Modulate sends a code through ModulateChar into the ring and takes the new samples out; Expected
// gives the value due at a phase count and ramp position. A glyph goes out column by column, each
// from the bottom row up, in 14 rows of half the FFT size: 512 samples a pixel at Cpm12.
class HellModulator : public ::testing::Test {
 protected:
  // Modulates one code at the given FFT size and returns what was appended.
  std::vector<int16_t> Modulate(uint8_t code, Speed speed = Speed::Cpm12) {
    const ModulatorSettings settings{speed, tuning, &ramp};
    const uint32_t before = ring.TxWriteCount();
    EXPECT_TRUE(ModulateChar(code, settings, ring));
    // The difference of the write counts is the length of this character alone, whatever was
    // modulated before it.
    std::vector<int16_t> out(ring.TxWriteCount() - before);
    ring.Take(out);
    return out;
  }

  // A tone sample straight from the definition: a sine at phase count a,
  // stored as float, then optionally shaped by one or two ramp factors.
  int16_t Expected(uint32_t a, int riseIndex, int fallIndex) const {
    float x = static_cast<float>(std::sin(static_cast<double>(a) * static_cast<double>(step)) * 30000.0);
    // An index of -1 leaves that factor out. The products are formed in float and the result is
    // cut toward zero; the tests compare for exact equality, so rounding instead would break them.
    if (riseIndex >= 0) x = x * ramp[riseIndex];
    if (fallIndex >= 0) x = x * ramp[fallIndex];
    return static_cast<int16_t>(std::trunc(x));
  }

  RampTableType ramp = BuildRampTable();
  Tuning tuning = Tuning::For(Speed::Cpm12, 1000.0f);
  // Initialised from tuning, so it must stay declared after it.
  float step = tuning.txPhaseStep;
  TxRing ring;
};

TEST_F(HellModulator, CodesWithoutAGlyphAppendNothing) {
  const ModulatorSettings settings{Speed::Cpm12, tuning, &ramp};
  for (uint8_t code : {0, 10, 13, 31, 127, 128, 200, 255}) {
    EXPECT_TRUE(ModulateChar(code, settings, ring)) << int(code);
    EXPECT_EQ(ring.TxWriteCount(), 0u) << int(code);
  }
  EXPECT_FALSE(CodeForCharacter(U'\u20AC').has_value());
  EXPECT_FALSE(CodeForCharacter(U'\U0001F600').has_value());
  // Having a code does not mean having a glyph: newline maps to 10, for which the loop above
  // expects success with nothing appended.
  EXPECT_EQ(CodeForCharacter(U'\n'), uint8_t{10});
  EXPECT_EQ(CodeForCharacter(U'\u00E9'), uint8_t{0xE9});
}

TEST_F(HellModulator, LengthsAtEverySpeed) {
  for (Speed speed : {Speed::Cpm3, Speed::Cpm6, Speed::Cpm12}) {
    const uint32_t fft = TraitsOf(speed).fftSize;
    EXPECT_EQ(ModulatedLength(' ', speed), 28 * fft);
    EXPECT_EQ(ModulatedLength('M', speed), 8 * 14 * fft / 2);
    EXPECT_EQ(ModulatedLength('|', speed), 2 * 14 * fft / 2);
    EXPECT_EQ(ModulatedLength('A', speed), 6 * 14 * fft / 2);
  }
  // Eight columns of 14 rows at 2048 samples each, so the FFT size at Cpm3 is 4096.
  EXPECT_EQ(ModulatedLength('M', Speed::Cpm3), 229376u);

  const std::vector<int16_t> space = Modulate(' ');
  ASSERT_EQ(space.size(), 28672u);
  for (int16_t s : space) ASSERT_EQ(s, 0);
}

TEST_F(HellModulator, DashIsFiveShapedBurstsWithContinuingPhase) {
  const std::vector<int16_t> s = Modulate('-');
  ASSERT_EQ(s.size(), 43008u);
  // Six blank rows of 512 samples come before the burst, which is two set rows joined into one
  // tone of 1024.
  constexpr uint32_t kColumn = 7168, kRowsBelow = 3072, kBurst = 1024;
  for (uint32_t col = 0; col < 6; ++col) {
    for (uint32_t i = 0; i < kColumn; ++i) {
      const int16_t got = s[col * kColumn + i];
      const bool inBurst = col < 5 && i >= kRowsBelow && i < kRowsBelow + kBurst;
      if (!inBurst) {
        ASSERT_EQ(got, 0) << "column " << col << " sample " << i;
        continue;
      }
      // The phase runs on from the previous column's burst and not through
      // the silence between them.
      const uint32_t m = i - kRowsBelow;
      const int rise = m < 99 ? static_cast<int>(m) : -1;
      // The rise uses ramp[0] to ramp[98] and the fall ramp[99] down to ramp[0], so samples 99 to
      // 923 of the burst are at full level.
      const int fall = m >= kBurst - 100 ? static_cast<int>(kBurst - 1 - m) : -1;
      ASSERT_EQ(got, Expected(col * kBurst + m, rise, fall)) << "column " << col << " sample " << i;
    }
  }
  // The second burst's first sample, spelled out.
  const float x = static_cast<float>(std::sin(1024.0 * static_cast<double>(step)) * 30000.0);
  EXPECT_EQ(s[kColumn + kRowsBelow], static_cast<int16_t>(std::trunc(x * ramp[0])));
  // A phase that restarted in this column would give sin(0) and thus a zero here.
  EXPECT_NE(s[kColumn + kRowsBelow], 0);
}

TEST_F(HellModulator, LonePixelsRiseAndFallWithinOnePixel) {
  // Fifth column of Z: single pixels in rows 4, 6, 10 and 13.
  const std::vector<int16_t> s = Modulate('Z');
  const GlyphRecord& z = GlyphFor('Z');
  uint32_t a = 0;
  // The phase count grows by 512 for each set pixel and not for blank rows, so the bits set in the
  // first four columns give the count at the fifth.
  for (int col = 0; col < 4; ++col) a += 512 * static_cast<uint32_t>(std::popcount(z.columns[col]));
  const size_t columnStart = 4 * 7168;
  for (int row = 1; row <= 14; ++row) {
    const bool set = row == 4 || row == 6 || row == 10 || row == 13;
    for (uint32_t k = 0; k < 512; ++k) {
      const int16_t got = s[columnStart + (row - 1) * 512 + k];
      if (!set) {
        ASSERT_EQ(got, 0) << "row " << row;
        continue;
      }
      const int rise = k < 99 ? static_cast<int>(k) : -1;
      const int fall = k >= 412 ? static_cast<int>(511 - k) : -1;
      // The count advances in set rows alone, because blank rows leave the loop body before this
      // line.
      ASSERT_EQ(got, Expected(a++, rise, fall)) << "row " << row << " k " << k;
    }
  }
}

TEST_F(HellModulator, EveryGlyphStartsAtPhaseZeroAndStaysInRange) {
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(code);
    const std::vector<int16_t> s = Modulate(static_cast<uint8_t>(code));
    ASSERT_EQ(s.size(), ModulatedLength(static_cast<uint8_t>(code), Speed::Cpm12));
    // The first tone sample of the first burst is sin(0): it is the first
    // sample of the first set pixel.
    const GlyphRecord& g = GlyphFor(static_cast<uint8_t>(code));
    // Finds the lowest set row of the first inked column, counting 14 pixels a column. For '!'
    // with 0x3FCC that is bit 2, so its tone starts at sample 1024.
    size_t firstPixel = 0;
    while (!((g.columns[firstPixel / 14] >> (firstPixel % 14)) & 1u)) ++firstPixel;
    EXPECT_EQ(s[firstPixel * 512], 0);
    // A zero alone could be silence. At 200 samples the rise is over, and the fall of a lone
    // pixel, which starts at 412, has not begun.
    EXPECT_NE(s[firstPixel * 512 + 200], 0);
    for (int16_t v : s) ASSERT_LE(std::abs(v), 30000);
  }
}

TEST_F(HellModulator, LowerCaseSoundsLikeUpperCase) {
  EXPECT_EQ(Modulate('a', Speed::Cpm6), Modulate('A', Speed::Cpm6));
  EXPECT_EQ(Modulate('w'), Modulate('W'));
}

TEST_F(HellModulator, ACharacterThatDoesNotFitIsNotAppendedAtAll) {
  const ModulatorSettings settings{Speed::Cpm12, tuning, &ramp};
  // Leaves 28671 samples free, one short of the 28672 a space needs; the dash below is likewise
  // one short of its 43008.
  ring.SetCountsForTest(0, TxRing::kCapacity - 28671);
  EXPECT_FALSE(ModulateChar(' ', settings, ring));
  EXPECT_EQ(ring.TxWriteCount(), TxRing::kCapacity - 28671);
  ring.SetCountsForTest(0, TxRing::kCapacity - 43007);
  EXPECT_FALSE(ModulateChar('-', settings, ring));
  EXPECT_EQ(ring.TxWriteCount(), TxRing::kCapacity - 43007);
  // An exact fit must succeed, so the ring's whole capacity is usable.
  ring.SetCountsForTest(0, TxRing::kCapacity - 43008);
  EXPECT_TRUE(ModulateChar('-', settings, ring));
  EXPECT_EQ(ring.Free(), 0u);
}

}  // namespace
}  // namespace qvr
