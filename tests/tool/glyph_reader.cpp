// SPDX-License-Identifier: GPL-3.0-or-later
#include "glyph_reader.h"

#include <algorithm>

#include "tx/glyph_table.h"

namespace qvr::test {
namespace {

// Turns the decoder's picture back into a time-ordered row of dots and scores it against the font.
// FrameLevels reads grey levels from the plot, and ExpectedFrames lays out the sent text in the
// same order, 28 frames to a column. MatchGlyphs makes the levels black or white, finds one start
// offset for the whole text, then compares each glyph at its place.
constexpr int kLineColumns = (kPlotWidth - 1) / 2;
constexpr int kFramesPerColumn = 28;

// Frames of one glyph: each pixel twice, rows bottom first.
std::vector<bool> GlyphFrames(const GlyphRecord& glyph) {
  std::vector<bool> frames;
  for (uint32_t c = 0; c < glyph.columnCount; ++c) {
    for (int row = 0; row < kGlyphRows; ++row) {
      // Bit 0 of a column is its bottom row, which is sent first.
      const bool on = (glyph.columns[c] >> row) & 1u;
      frames.push_back(on);
      frames.push_back(on);
    }
  }
  return frames;
}

}  // namespace

std::vector<int> FrameLevels(const HellDecoder& decoder) {
  const Picture plot = decoder.Plot();
  const int lines = plot.height / kPlotLineRows;
  std::vector<int> levels;
  for (int line = 0; line < lines; ++line) {
    // Earlier lines are full; only the last may be partly filled, so its column count comes from
    // the decoder.
    const bool last = line == lines - 1;
    const int columns = last ? decoder.PlotColumn() : kLineColumns;
    const int lowerTop = line * kPlotLineRows + kFramesPerColumn;
    // With a plot 521 pixels wide and 3 columns done, k = 0 is read at x = 514 and k = 2 at x =
    // 518.
    for (int k = 0; k < columns; ++k) {
      // Column k has moved two pixels left for each column completed since.
      const int x = kPlotWidth - 1 - 2 * (columns - k);
      for (int row = kFramesPerColumn - 1; row >= 0; --row) {
        const ColorRef c = plot.pixels[static_cast<size_t>(lowerTop + row) * kPlotWidth + x];
        levels.push_back(255 - static_cast<int>(c & 0xFF));
      }
    }
  }
  return levels;
}

std::vector<bool> ExpectedFrames(const std::string& text) {
  std::vector<bool> frames;
  for (const char ch : text) {
    if (ch == ' ') {
      frames.insert(frames.end(), 4 * kFramesPerColumn, false);
    } else {
      const auto glyph = GlyphFrames(GlyphFor(static_cast<uint8_t>(ch)));
      frames.insert(frames.end(), glyph.begin(), glyph.end());
    }
  }
  return frames;
}

std::vector<GlyphMatch> MatchGlyphs(const HellDecoder& decoder, const std::string& text) {
  const std::vector<int> levels = FrameLevels(decoder);
  const int peak = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  std::vector<bool> dots(levels.size());
  // Half the peak decides: with a peak of 200, level 100 is a dot and 99 is not. The peak > 0 test
  // keeps a blank plot from counting as all dots.
  for (size_t i = 0; i < levels.size(); ++i) dots[i] = peak > 0 && 2 * levels[i] >= peak;

  // The analysis window lags the signal, and a resampler adds its own
  // delay: try every offset within a few columns and keep the best.
  const std::vector<bool> expected = ExpectedFrames(text);
  auto agreementAt = [&](size_t offset, size_t from, const std::vector<bool>& want) {
    size_t same = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const size_t at = offset + from + i;
      // Frames past the end of the plot count as mismatches, so text that was cut off scores
      // lower.
      same += at < dots.size() && dots[at] == want[i];
    }
    return static_cast<double>(same) / static_cast<double>(want.size());
  };
  size_t offset = 0;
  double best = -1.0;
  for (size_t d = 0; d < 3 * kFramesPerColumn; ++d) {
    // The strict comparison keeps the earliest offset on a tie. Empty text gives 0/0, which is
    // never greater, so the offset stays 0.
    if (const double a = agreementAt(d, 0, expected); a > best) best = a, offset = d;
  }

  std::vector<GlyphMatch> matches;
  size_t from = 0;
  for (const char ch : text) {
    if (ch == ' ') {
      from += 4 * kFramesPerColumn;
      continue;
    }
    const auto want = GlyphFrames(GlyphFor(static_cast<uint8_t>(ch)));
    GlyphMatch match{ch, agreementAt(offset, from, want), true};
    for (uint8_t other = kFirstGlyphCode; other <= kLastGlyphCode; ++other) {
      auto candidate = GlyphFrames(GlyphFor(other));
      // Cut or padded with blanks to the sent glyph's width, so both are scored over the same
      // frames.
      candidate.resize(want.size(), false);
      if (candidate == want) continue;  // the same picture (lower case)
      // A tie counts against the sent glyph: it has to beat every different picture outright.
      if (agreementAt(offset, from, candidate) >= match.agreement) match.bestInFont = false;
    }
    matches.push_back(match);
    from += want.size();
  }
  return matches;
}

}  // namespace qvr::test
