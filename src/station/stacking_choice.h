// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "rx/text_stacker.h"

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

}  // namespace qvr
