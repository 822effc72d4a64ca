// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/repeat_stack.h"

#include <algorithm>
#include <cmath>

namespace qvr {

// Cleans the operator's choice, sizes the score history from it and holds the last stacked text.
// Non-finite numbers go before the comparison, since a NaN never equals itself and would make
// every call a change.
void RepeatStack::Choose(const StackingChoice& choice) {
  StackingChoice kept = choice;
  kept.periodSeconds =
      std::isfinite(choice.periodSeconds) ? std::clamp(choice.periodSeconds, 0.0, kMaxPeriodSeconds) : 0.0;
  if (kept.clockPpm && !std::isfinite(*kept.clockPpm)) kept.clockPpm.reset();
  if (kept.clockPpm) kept.clockPpm = std::clamp(*kept.clockPpm, -kMaxSenderClockPpm, kMaxSenderClockPpm);
  if (kept == choice_) return;
  // A new clock error alone keeps the old text until the next stacking.
  const bool fresh = !kept.on || kept.periodSeconds != choice_.periodSeconds;
  choice_ = kept;
  if (fresh) Forget();
  ++revision_;
}

double RepeatStack::KeptSeconds() const {
  if (!choice_.on) return 0.0;
  if (choice_.periodSeconds <= 0.0) return kMaxKeptSeconds;
  // A 60 s period keeps 480 s; from 225 s up the 1800 s cap holds.
  return std::min(kKeptPeriods * choice_.periodSeconds, kMaxKeptSeconds);
}

void RepeatStack::Stack(std::span<const GlyphScores> kept, Speed speed) {
  if (!choice_.on) return;
  // The stacker takes the stretches of the first one's speed: from the
  // first of this speed on, the others' are left out.
  const auto first = std::find_if(kept.begin(), kept.end(), [speed](const GlyphScores& s) { return s.speed == speed; });
  StackOptions options;
  options.periodSeconds = choice_.periodSeconds;
  if (choice_.clockPpm) options.clockPpm = *choice_.clockPpm;
  // With no stretch of this speed the span is empty, yet the result still replaces the old text.
  text_ = StackRepeats(kept.subspan(static_cast<size_t>(first - kept.begin())), options);
  stacked_ = true;
  ++revision_;
}

void RepeatStack::Forget() {
  // Nothing stacked leaves the revision alone, sparing a redraw.
  if (!stacked_) return;
  text_ = StackedText{};
  stacked_ = false;
  ++revision_;
}

}  // namespace qvr
