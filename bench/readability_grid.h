// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

namespace qvr {

// A comma-separated list of numbers.
inline std::vector<double> NumberList(const char* text) {
  std::vector<double> values;
  for (const char* p = text; *p;) {
    values.push_back(std::atof(p));
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return values;
}

// The SNR at which the mean readable count crosses half the text, from the
// strong end of the grid (SNRs in descending order); NaN when it never does.
inline double HalfReadSnr(const std::vector<double>& snrs, const std::vector<double>& read, double half) {
  for (size_t k = 0; k + 1 < snrs.size(); ++k) {
    if (read[k] >= half && read[k + 1] < half) {
      return snrs[k] + (snrs[k + 1] - snrs[k]) * (read[k] - half) / (read[k] - read[k + 1]);
    }
  }
  return std::nan("");
}

inline int CpmOf(int speedMode) { return speedMode == 0 ? 3 : speedMode == 1 ? 6 : 12; }

}  // namespace qvr
