// SPDX-License-Identifier: GPL-3.0-or-later
// The station's read text: the characters pending until their plot line is
// read, the lines kept, and the forms the text is written in.
#include "station/read_text_log.h"

#include <gtest/gtest.h>

#include <chrono>

#include "station/read_text_format.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr UtcTime kNoon = sys_days{year{2026} / 12 / 16} + hours{12};

ReadCharacter At(char32_t c, uint64_t start, float confidence = 0.9f) { return {c, confidence, start, 700}; }

TEST(ReadTextLog, CharactersWaitForTheirLineAndTheNextLinesStayPending) {
  ReadTextLog log;
  const ReadCharacter c = At(U'C', 100), q = At(U'Q', 900), space = At(U' ', 1900), d = At(U'D', 2100);
  log.CharacterDecided(c, kNoon);
  log.CharacterDecided(q, kNoon + seconds{1});
  log.CharacterDecided(space, kNoon + seconds{2});
  log.CharacterDecided(d, kNoon + seconds{3});  // began after line 0 ended: line 1's
  EXPECT_EQ(log.PendingStart(), kNoon) << "before any line, the first character's time";
  const uint64_t before = log.Revision();
  log.LineRead(TextLine{0, 50, 2000, {c, q, space}}, kNoon - seconds{1}, kNoon + seconds{2});
  EXPECT_GT(log.Revision(), before);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].start, kNoon - seconds{1});
  EXPECT_EQ(Utf8Text(log.Lines()[0].characters), "CQ ");
  ASSERT_EQ(log.Pending().size(), 1u);
  EXPECT_EQ(log.Pending()[0].character, U'D');
  EXPECT_EQ(log.PendingStart(), kNoon + seconds{2}) << "the next line begins where the last ended";
  EXPECT_EQ(log.LinesRead(), 1u);
}

TEST(ReadTextLog, KeepsTheNewestLinesAndCountsThemAll) {
  ReadTextLog log;
  const uint64_t total = ReadTextLog::kKeptLines + 7;
  for (uint64_t n = 0; n < total; ++n) log.LineRead(TextLine{n, n * 1000, n * 1000 + 999, {}}, kNoon, kNoon);
  EXPECT_EQ(log.LinesRead(), total);
  ASSERT_EQ(log.Lines().size(), ReadTextLog::kKeptLines);
  EXPECT_EQ(log.Lines().front().line, 7u);
  EXPECT_EQ(log.Lines().back().line, total - 1);
}

TEST(ReadTextFormat, TextTimesAndTheArchiveRow) {
  // Latin-1 glyphs and the no-match mark in UTF-8.
  const std::vector<ReadCharacter> text = {At(U'A', 0), At(U'\u00C4', 0), At(kNoMatchMark, 0, 0.1f), At(U'/', 0)};
  EXPECT_EQ(Utf8Text(text), "A\xC3\x84\xC2\xB7/");
  EXPECT_TRUE(IsDoubtful(text[2]));
  EXPECT_FALSE(IsDoubtful(text[0]));
  EXPECT_TRUE(IsDoubtful(At(U'E', 0, kDoubtfulConfidence - 0.01f)));

  EXPECT_DOUBLE_EQ(SecondsAt(11025 * 3), 3.0);
  // 22050 samples before the last one received: two seconds earlier.
  EXPECT_EQ(TimeOfSample(kNoon, 44100, 22050), kNoon - seconds{2});
  EXPECT_EQ(TimeOfSample(kNoon, 100, 200), kNoon) << "a sample not yet heard is now";

  EXPECT_EQ(ArchiveTextRow(kNoon + seconds{5}, TextLine{3, 0, 10, {At(U'C', 0), At(U'Q', 5)}}),
            "2026-12-16 12:00:05 UTC\ttext\tCQ");
}

}  // namespace
}  // namespace qvr
