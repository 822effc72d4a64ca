// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/glyph_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qvr {
namespace {

// Capital for a lower-case letter; the font draws both alike.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Rows count from 1 at the bottom, so a row is bit row - 1 and must be at least 1. Cells past
// columnCount are not looked at.
bool UsesRow(const GlyphRecord& g, int row) {
  for (uint32_t i = 0; i < g.columnCount; ++i) {
    if ((g.columns[i] >> (row - 1)) & 1u) return true;
  }
  return false;
}

TEST(GlyphTable, EveryRecordEndsWithItsBlankColumnAndHasNoStrayBits) {
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(code);
    const GlyphRecord& g = GlyphFor(static_cast<uint8_t>(code));
    // A zero count would make the columnCount - 1 index below wrap round, so the test has to stop
    // here.
    ASSERT_GE(g.columnCount, 2u);
    ASSERT_LE(g.columnCount, 8u);
    EXPECT_EQ(g.columns[g.columnCount - 1], 0u);
    for (uint32_t i = g.columnCount; i < 9; ++i) EXPECT_EQ(g.columns[i], 0u);
    // The mask 0x3FFF keeps 14 bits, one for each row a column can have.
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(g.columns[i] & ~0x3FFFu, 0u);
  }
}

TEST(GlyphTable, WidthsCountingTheBlankColumn) {
  const struct {
    uint32_t width;
    std::string_view chars;
  } kWidths[] = {
      {8, "MWmw"}, {7, "&?"}, {5, "{}"}, {4, "\"(),1;I[]i"}, {3, "!'.:`"}, {2, "|"},
  };
  for (int code = 33; code <= 126; ++code) {
    // A character not listed has five drawn columns plus the blank. Case is not folded here, so
    // both cases of a letter must be listed.
    uint32_t expected = 6;
    for (const auto& w : kWidths) {
      if (w.chars.find(static_cast<char>(code)) != std::string_view::npos) expected = w.width;
    }
    EXPECT_EQ(GlyphFor(static_cast<uint8_t>(code)).columnCount, expected) << static_cast<char>(code);
  }
}

TEST(GlyphTable, RowsOutsideTheBodyAreUsedOnlyByTheListedCharacters) {
  const std::string_view kLow = "$,789;<>Q_{|}";    // rows 1 and 2
  const std::string_view kHigh = "!$&4568<>?Z{|}";  // rows 13 and 14
  for (int code = 33; code <= 126; ++code) {
    const GlyphRecord& g = GlyphFor(static_cast<uint8_t>(code));
    const char c = Upper(static_cast<char>(code));
    // The equality works both ways: a listed character must reach row 1 or 2, and an unlisted one
    // must not. The lists hold capitals, so 'q' is looked up as 'Q'.
    EXPECT_EQ(UsesRow(g, 1) || UsesRow(g, 2), kLow.find(c) != std::string_view::npos) << c;
    EXPECT_EQ(UsesRow(g, 13) || UsesRow(g, 14), kHigh.find(c) != std::string_view::npos) << c;
  }
}

TEST(GlyphTable, LowerCaseLettersUseTheCapitals) {
  for (int c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(GlyphFor(static_cast<uint8_t>(c)), GlyphFor(static_cast<uint8_t>(c - 32))) << static_cast<char>(c);
  }
}

TEST(GlyphTable, BitZeroIsTheBottomRow) {
  // The comma's tail hangs below the letters' baseline (row 3) into rows 1-2.
  const GlyphRecord& comma = GlyphFor(',');
  // Bits 0 and 1 are set, which are rows 1 and 2.
  EXPECT_EQ(comma.columns[0], 0x0003u);
  EXPECT_TRUE(UsesRow(comma, 1));
  EXPECT_TRUE(UsesRow(comma, 2));

  // 'F' drawn with row 14 at the top and column 1 at the left.
  const char* kF[14] = {"......", "......", "XXXXX.", "XXXXX.", "X.....", "X.....", "XXXX..",
                        "XXXX..", "X.....", "X.....", "X.....", "X.....", "......", "......"};
  const GlyphRecord& f = GlyphFor('F');
  ASSERT_EQ(f.columnCount, 6u);
  for (int row = 14; row >= 1; --row) {
    std::string drawn;
    // Takes one bit from each column to rebuild a printed row. The first column of F is set in
    // rows 3 to 12, bits 2 to 11, which makes 0x0FFC.
    for (uint32_t col = 0; col < 6; ++col) drawn += ((f.columns[col] >> (row - 1)) & 1u) ? 'X' : '.';
    EXPECT_EQ(drawn, kF[14 - row]) << "row " << row;
  }
}

TEST(GlyphTable, SpotChecksOfDistinctiveRecords) {
  EXPECT_EQ(GlyphFor('"').columns[1], 0u);       // blank inside the glyph
  // Bits 3, 5, 9 and 12 are rows 4, 6, 10 and 13, the same rows the modulator's test of Z counts
  // on.
  EXPECT_EQ(GlyphFor('Z').columns[4], 0x1228u);  // four lone pixels
  // Rows 2 to 6 and 9 to 13, with a break of two rows between them.
  EXPECT_EQ(GlyphFor('|').columns[0], 0x1F3Eu);
  EXPECT_EQ(GlyphFor('~').columns[3], 0x0300u);  // the last record
  EXPECT_EQ(GlyphFor('!').columns[0], 0x3FCCu);  // the first record
  EXPECT_EQ(GlyphFor('M').columns[6], 0x0FFCu);
}

}  // namespace
}  // namespace qvr
