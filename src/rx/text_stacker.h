// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "rx/glyph_scores.h"
#include "rx/read_text.h"

namespace qvr {

// The largest sender's sound-card clock error taken, ppm either way: 1 %,
// a cheap card.
inline constexpr double kMaxSenderClockPpm = 10000.0;

// How to look for the repeats of a text.
struct StackOptions {
  // The period the text repeats with, seconds; 0: found from the repeats'
  // agreement (or, with an expected text, from where it matches).
  double periodSeconds = 0.0;
  // The text that repeats, when the operator knows it; empty: read from
  // the stack itself.
  std::u32string expectedText;
  // The sender's sound-card clock error, ppm (positive: its card runs
  // fast), when the operator knows it; NaN: estimated from the repeats.
  double clockPpm = std::numeric_limits<double>::quiet_NaN();
};

// One repeat the stacker found.
struct StackedRepeat {
  uint32_t timeline = 0;
  uint64_t startSample = 0;  // where the repeat begins, in its timeline
  // Its share in the stack, 0..1, from how well it matches the text: a
  // repeat the aircraft did not carry adds next to nothing.
  double weight = 0.0;
};

struct StackedText {
  // The text read from the aligned repeats added up; each character's
  // startSample counts from the start of a repeat.
  std::vector<ReadCharacter> characters;
  std::vector<StackedRepeat> repeats;  // found, in timeline and time order
  size_t added = 0;                    // how many of them carried weight
  uint64_t periodSamples = 0;          // a repeat's length as stacked
  // The sender's clock error used (given, or estimated from repeats a
  // whole number of columns apart; NaN when neither).
  double clockPpm = std::numeric_limits<double>::quiet_NaN();
  bool clockEstimated = false;
};

// Finds the repeats of a text in the glyph scores of one or more
// recordings (stretches of one speed; others are left out), aligns them,
// adds their scores with weights from their own strength and reads the
// sum with the reader's programme.
StackedText StackRepeats(std::span<const GlyphScores> stretches, const StackOptions& options);

}  // namespace qvr
