// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace qvr {

// One character of the transmit font: columns sent left to right, each a
// 14-pixel column word (bit 0 = bottom row, bit 13 = top row, set = tone on).
// The last counted column is always blank, so the gap between characters is
// part of the glyph. Words after the count are zero.
struct GlyphRecord {
  // How many words of columns belong to the glyph, the trailing blank included: five columns of
  // drawing make a count of 6. Loop up to this count and not over the whole array, or the zero
  // words after it would widen the gap.
  uint32_t columnCount;
  // M and W are the widest glyphs with eight counted columns, so one word is always left over.
  // Entries list only their counted words and aggregate initialisation sets the rest to zero. An
  // entry with more than nine words does not compile.
  std::array<uint32_t, 9> columns;

  // Compares the count and all nine words, so the zeros after the count take part in the result
  // too.
  friend constexpr bool operator==(const GlyphRecord&, const GlyphRecord&) = default;
};

// A record's index is its code minus 33. The space, code 32, lies just below the range and has no
// record, so a caller has to handle it before asking for a glyph.
inline constexpr uint8_t kFirstGlyphCode = 33;  // '!'
inline constexpr uint8_t kLastGlyphCode = 126;  // '~'
// Both ends count: 126 - 33 + 1 = 94. The uint8_t operands are promoted to int before the
// arithmetic.
inline constexpr size_t kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;
// Row r is bit r of a column word, so rows run from 0 at the bottom to 13 at the top.
inline constexpr int kGlyphRows = 14;

using GlyphTableType = std::array<GlyphRecord, kGlyphCount>;

namespace glyph_detail {

// The drawn characters, codes 33..96 and 123..126; the lower-case letters
// reuse the capitals (the font has no lower case).
inline constexpr GlyphRecord kDrawn[] = {
    {3, {0x3FCC, 0x3FCC, 0x0000}},                                          // 33 !
    {4, {0x0E00, 0x0000, 0x0E00, 0x0000}},                                  // 34 "
    {6, {0x0330, 0x0FFC, 0x0330, 0x0FFC, 0x0330, 0x0000}},                  // 35 #
    {6, {0x078C, 0x0CCC, 0x1FFE, 0x0CCC, 0x078C, 0x0000}},                  // 36 $
    {6, {0x0C0C, 0x0C30, 0x00C0, 0x030C, 0x0C0C, 0x0000}},                  // 37 %
    {7, {0x1838, 0x36EC, 0x338C, 0x36CC, 0x1878, 0x00CC, 0x0000}},          // 38 &
    {3, {0x0C00, 0x0F00, 0x0000}},                                          // 39 '
    {4, {0x03F0, 0x0738, 0x0C0C, 0x0000}},                                  // 40 (
    {4, {0x0C0C, 0x0738, 0x03F0, 0x0000}},                                  // 41 )
    {6, {0x0CCC, 0x03F0, 0x01E0, 0x03F0, 0x0CCC, 0x0000}},                  // 42 *
    {6, {0x00C0, 0x00C0, 0x07F8, 0x00C0, 0x00C0, 0x0000}},                  // 43 +
    {4, {0x0003, 0x0033, 0x003E, 0x0000}},                                  // 44 ,
    {6, {0x00C0, 0x00C0, 0x00C0, 0x00C0, 0x00C0, 0x0000}},                  // 45 -
    {3, {0x001C, 0x001C, 0x0000}},                                          // 46 .
    {6, {0x000C, 0x0030, 0x00C0, 0x0300, 0x0C00, 0x0000}},                  // 47 /
    {6, {0x07F8, 0x0C3C, 0x0CCC, 0x0F0C, 0x07F8, 0x0000}},                  // 48 0
    {4, {0x0300, 0x0600, 0x0FFC, 0x0000}},                                  // 49 1
    {6, {0x061C, 0x0C3C, 0x0CCC, 0x078C, 0x000C, 0x0000}},                  // 50 2
    {6, {0x0618, 0x0618, 0x0CCC, 0x0CCC, 0x07F8, 0x0000}},                  // 51 3
    {6, {0x1FE0, 0x0060, 0x0060, 0x0FFC, 0x0060, 0x0000}},                  // 52 4
    {6, {0x000C, 0x1F8C, 0x1F8C, 0x1998, 0x18F0, 0x0000}},                  // 53 5
    {6, {0x0FF8, 0x18CC, 0x318C, 0x018C, 0x00F8, 0x0000}},                  // 54 6
    {6, {0x0C0E, 0x0C38, 0x0CE0, 0x0F80, 0x0E00, 0x0000}},                  // 55 7
    {6, {0x0F3C, 0x19E6, 0x18C6, 0x19E6, 0x0F3C, 0x0000}},                  // 56 8
    {6, {0x0780, 0x0CC6, 0x0CC6, 0x0CCC, 0x07F8, 0x0000}},                  // 57 9
    {3, {0x071C, 0x071C, 0x0000}},                                          // 58 :
    {4, {0x0003, 0x0733, 0x073E, 0x0000}},                                  // 59 ;
    {6, {0x00C0, 0x0330, 0x0618, 0x0C0C, 0x1806, 0x0000}},                  // 60 <
    {6, {0x0630, 0x0630, 0x0630, 0x0630, 0x0630, 0x0000}},                  // 61 =
    {6, {0x1806, 0x0C0C, 0x0618, 0x0330, 0x00C0, 0x0000}},                  // 62 >
    {7, {0x1800, 0x3000, 0x3000, 0x31CC, 0x3300, 0x1E00, 0x0000}},          // 63 ?
    {6, {0x07F8, 0x0C0C, 0x0CEC, 0x0CEC, 0x07E0, 0x0000}},                  // 64 at sign
    {6, {0x03FC, 0x0E60, 0x0C60, 0x0E60, 0x03FC, 0x0000}},                  // 65 A
    {6, {0x0C0C, 0x0FFC, 0x0CCC, 0x0CCC, 0x0738, 0x0000}},                  // 66 B
    {6, {0x07F8, 0x0C0C, 0x0C0C, 0x0C0C, 0x0618, 0x0000}},                  // 67 C
    {6, {0x0C0C, 0x0FFC, 0x0C0C, 0x0C0C, 0x07F8, 0x0000}},                  // 68 D
    {6, {0x0FFC, 0x0CCC, 0x0CCC, 0x0CCC, 0x0C0C, 0x0000}},                  // 69 E
    {6, {0x0FFC, 0x0CC0, 0x0CC0, 0x0CC0, 0x0C00, 0x0000}},                  // 70 F
    {6, {0x07F8, 0x0E1C, 0x0C0C, 0x0CCC, 0x0CF8, 0x0000}},                  // 71 G
    {6, {0x0FFC, 0x00C0, 0x00C0, 0x00C0, 0x0FFC, 0x0000}},                  // 72 H
    {4, {0x0C0C, 0x0FFC, 0x0C0C, 0x0000}},                                  // 73 I
    {6, {0x003C, 0x000C, 0x000C, 0x000C, 0x0FFC, 0x0000}},                  // 74 J
    {6, {0x0FFC, 0x00C0, 0x03C0, 0x0330, 0x0E1C, 0x0000}},                  // 75 K
    {6, {0x0FFC, 0x000C, 0x000C, 0x000C, 0x000C, 0x0000}},                  // 76 L
    {8, {0x0FFC, 0x0600, 0x0300, 0x0180, 0x0300, 0x0600, 0x0FFC, 0x0000}},  // 77 M
    {6, {0x0FFC, 0x0700, 0x01C0, 0x0070, 0x0FFC, 0x0000}},                  // 78 N
    {6, {0x07F8, 0x0C0C, 0x0C0C, 0x0C0C, 0x07F8, 0x0000}},                  // 79 O
    {6, {0x0C0C, 0x0FFC, 0x0CCC, 0x0CC0, 0x0780, 0x0000}},                  // 80 P
    {6, {0x07F8, 0x0E0C, 0x0C7C, 0x0E1E, 0x07F3, 0x0000}},                  // 81 Q
    {6, {0x0FFC, 0x0CC0, 0x0CC0, 0x0CF0, 0x039C, 0x0000}},                  // 82 R
    {6, {0x078C, 0x0CCC, 0x0CCC, 0x0CCC, 0x0C78, 0x0000}},                  // 83 S
    {6, {0x0C00, 0x0C00, 0x0FFC, 0x0C00, 0x0C00, 0x0000}},                  // 84 T
    {6, {0x0FF8, 0x000C, 0x000C, 0x000C, 0x0FF8, 0x0000}},                  // 85 U
    {6, {0x0FFC, 0x0038, 0x00E0, 0x0380, 0x0E00, 0x0000}},                  // 86 V
    {8, {0x0FF8, 0x000C, 0x0018, 0x0FF0, 0x0018, 0x000C, 0x0FF8, 0x0000}},  // 87 W
    {6, {0x0E1C, 0x0330, 0x01E0, 0x0330, 0x0E1C, 0x0000}},                  // 88 X
    {6, {0x0E00, 0x0380, 0x00FC, 0x0380, 0x0E00, 0x0000}},                  // 89 Y
    {6, {0x0C1C, 0x0C7C, 0x0CCC, 0x0F8C, 0x1228, 0x0000}},                  // 90 Z
    {4, {0x0FFC, 0x0C0C, 0x0C0C, 0x0000}},                                  // 91 [
    {6, {0x0C00, 0x0300, 0x00C0, 0x0030, 0x000C, 0x0000}},                  // 92 backslash
    {4, {0x0C0C, 0x0C0C, 0x0FFC, 0x0000}},                                  // 93 ]
    {6, {0x0300, 0x0600, 0x0C00, 0x0600, 0x0300, 0x0000}},                  // 94 ^
    {6, {0x0003, 0x0003, 0x0003, 0x0003, 0x0003, 0x0000}},                  // 95 _
    {3, {0x0F00, 0x0C00, 0x0000}},                                          // 96 grave accent
    {5, {0x0080, 0x0FF8, 0x380E, 0x3006, 0x0000}},                          // 123 {
    {2, {0x1F3E, 0x0000}},                                                  // 124 vertical bar
    {5, {0x3006, 0x380E, 0x0FF8, 0x0080, 0x0000}},                          // 125 }
    {6, {0x0600, 0x0C00, 0x0600, 0x0300, 0x0600, 0x0000}},                  // 126 ~
};

// Spreads the 68 drawn entries over 94 records in one ascending pass. The code gives the place in
// the table, while drawn gives the next entry of kDrawn and stands still for the lower-case
// letters. As the table is built at compile time, an index outside either array stops the build.
constexpr GlyphTableType MakeGlyphTable() {
  GlyphTableType table{};
  size_t drawn = 0;
  for (uint32_t code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const bool lowerCase = code >= 'a' && code <= 'z';
    // A capital's code is 32 below its small letter's and was filled in earlier in this pass, so
    // the loop must go upward. For 'a', 97 - 32 - 33 = 32, which is the place of 'A' (65 - 33).
    // After 'z' drawn is still 64, the index of the entry for code 123.
    table[code - kFirstGlyphCode] = lowerCase ? table[code - 32 - kFirstGlyphCode] : kDrawn[drawn++];
  }
  return table;
}

// 94 records less 26 copied letters leave 68 entries: 64 for codes 33 to 96 and 4 for 123 to 126.
// Without this check a surplus entry would go unnoticed. It tests the number only: entries carry
// no code, so two in the wrong order would still compile and swap their characters.
static_assert(std::size(kDrawn) == kGlyphCount - 26);

}  // namespace glyph_detail

// Being inline, this is one object shared by all source files that include the header, and
// references to its records stay valid for the whole run.
inline constexpr GlyphTableType GlyphTable = glyph_detail::MakeGlyphTable();

// The widest glyph's column count, from the font itself.
constexpr uint32_t WidestGlyphColumns() {
  uint32_t widest = 0;
  // Keeps the larger count at each step and ends at 8 with this font, trailing blank included.
  for (const GlyphRecord& glyph : GlyphTable) widest = glyph.columnCount > widest ? glyph.columnCount : widest;
  return widest;
}
// Follows the font: a wider glyph added to kDrawn raises it without an edit here.
inline constexpr uint32_t kWidestGlyphColumns = WidestGlyphColumns();

// Takes 32 bits so that a whole character code can be tested before it is narrowed for GlyphFor.
// Code 321 is refused here, but cut to eight bits it would be 65 and pass as 'A'.
constexpr bool HasGlyph(uint32_t code) { return code >= kFirstGlyphCode && code <= kLastGlyphCode; }

// Only codes 33..126 have a record. Any other code is a caller error: it
// asserts in debug builds and is clamped in release builds, so that no read
// ever leaves the table.
constexpr const GlyphRecord& GlyphFor(uint8_t code) {
  assert(HasGlyph(code));
  // With asserts off, code 32 becomes 33 and yields '!', and code 200 becomes 126 and yields '~'.
  // The index below therefore stays within 0 to 93.
  const uint8_t clamped = code < kFirstGlyphCode ? kFirstGlyphCode : (code > kLastGlyphCode ? kLastGlyphCode : code);
  return GlyphTable[clamped - kFirstGlyphCode];
}

}  // namespace qvr
