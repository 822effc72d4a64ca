// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "common/utc_time.h"
#include "rx/read_text.h"

namespace qvr {

// A plot line's read text with the UTC time its first dot was heard.
struct ReadTextLine {
  uint64_t line = 0;
  UtcTime start{};
  std::vector<ReadCharacter> characters;
};

// The text the station's receiver has read, as the window shows it: the
// last kKeptLines plot lines, each once all its characters are decided, and
// the characters decided since, which belong to the line being printed.
class ReadTextLog {
 public:
  static constexpr size_t kKeptLines = 500;

  // A character as the reader decided it; `heard` is when it began.
  void CharacterDecided(const ReadCharacter& character, UtcTime heard);
  // A plot line with all its characters; they leave the pending ones. (A
  // restart of the reader decides what is pending, so nothing is dropped.)
  // `start` and `end` are when its first and last dots were heard.
  void LineRead(const TextLine& line, UtcTime start, UtcTime end);

  // Lines ever read; the kept ones are the last Lines().size() of them.
  uint64_t LinesRead() const { return linesRead_; }
  const std::deque<ReadTextLine>& Lines() const { return lines_; }
  // The characters of the line being printed, and when that line began:
  // where the last line read ended, or before any, when its first
  // character began.
  const std::vector<ReadCharacter>& Pending() const { return pending_; }
  UtcTime PendingStart() const;
  // Grows with every change, so a mirror redraws only after one.
  uint64_t Revision() const { return revision_; }

 private:
  std::deque<ReadTextLine> lines_;
  std::vector<ReadCharacter> pending_;
  UtcTime firstHeard_{};  // when the first character read began
  UtcTime lastLineEnd_{};
  uint64_t linesRead_ = 0;
  uint64_t revision_ = 0;
};

}  // namespace qvr
