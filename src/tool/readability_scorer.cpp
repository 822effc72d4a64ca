// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/readability_scorer.h"

#include <cmath>

#include "common/display_geometry.h"
#include "tx/glyph_table.h"

namespace qvr {
namespace {

// Reads a plot picture back into grey levels, builds the on and off frames a text would take, and
// correlates the two to judge which characters came through. Levels and patterns share one layout,
// column after column from the bottom row up, so they can be compared index by index.
// ScoreReadability first aligns the whole text with the levels, then walks it glyph by glyph from
// the start it found.
void AppendGlyph(std::vector<float>& frames, const GlyphRecord& glyph) {
  for (uint32_t c = 0; c < glyph.columnCount; ++c) {
    for (int row = 0; row < kGlyphRows; ++row) {
      const float on = (glyph.columns[c] >> row) & 1u ? 1.0f : 0.0f;
      frames.push_back(on);
      frames.push_back(on);
    }
  }
}

// Pearson correlation of levels[at .. at + pattern.size()) with the pattern;
// frames beyond the levels count as white. 0 when either side is flat.
double Correlation(std::span<const int> levels, size_t at, std::span<const float> pattern) {
  const double n = static_cast<double>(pattern.size());
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const double x = at + i < levels.size() ? levels[at + i] : 0.0;
    const double y = pattern[i];
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  // Both variances and the covariance below are left multiplied by n; the factor cancels in the
  // quotient.
  const double vx = sxx - sx * sx / n;
  const double vy = syy - sy * sy / n;
  if (vx <= 0.0 || vy <= 0.0) return 0.0;
  return (sxy - sx * sy / n) / std::sqrt(vx * vy);
}

}  // namespace

std::vector<int> PlotFrameLevels(const Picture& plot, int lastLineColumns) {
  const int lines = plot.height / kPlotLineRows;
  std::vector<int> levels;
  for (int line = 0; line < lines; ++line) {
    const int columns = line == lines - 1 ? lastLineColumns : kPlotColumnsPerLine;
    const int lowerTop = line * kPlotLineRows + kPlotDotsPerColumn;
    for (int k = 0; k < columns; ++k) {
      // Column k has moved two pixels left for each column completed after it.
      const int x = plot.width - 1 - 2 * (columns - k);
      // Picture rows run downward, so counting down from the last row gives the bottom dot first.
      // As for x, with three columns the last one is read at width - 3 and the first at width - 7.
      for (int row = kPlotDotsPerColumn - 1; row >= 0; --row) {
        const ColorRef c =
            plot.pixels[static_cast<size_t>(lowerTop + row) * static_cast<size_t>(plot.width) + static_cast<size_t>(x)];
        // Only the low byte, red, is read: white 255 becomes 0 and black 0 becomes 255.
        levels.push_back(255 - static_cast<int>(c & 0xFF));
      }
    }
  }
  return levels;
}

std::vector<float> SentFramePattern(std::string_view text) {
  std::vector<float> frames;
  for (const char ch : text) {
    const auto code = static_cast<uint8_t>(ch);
    if (ch == ' ') {
      frames.insert(frames.end(), 4 * kPlotDotsPerColumn, 0.0f);
    } else if (code >= kFirstGlyphCode && code <= kLastGlyphCode) {
      AppendGlyph(frames, GlyphFor(code));
    }
  }
  return frames;
}

std::vector<CharacterScore> ScoreReadability(std::span<const int> levels, std::string_view text, size_t searchFrames) {
  const std::vector<float> whole = SentFramePattern(text);
  size_t offset = 0;
  // Below any correlation, so the first finite result replaces it. On equal results the earliest
  // offset stays.
  double best = -2.0;
  for (size_t d = 0; d < searchFrames; ++d) {
    if (const double c = Correlation(levels, d, whole); c > best) best = c, offset = d;
  }

  std::vector<CharacterScore> scores;
  size_t from = offset;
  for (const char ch : text) {
    const auto code = static_cast<uint8_t>(ch);
    if (code < kFirstGlyphCode || code > kLastGlyphCode) {
      // The steps must match SentFramePattern: a space takes its blank frames and any other
      // character without a glyph takes none. Otherwise every later character would be compared at
      // the wrong place.
      if (ch == ' ') from += 4 * kPlotDotsPerColumn;
      continue;
    }
    std::vector<float> sent;
    AppendGlyph(sent, GlyphFor(code));
    CharacterScore score{ch, Correlation(levels, from, sent), false};
    bool bestInFont = true;
    for (uint8_t other = kFirstGlyphCode; other <= kLastGlyphCode && bestInFont; ++other) {
      std::vector<float> candidate;
      AppendGlyph(candidate, GlyphFor(other));
      candidate.resize(sent.size(), 0.0f);
      if (candidate == sent) continue;
      // A tie counts against the sent glyph, and the first rival that is as good ends the search.
      if (Correlation(levels, from, candidate) >= score.correlation) bestInFont = false;
    }
    score.readable = bestInFont && score.correlation >= kReadableFloor;
    scores.push_back(score);
    from += sent.size();
  }
  return scores;
}

int ReadableCharacters(std::span<const int> levels, std::string_view text) {
  int n = 0;
  for (const CharacterScore& s : ScoreReadability(levels, text)) n += s.readable;
  return n;
}

}  // namespace qvr
