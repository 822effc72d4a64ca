// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/cw_id.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qvr {
namespace {

// Each character's code as dots and dashes, and the samples it adds to the
// identification, as the program's code chart lists them.
struct ChartRow {
  char c;
  const char* elements;
  // A dot takes 738 samples of tone plus a 738-sample gap, a dash 2205 plus 738, and 2205 more
  // close the character, so 'A' is 1476 + 2943 + 2205 = 6624.
  int samples;
};
// Rows must run in character-code order without holes, because MatchesTheChart pairs row i with
// code kMorseFirstCode + i.
const ChartRow kChart[] = {
    {',', "--..--", 16929}, {'-', "", 2205},       {'.', ".-.-.-", 15462}, {'/', "-..-.", 12519},
    {'0', "-----", 16920},  {'1', ".----", 15453}, {'2', "..---", 13986},  {'3', "...--", 12519},
    {'4', "....-", 11052},  {'5', ".....", 9585},  {'6', "-....", 11052},  {'7', "--...", 12519},
    {'8', "---..", 13986},  {'9', "----.", 15453}, {':', "...-.-", 13995}, {';', ".-.-.", 12519},
    {'<', "-....-", 13995}, {'=', "-...-", 12519}, {'>', ".-.--.", 15462}, {'?', "..--..", 13995},
    {'@', "", 2205},        {'A', ".-", 6624},     {'B', "-...", 9576},    {'C', "-.-.", 11043},
    {'D', "-..", 8100},     {'E', ".", 3681},      {'F', "..-.", 9576},    {'G', "--.", 9567},
    {'H', "....", 8109},    {'I', "..", 5157},     {'J', ".---", 12510},   {'K', "-.-", 9567},
    {'L', ".-..", 9576},    {'M', "--", 8091},     {'N', "-.", 6624},      {'O', "---", 11034},
    {'P', ".--.", 11043},   {'Q', "--.-", 12510},  {'R', ".-.", 8100},     {'S', "...", 6633},
    {'T', "-", 5148},       {'U', "..-", 8100},    {'V', "...-", 9576},    {'W', ".--", 9567},
    {'X', "-..-", 11043},   {'Y', "-.--", 12510},  {'Z', "--..", 11043},
};
constexpr int kDeSamples = 8100 + 3681 + 4410;

class CwIdTest : public ::testing::Test {
 protected:
  RampTableType ramp = BuildRampTable();
  CwId id;
};

TEST(MorseTable, MatchesTheChart) {
  ASSERT_EQ(std::size(kChart), kMorseEntryCount);
  for (std::size_t i = 0; i < kMorseEntryCount; ++i) {
    const std::string elements = kChart[i].elements;
    ASSERT_EQ(kChart[i].c, static_cast<char>(kMorseFirstCode + i));
    int pattern = 0;
    // Reads the elements as a binary number, first element highest and dash as 1: "--..--" gives
    // 110011, or 51. Leading dots vanish, so E, I, S and H all give 0 and the count alone tells
    // them apart.
    for (char e : elements) pattern = pattern * 2 + (e == '-' ? 1 : 0);
    EXPECT_EQ(MorseTable.counts[i], static_cast<int32_t>(elements.size())) << kChart[i].c;
    EXPECT_EQ(MorseTable.patterns[i], pattern) << kChart[i].c;
  }
}

TEST_F(CwIdTest, EveryCharacterAddsItsChartedSamples) {
  for (const ChartRow& row : kChart) {
    id.BuildCwId(std::string(1, row.c), 1000.0f, ramp);
    EXPECT_EQ(id.SamplesWritten(), static_cast<std::size_t>(kDeSamples + row.samples)) << row.c;
  }
}

// 16191 / 4096 is 3, and one more makes 4 blocks or 16384 samples, the last 193 of them padding.
// The lockout covers two further blocks: 6 * 500 ms.
TEST_F(CwIdTest, EmptyCallsignSendsDeAlone) {
  id.BuildCwId("", 1000.0f, ramp);
  EXPECT_EQ(id.SamplesWritten(), 16191u);
  EXPECT_EQ(id.CwIdBlocks(), 4);
  EXPECT_EQ(id.BlockSamples().size(), 16384u);
  EXPECT_EQ(id.LockoutMs(), 3000u);
}

TEST(CwIdBlocks, AlwaysOneBlockMoreThanTheWholeBlocksWritten) {
  // No callsign of twelve characters ends exactly on a block boundary, so the
  // rule is checked on its own.
  EXPECT_EQ(CwIdBlocksFor(16191), 4);
  EXPECT_EQ(CwIdBlocksFor(16383), 4);
  // An exact multiple still gets one more block, which then holds no written sample.
  EXPECT_EQ(CwIdBlocksFor(16384), 5);
  EXPECT_EQ(CwIdBlocksFor(16385), 5);
}

// Walks the identification the slow way and checks every element's first and
// last samples and that everything between elements is silent.
void ExpectElementsAndSilences(const CwId& id, const std::string& text) {
  // The text must be what is really sent: "DE " included, and the callsign already cut to twelve
  // characters.
  const std::span<const int16_t> samples = id.BlockSamples();
  std::map<char, std::string> chart;
  for (const ChartRow& row : kChart) chart[row.c] = row.elements;
  // These values hold at 1000 Hz, so callers must build at that frequency. The phase starts afresh
  // in each element, hence one start list; the ends differ because 2205 samples hold 200 cycles
  // and 738 about 66.9.
  const std::vector<int> dotStart = {3, 26, 65, 89, 53};
  const std::vector<int> dotEnd = {-54, -57, -29, -6, 0};
  const std::vector<int> dashEnd = {-89, -65, -26, -3, 0};

  std::vector<bool> inTone(samples.size(), false);
  std::size_t p = 0;
  for (char c : text) {
    if (c == ' ') {
      p += 4410;
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (char e : chart.count(c) ? chart[c] : std::string()) {
      const std::size_t n = e == '-' ? 2205 : 738;
      ASSERT_LE(p + n, samples.size());
      for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(samples[p + i], dotStart[i]) << c << " at " << p;
        EXPECT_EQ(samples[p + n - 5 + i], (e == '-' ? dashEnd : dotEnd)[i]) << c << " at " << p;
      }
      for (std::size_t i = 0; i < n; ++i) inTone[p + i] = true;
      // The gap follows a character's last element too, so tones of neighbouring characters are
      // 738 + 2205 samples apart.
      p += n + 738;
    }
    p += 2205;
  }
  EXPECT_EQ(id.SamplesWritten(), p);
  // Runs past SamplesWritten to the end of the last block, so tone left in the padding fails here
  // as well.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!inTone[i]) {
      ASSERT_EQ(samples[i], 0) << "silence broken at " << i;
    } else {
      ASSERT_LE(std::abs(samples[i]), 30000) << i;
    }
  }
}

TEST_F(CwIdTest, ElementsBeginAndEndAlikeAt1000Hz) {
  id.BuildCwId("K1ABC", 1000.0f, ramp);
  ExpectElementsAndSilences(id, "DE K1ABC");
}

TEST_F(CwIdTest, FullLevelInsideAnElementFollowsTheSine) {
  id.BuildCwId("T", 1000.0f, ramp);  // "DE T": the dash of T starts after D, E and the blank
  const std::size_t start = kDeSamples;
  const float span = static_cast<float>(0.2f * 11025.0);
  // The expected value has no ramp factor, so these one-based positions must stay clear of the
  // shaped ends: 100 samples of the dash precede the first and 101 follow the last.
  for (int e : {101, 500, 1000, 2104}) {
    const double arg = 6.2831852 * 0.2f * 1000.0f * (e / static_cast<double>(span));
    const int expected = static_cast<int>(30000.0 * static_cast<float>(std::sin(arg)));
    EXPECT_EQ(id.BlockSamples()[start + e - 1], expected) << e;
  }
}

TEST_F(CwIdTest, LowerCaseSoundsLikeUpperCase) {
  CwId upper;
  upper.BuildCwId("PA3XYZ/P", 1234.5f, ramp);
  id.BuildCwId("pa3xyz/p", 1234.5f, ramp);
  ASSERT_EQ(id.CwIdBlocks(), upper.CwIdBlocks());
  EXPECT_TRUE(std::equal(id.BlockSamples().begin(), id.BlockSamples().end(), upper.BlockSamples().begin()));
}

TEST_F(CwIdTest, CharactersWithoutCodeAddOnlyTheCharacterGap) {
  // '!' and '+' lie below the table's first code and '[' just above its last, while '-' and '@'
  // lie inside it with no elements. The zero character needs the count constructor, since a
  // literal would give an empty string.
  for (std::string odd : {std::string("!"), std::string("["), std::string("\x7f"), std::string("\xff"),
                          std::string(1, '\0'), std::string("+"), std::string("-"), std::string("@")}) {
    id.BuildCwId(odd, 1000.0f, ramp);
    EXPECT_EQ(id.SamplesWritten(), static_cast<std::size_t>(kDeSamples + 2205)) << int(odd[0]);
    for (std::size_t i = 16191; i < id.BlockSamples().size(); ++i) ASSERT_EQ(id.BlockSamples()[i], 0);
  }
}

TEST_F(CwIdTest, LongestCallsignStaysInsideTheBuffer) {
  // Twelve commas are the longest identification there is; the thirteenth
  // character on is not sent.
  const std::string worst(20, ',');
  id.BuildCwId(worst, 1000.0f, ramp);
  // That is 16191 + 203148 = 219339 samples, or 53 whole blocks and a part, so 54 blocks. The
  // buffer must match this exactly, so a longer code or callsign limit means resizing it.
  EXPECT_EQ(id.SamplesWritten(), static_cast<std::size_t>(kDeSamples + 12 * 16929));
  EXPECT_EQ(id.CwIdBlocks(), (kDeSamples + 12 * 16929) / 4096 + 1);
  EXPECT_EQ(kCwIdBufferSamples, static_cast<std::size_t>(id.CwIdBlocks()) * 4096);
  ExpectElementsAndSilences(id, "DE " + worst.substr(0, 12));
  EXPECT_EQ(id.LockoutMs(), static_cast<uint32_t>(id.CwIdBlocks() + 2) * 500u);

  id.BuildCwId("dl0abc-12/p?xyzzy", 1000.0f, ramp);
  ExpectElementsAndSilences(id, "DE dl0abc-12/p?");
}

// "DE E" ends at sample 19872 but its fifth block runs to 20480. That stretch lay inside the
// second dash of the first zero, so a build that did not clear it would leave tone there.
TEST_F(CwIdTest, RebuildLeavesNothingOfTheLongerOne) {
  id.BuildCwId("0000000000", 1000.0f, ramp);
  id.BuildCwId("E", 1000.0f, ramp);
  ExpectElementsAndSilences(id, "DE E");
}

}  // namespace
}  // namespace qvr
