// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "tool/hell_decoder.h"

namespace qvr {

// What a Hell plot shows, one grey level per analysis frame (0 white .. 255
// black) in time order, read from the lower copy of every text line of a
// decoder's plot picture; the last line holds `lastLineColumns` columns.
std::vector<int> PlotFrameLevels(const Picture& plot, int lastLineColumns);

// The frames a text takes on air, two per Hell pixel, rows bottom first:
// 1 for tone, 0 for silence; a space is four blank columns.
std::vector<float> SentFramePattern(std::string_view text);

struct CharacterScore {
  char sent;
  double correlation;  // of the received levels with the sent glyph's frames
  bool readable;
};

// The correlation a glyph must reach to count as read.
inline constexpr double kReadableFloor = 0.5;

// Scores a received plot against the text that was sent. The start of the
// text in the plot is not known: the whole text's pattern is slid over the
// first `searchFrames` frames and the best (Pearson) correlation fixes where
// every character lies. A character is readable when the levels over its
// frames correlate with its own glyph at least kReadableFloor and better
// than with every other glyph of the font (each cut or padded with blank
// frames to the sent glyph's length; glyphs that then look the same, the
// lower-case letters, do not compete).
std::vector<CharacterScore> ScoreReadability(std::span<const int> levels, std::string_view text,
                                             size_t searchFrames = 6 * 28);

// How many characters of `text` are readable (spaces are not counted).
int ReadableCharacters(std::span<const int> levels, std::string_view text);

}  // namespace qvr
