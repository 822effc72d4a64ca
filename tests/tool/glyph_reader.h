// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "tool/hell_decoder.h"

namespace qvr::test {

// What the Hell plot shows, one dot per analysis frame in time order, read
// back from the decoder's picture (the lower copy of every text line).
// Levels 0 (white) .. 255 (black).
std::vector<int> FrameLevels(const HellDecoder& decoder);

// The sent text as the font's pixels, two frames each, in sending order:
// true = tone. Spaces are four blank columns.
std::vector<bool> ExpectedFrames(const std::string& text);

struct GlyphMatch {
  char sent;
  double agreement;  // share of the glyph's frames that match its pixels
  bool bestInFont;   // no other glyph of the font matches those frames as well
};

// Lines the received dots up with the sent text (the start offset is not
// known) and compares every sent glyph with the font.
std::vector<GlyphMatch> MatchGlyphs(const HellDecoder& decoder, const std::string& text);

}  // namespace qvr::test
