// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "common/speed.h"
#include "rx/glyph_scores.h"
#include "rx/text_stacker.h"
#include "station/stacking_choice.h"

namespace qvr {

// The station's stacking of repeats: the operator's choice, how long the
// receiver keeps glyph scores for it, and the text the last stacking read,
// which the window mirrors.
class RepeatStack {
 public:
  // Scores are kept for this many periods, and never longer than
  // kMaxKeptSeconds (about 43 MB at 12 chars/min).
  static constexpr double kKeptPeriods = 8.0;
  static constexpr double kMaxKeptSeconds = 30.0 * 60.0;
  // The longest period taken, seconds: longer ones are kept to this.
  static constexpr double kMaxPeriodSeconds = kMaxKeptSeconds / 2.0;

  // A new choice; its values are kept to the ranges offered. Off, or a new
  // period, forgets the text stacked so far.
  void Choose(const StackingChoice& choice);
  const StackingChoice& Choice() const { return choice_; }
  bool On() const { return choice_.on; }
  // How many seconds of glyph scores the receiver keeps for the choice; 0
  // while stacking is off.
  double KeptSeconds() const;

  // Stacks the kept stretches of `speed` (the others are another text's,
  // or the same text at another speed, and are left out).
  void Stack(std::span<const GlyphScores> kept, Speed speed);
  // Forgets the text stacked (a speed change: it was the other speed's).
  void Forget();

  // The text the last stacking read; Stacked() is false before any, or
  // after Forget().
  bool Stacked() const { return stacked_; }
  const StackedText& Text() const { return text_; }
  // Grows with every change, so a mirror redraws only after one.
  uint64_t Revision() const { return revision_; }

 private:
  StackingChoice choice_;
  StackedText text_;
  bool stacked_ = false;
  uint64_t revision_ = 0;
};

}  // namespace qvr
