// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/hell_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "tx/cw_id.h"
#include "tx/hell_modulator.h"
#include "tx/tx_ring.h"

namespace qvr {
namespace {

// What the window's feed appends for the same characters, read back out.
std::vector<int16_t> WindowSamples(std::u32string_view text, Speed speed, float frequency) {
  const RampTableType ramp = BuildRampTable();
  const ModulatorSettings settings{speed, Tuning::For(speed, frequency), &ramp};
  std::vector<int16_t> all;
  TxRing ring;
  for (const char32_t c : text) {
    if (c > 0xFF) continue;
    EXPECT_TRUE(ModulateChar(static_cast<uint8_t>(c), settings, ring));
    std::vector<int16_t> piece(ring.Queued());
    ring.Take(piece);
    all.insert(all.end(), piece.begin(), piece.end());
  }
  return all;
}

TEST(EncodeTest, SamplesAreTheModulatorsAtEverySpeed) {
  // Lower case, a tab, a Latin-1 letter and one beyond 8 bits, as typed.
  const std::u32string text = U"Cq de\tPA3 \u00e9\u20ac!";
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    const EncodeSettings settings{SpeedFromIndex(mode), 1234.5f, std::nullopt};
    const std::vector<int16_t> expected = WindowSamples(text, SpeedFromIndex(mode), 1234.5f);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(EncodeTextToSamples(text, settings), expected);
  }
}

TEST(EncodeTest, IdentificationFollowsAsWholeBlocks) {
  const RampTableType ramp = BuildRampTable();
  CwId id;
  id.BuildCwId("PA3xyz", 800.0f, ramp);
  const std::vector<int16_t> text = WindowSamples(U"HI", Speed::Cpm12, 800.0f);

  const auto samples = EncodeTextToSamples(U"HI", EncodeSettings{Speed::Cpm12, 800.0f, "PA3xyz"});
  ASSERT_EQ(samples.size(), text.size() + id.BlockSamples().size());
  EXPECT_TRUE(std::equal(text.begin(), text.end(), samples.begin()));
  EXPECT_TRUE(std::equal(id.BlockSamples().begin(), id.BlockSamples().end(), samples.begin() + text.size()));
}

TEST(EncodeTest, LongTextOutgrowsTheRingWithoutLoss) {
  // More than the ring's 1,048,576 samples: it has to be drained as it fills.
  const std::u32string text(40, U'M');
  const auto samples = EncodeTextToSamples(text, EncodeSettings{Speed::Cpm3, 1000.0f, std::nullopt});
  EXPECT_EQ(samples.size(), 40u * 8 * 14 * 2048);
  EXPECT_EQ(samples, WindowSamples(text, Speed::Cpm3, 1000.0f));
}

TEST(EncodeTest, Utf8IsDecodedToCodePoints) {
  struct Case {
    const char* bytes;
    std::u32string points;
  };
  const Case cases[] = {
      {"AB", U"AB"},
      {"\xc3\xa9", U"\u00e9"},              // two bytes
      {"\xe2\x82\xac", U"\u20ac"},          // three bytes
      {"\xf0\x9f\x93\xbb", U"\U0001F4FB"},  // four bytes
      {"\xc3", U"\ufffd"},                  // cut short at the end
      {"\xc3"
       "A",
       U"\ufffdA"},  // cut short by a plain byte
      {"\xff"
       "A",
       U"\ufffdA"},                 // not a lead byte
      {"\xc0\xa1", U"\ufffd"},      // overlong '!'
      {"\xed\xa0\x80", U"\ufffd"},  // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DecodeUtf8(c.bytes), c.points);
  }
}

TEST(EncodeTest, CallsignIsOneCodePerCharacter) {
  struct Case {
    const char* utf8;
    std::optional<std::string> codes;
  };
  const Case cases[] = {
      {"PA3xyz/p", "PA3xyz/p"},
      {"", ""},
      {"\xC3\x84\xC3\xA9", "\xC4\xE9"},  // two Latin-1 letters, two bytes each in UTF-8
      {"\xC3\xBF", "\xFF"},              // the last code
      {"PA\xC4\xA0", std::nullopt},      // U+0120 has no code
      {"\xE2\x82\xAC", std::nullopt},    // nor has the euro sign
      {"PA\xC3", std::nullopt},          // a broken sequence is no character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(CallsignCodes(c.utf8), c.codes);
  }
}

}  // namespace
}  // namespace qvr
