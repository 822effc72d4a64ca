// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace qvr {

// How many repeats of the text one recording carries: `signal` carried by
// the aircraft, then `noise` repeats' time of noise alone (the aircraft
// gone).
struct RepeatCount {
  int signal = 1;
  int noise = 0;
};

struct StackingBenchOptions {
  int seeds = 10;
  int threads = 2;
  std::vector<int> speeds = {0, 2};  // speed modes
  std::vector<double> snrs;          // empty: each speed's own grid
  std::vector<RepeatCount> counts;   // the rows of the repeats' tables; none: no such tables
  bool clock = true;                 // the clock error's table
  std::vector<double> clockSnrs;     // empty: each speed's own
  double noiseHours = 1.0;           // noise alone stacked; 0: not run
  // Each repeat's Doppler: an offset within +-offsetHz and a drift within
  // +-driftHzPerSecond, drawn uniformly.
  double offsetHz = 40.0;
  double driftHzPerSecond = 1.0;
};

// The readability bench's stacking rows: repeats of the text through their
// own channels, stacked by StackRepeats and scored against one copy of the
// text; the clock error it estimates; noise alone stacked. Prints the
// tables; returns the process's exit code.
int RunStackingBench(const StackingBenchOptions& options);

}  // namespace qvr
