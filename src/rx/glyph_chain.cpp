// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/glyph_chain.h"

#include <algorithm>
#include <cmath>

namespace qvr {
namespace {

// Below this share of the posterior a character reads as kNoMatchMark.
constexpr double kConfidenceFloor = 0.3;
// Gaps of more than this many spaces read as one.
constexpr int64_t kMostSpaces = 3;

}  // namespace

void GlyphChain::SetGlyphs(std::vector<Glyph> glyphs) {
  glyphs_ = std::move(glyphs);
  widest_ = 0;
  for (const Glyph& g : glyphs_) widest_ = std::max(widest_, g.width);
}

void GlyphChain::Restart(uint64_t origin, uint32_t blockSamples) {
  origin_ = origin;
  blockSamples_ = blockSamples;
  endScore_.fill(kNever);
  idleScore_.fill(kNever);
  step_.fill(Step{});
  idleFrom_.fill(-1);
  idleScore_[0] = 0.0;
  blocks_ = 0;
  releasedEnd_ = -1;
}

void GlyphChain::TraceBack(int64_t from, int64_t after, std::vector<Decided>& out) const {
  out.clear();
  const int64_t oldest = from - kRing + widest_ + 2;
  int64_t pos = from;
  bool inCharacter = endScore_[At(pos)] > idleScore_[At(pos)];
  while (pos > after && pos >= oldest) {
    if (inCharacter) {
      const Step s = step_[At(pos)];
      if (s.glyph < 0) break;
      const int64_t start = pos - glyphs_[static_cast<size_t>(s.glyph)].width;
      out.push_back({start, pos, s.glyph});
      pos = s.fromIdle ? start : start + s.slip;
      inCharacter = !s.fromIdle;
    } else {
      pos = idleFrom_[At(pos)];
      if (pos < 0) break;
      inCharacter = true;
    }
  }
  std::reverse(out.begin(), out.end());
}

bool GlyphChain::Release(int64_t through, const std::function<double(size_t, int64_t)>& scoreNow,
                         const CharacterSink& sink) {
  if (through <= releasedEnd_) return false;
  TraceBack(blocks_, std::max<int64_t>(releasedEnd_, 0), scratch_);
  for (size_t k = 0; k < scratch_.size(); ++k) {
    const Decided& d = scratch_[k];
    if (d.end > through) break;
    if (d.start < releasedEnd_ - 1) continue;  // the chain changed its mind
    Report(d, k + 1 < scratch_.size() ? scratch_[k + 1].start : blocks_, scoreNow, sink);
  }
  return true;
}

void GlyphChain::Report(const Decided& d, int64_t nextStart, const std::function<double(size_t, int64_t)>& scoreNow,
                        const CharacterSink& sink) {
  const Glyph& glyph = glyphs_[static_cast<size_t>(d.glyph)];
  // Word spaces from an idle gap since the last character.
  if (releasedEnd_ >= 0 && sink && d.start - releasedEnd_ > 1) {
    const int64_t gap = d.start - releasedEnd_;
    int64_t spaceBlocks = 1;
    for (const Glyph& g : glyphs_) {
      if (g.character == U' ') spaceBlocks = g.width;
    }
    int64_t spaces = (gap + spaceBlocks / 2) / spaceBlocks;
    if (spaces > kMostSpaces) spaces = 1;
    for (int64_t k = 0; k < spaces; ++k) {
      const int64_t from = releasedEnd_ + k * spaceBlocks;
      sink(ReadCharacter{U' ', 1.0f, SampleOf(from), static_cast<uint64_t>(spaceBlocks) * blockSamples_});
    }
  }
  releasedEnd_ = d.end;

  // The glyph's share of the posterior over the glyphs that fit its place:
  // up to where the next character begins (a wider glyph would overlap it,
  // and score that character's strokes as its own).
  const int64_t room = std::max(d.end, std::min(nextStart, blocks_));
  scores_.resize(glyphs_.size());
  double best = kNever;
  for (size_t g = 0; g < glyphs_.size(); ++g) {
    scores_[g] = d.start + glyphs_[g].width <= room ? scoreNow(g, d.start) - glyphs_[g].cost : kNever;
    best = std::max(best, scores_[g]);
  }
  double total = 0.0;
  for (const double s : scores_) total += std::exp(s - best);
  const double confidence = std::exp(scores_[static_cast<size_t>(d.glyph)] - best) / total;
  const bool sure = confidence >= kConfidenceFloor;
  if (sink) {
    sink(ReadCharacter{sure ? glyph.character : kNoMatchMark, static_cast<float>(confidence), SampleOf(d.start),
                       static_cast<uint64_t>(glyph.width) * blockSamples_});
  }
}

}  // namespace qvr
