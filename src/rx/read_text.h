// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace qvr {

// What the text reader shows for a character it could not tell with enough
// confidence: a mark that is no glyph of the font, so it is never taken for
// one.
inline constexpr char32_t kNoMatchMark = U'\u00B7';

// One character the reader decided: a glyph of the transmit font (' ' for a
// space), or kNoMatchMark.
struct ReadCharacter {
  char32_t character = U' ';
  // 0..1: how sure the reader is of this character against the others that
  // fit the same place.
  float confidence = 0.0f;
  // Where the character's first column began, in samples received since the
  // receiver was made.
  uint64_t startSample = 0;
  // The number of samples it lasts.
  uint64_t samples = 0;
};

// The text read for one line of the Hell plot: the characters that began
// while the line's dots were heard.
struct TextLine {
  uint64_t line = 0;         // the plot line's number, from 0 at the receiver's start
  uint64_t startSample = 0;  // where the line's first dot was heard
  uint64_t endSample = 0;    // where its last dot was heard
  std::vector<ReadCharacter> characters;
};

}  // namespace qvr
