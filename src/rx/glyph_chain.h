// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "rx/read_text.h"

namespace qvr {

// The reader's dynamic programme over block positions, apart from where the
// glyphs' scores come from (the reader's own strokes, or the added scores
// of repeats of a text): it chains glyphs of their own widths and the word
// space (within a text one starts where the last ended, a block either way
// allowed) and idle stretches (noise, pauses; entering a character from
// idle costs a threshold, which keeps noise from reading as text), and
// decides characters by tracing the best chain back from the newest block.
class GlyphChain {
 public:
  struct Glyph {
    char32_t character;
    int32_t width;  // blocks
    double cost;    // the glyph's prior, as a cost
  };
  using CharacterSink = std::function<void(const ReadCharacter&)>;

  // The glyphs, narrowest first (the programme groups them by width).
  void SetGlyphs(std::vector<Glyph> glyphs);
  const std::vector<Glyph>& Glyphs() const { return glyphs_; }
  int32_t Widest() const { return widest_; }

  // The programme afresh, its block 0 starting at `origin` (a sample) and
  // each block `blockSamples` long.
  void Restart(uint64_t origin, uint32_t blockSamples);
  void SetOrigin(uint64_t origin) { origin_ = origin; }
  int64_t Blocks() const { return blocks_; }
  // The best chain's score through the newest block: its log-likelihood
  // against reading nothing, less the costs.
  double BestScore() const { return std::max(endScore_[At(blocks_)], idleScore_[At(blocks_)]); }
  uint64_t SampleOf(int64_t block) const {
    return origin_ + static_cast<uint64_t>(block > 0 ? block : 0) * blockSamples_;
  }

  // One block more. `scoreOf(g, start)`: glyph g's log-likelihood against
  // noise for a start at that block; only starts that end at the newest
  // block are asked for.
  template <class Score>
  void Advance(Score&& scoreOf);

  // Hands the sink every character of the best chain that ends by
  // `through` and was not handed before, with the word spaces of the idle
  // gaps before it. `scoreNow(g, start)`: glyph g's score as it stands now,
  // for the character's confidence against the glyphs that fit its place.
  // False when everything through there was handed already.
  bool Release(int64_t through, const std::function<double(size_t, int64_t)>& scoreNow, const CharacterSink& sink);

  // Blocks of history the programme keeps: more than the widest glyph and
  // the delay of a decision.
  static constexpr int64_t kRing = 2048;

 private:
  struct Step {
    // How the best chain reached a character's end at this block: which
    // glyph, and whether it followed a character (with a slip) or idle.
    int16_t glyph = -1;
    int8_t slip = 0;
    bool fromIdle = false;
  };
  struct Decided {
    int64_t start;
    int64_t end;
    int glyph;
  };

  static size_t At(int64_t k) { return static_cast<size_t>(k & (kRing - 1)); }
  // The best chain's characters ending after `after`, oldest first.
  void TraceBack(int64_t from, int64_t after, std::vector<Decided>& out) const;
  // `nextStart`: where the next character of the chain begins.
  void Report(const Decided& d, int64_t nextStart, const std::function<double(size_t, int64_t)>& scoreNow,
              const CharacterSink& sink);

  static constexpr double kNever = -1e300;
  // Starting a character from idle, and a slip of a block either way
  // between the characters of a word.
  static constexpr double kStartCost = 20.0;
  static constexpr double kSlipCost = 2.0;

  std::vector<Glyph> glyphs_;
  int32_t widest_ = 0;
  uint64_t origin_ = 0;
  uint32_t blockSamples_ = 1;
  std::array<double, kRing> endScore_{};   // a character ends here
  std::array<double, kRing> idleScore_{};  // idle up to here
  std::array<Step, kRing> step_{};
  std::array<int64_t, kRing> idleFrom_{};  // where the idle stretch began (a character's end)
  int64_t blocks_ = 0;
  int64_t releasedEnd_ = -1;
  std::vector<Decided> scratch_;
  std::vector<double> scores_;
};

template <class Score>
void GlyphChain::Advance(Score&& scoreOf) {
  ++blocks_;
  const int64_t n = blocks_;
  // Idle through the newest block, after idle or after a character.
  const double idle = idleScore_[At(n - 1)];
  const double ended = endScore_[At(n - 1)];
  if (ended > idle) {
    idleScore_[At(n)] = ended;
    idleFrom_[At(n)] = n - 1;
  } else {
    idleScore_[At(n)] = idle;
    idleFrom_[At(n)] = idleFrom_[At(n - 1)];
  }

  // A character ending at the newest block.
  double best = kNever;
  Step bestStep;
  int32_t width = -1;
  double before = kNever;
  Step beforeStep;
  for (size_t g = 0; g < glyphs_.size(); ++g) {
    const Glyph& glyph = glyphs_[g];
    const int64_t start = n - glyph.width;
    if (start < 0) break;  // the rest are as wide or wider
    if (glyph.width != width) {
      // The best way to reach this start, shared by the glyphs of a width.
      width = glyph.width;
      before = endScore_[At(start)];
      beforeStep = Step{-1, 0, false};
      if (start >= 1 && endScore_[At(start - 1)] - kSlipCost > before) {
        before = endScore_[At(start - 1)] - kSlipCost;
        beforeStep = Step{-1, -1, false};
      }
      if (endScore_[At(start + 1)] - kSlipCost > before) {
        before = endScore_[At(start + 1)] - kSlipCost;
        beforeStep = Step{-1, 1, false};
      }
      if (idleScore_[At(start)] - kStartCost > before) {
        before = idleScore_[At(start)] - kStartCost;
        beforeStep = Step{-1, 0, true};
      }
    }
    const double score = before + scoreOf(g, start) - glyph.cost;
    if (score > best) {
      best = score;
      bestStep = beforeStep;
      bestStep.glyph = static_cast<int16_t>(g);
    }
  }
  endScore_[At(n)] = best;
  step_[At(n)] = bestStep;
}

}  // namespace qvr
