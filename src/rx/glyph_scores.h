// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/speed.h"

namespace qvr {

// What the text reader measured of every glyph of the font at every block
// of one stretch of reading: the glyph's log-likelihood against noise for a
// character starting at that block (TextReader::FontGlyphs gives the glyphs'
// order, widths and costs). Repeats of a text are stacked by adding these.
struct GlyphScores {
  Speed speed = Speed::Cpm3;
  // Which recording (or receiver run) the samples count in: stretches of
  // one timeline may be compared by their samples, others not.
  uint32_t timeline = 0;
  uint64_t originSample = 0;  // where block 0 begins, in samples received
  uint32_t blockSamples = 0;
  size_t glyphCount = 0;
  // Block after block, a score per glyph; 0 (no evidence either way) where
  // a glyph would run past what was heard.
  std::vector<float> scores;
  // By glyph, the sum over the blocks scored of how far the best of the
  // reader's oscillators stood above the one at its frequency: in noise
  // the best of several stands above any one, which a sum of repeats would
  // take for a signal. `excessBlocks` blocks were summed.
  std::vector<double> oscillatorExcess;
  int64_t excessBlocks = 0;
  double MeanExcess(size_t glyph) const {
    return excessBlocks == 0 ? 0.0 : oscillatorExcess[glyph] / static_cast<double>(excessBlocks);
  }

  int64_t Blocks() const { return glyphCount == 0 ? 0 : static_cast<int64_t>(scores.size() / glyphCount); }
  // 0 outside the stretch.
  float At(int64_t block, size_t glyph) const {
    if (block < 0 || block >= Blocks()) return 0.0f;
    return scores[static_cast<size_t>(block) * glyphCount + glyph];
  }
};

}  // namespace qvr
