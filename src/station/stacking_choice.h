// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace qvr {

// Whether the station adds up the repeats of a text it keeps hearing (a
// beacon, a sked's text sent again and again, each aircraft carrying a
// piece), and how it finds them.
struct StackingChoice {
  bool on = false;
  // How often the text repeats, seconds; 0: found from the repeats.
  double periodSeconds = 0.0;
  // The sender's sound-card clock error, ppm (positive: its card runs
  // fast), when the operator knows it; none: estimated from the repeats.
  std::optional<double> clockPpm;

  bool operator==(const StackingChoice&) const = default;
};

// The sender's clock error the operator may give, ppm either way: 1 %, a
// cheap card.
inline constexpr double kMaxSenderClockPpm = 10000.0;

}  // namespace qvr
