// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/clock_error.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvr {
namespace {

// Taps either side of the read position, and the kernel's steps per input
// sample in its table (linear between them: under 2e-6 of the peak off).
constexpr int kHalfTaps = 64;
constexpr int kPhases = 1024;
// The Kaiser window's shape: about 90 dB down in the stop band, a transition
// of 0.045 of the rate over 128 taps.
constexpr double kKaiserBeta = 9.0;
constexpr double kTransition = 0.045;

// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; term > 1e-17 * sum; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// The ratio of the sender's rate to the nominal one.
double RateRatio(double ppm) { return 1.0 + ppm * 1e-6; }

// The kernel, row p for the read position p / kPhases past a sample: tap k
// weighs input sample k - kHalfTaps + 1 from there. The stop band begins at
// half the slower of the two rates, so neither the input's images nor tones a
// fast card lifts past half the output's rate come through.
std::vector<double> KernelTable(double ratio) {
  const double stopEdge = 0.5 * std::min(1.0, 1.0 / ratio);
  const double cutoff = stopEdge - kTransition / 2.0;
  const double windowNorm = BesselI0(kKaiserBeta);
  std::vector<double> table(static_cast<size_t>(kPhases + 1) * 2 * kHalfTaps);
  for (int p = 0; p <= kPhases; ++p) {
    for (int k = 0; k < 2 * kHalfTaps; ++k) {
      const double t = static_cast<double>(k - kHalfTaps + 1) - static_cast<double>(p) / kPhases;
      const double edge = t / kHalfTaps;
      double value = 0.0;
      if (std::abs(edge) < 1.0) {
        const double x = 2.0 * cutoff * t;
        const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        value = 2.0 * cutoff * sinc * BesselI0(kKaiserBeta * std::sqrt(1.0 - edge * edge)) / windowNorm;
      }
      table[static_cast<size_t>(p) * 2 * kHalfTaps + static_cast<size_t>(k)] = value;
    }
  }
  return table;
}

}  // namespace

size_t ClockErrorLength(size_t inputLength, double ppm) {
  return static_cast<size_t>(std::ceil(static_cast<double>(inputLength) / RateRatio(ppm)));
}

std::vector<double> ResampleForClockError(std::span<const int16_t> samples, double ppm) {
  const double ratio = RateRatio(ppm);
  const std::vector<double> table = KernelTable(ratio);
  const auto n = static_cast<int64_t>(samples.size());
  std::vector<double> out(ClockErrorLength(samples.size(), ppm));
  constexpr size_t kRow = 2 * kHalfTaps;
  for (size_t m = 0; m < out.size(); ++m) {
    const double position = static_cast<double>(m) * ratio;
    const double whole = std::floor(position);
    const double phase = (position - whole) * kPhases;
    const auto row = std::min(static_cast<int>(phase), kPhases - 1);
    const double between = phase - row;
    const double* lower = &table[static_cast<size_t>(row) * kRow];
    const double* upper = lower + kRow;
    const int64_t first = static_cast<int64_t>(whole) - kHalfTaps + 1;
    // Only the taps that fall on the recording: it is silent outside.
    const int64_t from = std::max<int64_t>(0, -first);
    const int64_t to = std::min<int64_t>(static_cast<int64_t>(kRow), n - first);
    double sum = 0.0;
    for (int64_t k = from; k < to; ++k) {
      const double weight = lower[k] + between * (upper[k] - lower[k]);
      sum += weight * static_cast<double>(samples[static_cast<size_t>(first + k)]);
    }
    out[m] = sum;
  }
  return out;
}

}  // namespace qvr
