// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/readability_scorer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "common/tuning.h"
#include "glyph_reader.h"
#include "tool/hell_encoder.h"

namespace qvr {
namespace {

// Decodes `text` sent at the tuned 1000 Hz, after 5000 samples of silence, with the receive
// settings' default receiver. Finish is not called, so the plot holds only what the slots
// themselves painted.
std::unique_ptr<HellDecoder> DecodeText(const std::string& text, int mode) {
  std::vector<int16_t> samples(5000, 0);
  const auto sent = EncodeTextToSamples(DecodeUtf8(text), EncodeSettings{SpeedFromIndex(mode), 1000.0f, std::nullopt});
  samples.insert(samples.end(), sent.begin(), sent.end());
  // Rounds to whole slots with more than 7 and at most 8 slots of silence after the text: 10000
  // samples become (2 + 8) * 4096 = 40960.
  samples.resize((samples.size() / 4096 + 8) * 4096, 0);
  auto decoder = std::make_unique<HellDecoder>(
      ReceiveSettings{SpeedFromIndex(mode), Tuning::For(SpeedFromIndex(mode), 1000.0f), PlotGainFor(5), 0.0f});
  for (size_t at = 0; at < samples.size(); at += 4096) {
    decoder->AnalyseSlot(std::span<const int16_t, 4096>(samples.data() + at, 4096));
  }
  return decoder;
}

TEST(ReadabilityScorerTest, FrameLevelsAndPatternAgreeWithTheTestReader) {
  const auto decoder = DecodeText("HI", 2);
  EXPECT_EQ(PlotFrameLevels(decoder->Plot(), decoder->PlotColumn()), test::FrameLevels(*decoder));
  const auto expected = test::ExpectedFrames("A B");
  const auto pattern = SentFramePattern("A B");
  // The loop indexes both by the pattern's size, so a difference in length has to end the test
  // here.
  ASSERT_EQ(pattern.size(), expected.size());
  // Only exactly 1.0 counts as a sent dot; any other value must match false.
  for (size_t i = 0; i < pattern.size(); ++i) EXPECT_EQ(pattern[i] == 1.0f, expected[i]) << i;
}

TEST(ReadabilityScorerTest, CleanSignalReadsEveryCharacterAndOnlyTheSentText) {
  const std::string text = "CQ DE PA0XYZ";
  const auto decoder = DecodeText(text, 2);
  const auto levels = PlotFrameLevels(decoder->Plot(), decoder->PlotColumn());
  const auto scores = ScoreReadability(levels, text);
  // Twelve characters less two spaces: spaces get no score.
  ASSERT_EQ(scores.size(), 10u);
  for (const auto& s : scores) {
    EXPECT_TRUE(s.readable) << s.sent << " " << s.correlation;
    EXPECT_GT(s.correlation, 0.8) << s.sent;
  }
  // Scored against other text of the same widths, the same plot reads wrong
  // wherever the glyphs differ: O for Q and 0, and the rest of the letters.
  EXPECT_EQ(ReadableCharacters(levels, "CO DE PAOXYZ"), 8);
  // No letter here equals the sent one at its place, so none of the ten may read.
  EXPECT_EQ(ReadableCharacters(levels, "HT RN BVKJUS"), 0);
}

TEST(ReadabilityScorerTest, NoiseAndBlankPlotsReadNothing) {
  // The fixed seed repeats the same noise on every run with a given standard library.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> level(0, 255);
  std::vector<int> noise(4000);
  for (int& v : noise) v = level(random);
  EXPECT_EQ(ReadableCharacters(noise, "CQ DE PA0XYZ"), 0);
  // A constant plot has no variation to correlate with a glyph, so neither end of the level range
  // may count as readable.
  EXPECT_EQ(ReadableCharacters(std::vector<int>(4000, 0), "CQ DE PA0XYZ"), 0);
  EXPECT_EQ(ReadableCharacters(std::vector<int>(4000, 255), "CQ DE PA0XYZ"), 0);
}

}  // namespace
}  // namespace qvr
