// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace qvr {

// Follows a drifting, keyed tone through a range of bins. For each of a set
// of drift hypotheses it keeps a leaky sum of the recent spectra, each spectrum
// moved along that drift, so a tone drifting at one of the hypotheses adds up
// in one cell while noise spreads out. The strongest cell gives the track: its
// bin now and its drift. Silences (character gaps, fades) just let the sums
// decay; the track returns to the signal when it is heard again.
class FrequencyTracker {
 public:
  // bins: the width of the spectra. binHz and frameSeconds scale the drift
  // hypotheses, which span +-maxDriftHzPerSecond; memoryFrames is the time
  // constant of the sums, in frames.
  void Reset(size_t bins, double binHz, double frameSeconds, double maxDriftHzPerSecond, double memoryFrames);

  // One spectrum, in units of its noise floor (see TrackingReceiver).
  void AddFrame(std::span<const float> normalisedEnergy);

  size_t Bin() const { return bin_; }
  // Where between its neighbours the tone lies, -0.5..0.5 bins from Bin():
  // the peak of a parabola through the track's sums at the three bins.
  float BinOffset() const { return binOffset_; }
  float DriftHzPerSecond() const { return drift_; }
  size_t Hypotheses() const { return rates_.size(); }

 private:
  size_t bins_ = 0;
  float decay_ = 0.0f;
  std::vector<float> rates_;    // bins per frame, one per hypothesis
  std::vector<float> drifts_;   // the same in Hz per second
  std::vector<float> offsets_;  // shift not yet applied, bins, within +-0.5
  std::vector<float> sums_;     // hypothesis after hypothesis, bins_ each
  float slideMargin_ = 0.0f;    // how much a neighbour must beat the track by
  float jumpMargin_ = 0.0f;     // how much more a far cell must beat it by
  size_t bin_ = 0;
  size_t hypothesis_ = 0;
  float binOffset_ = 0.0f;
  float drift_ = 0.0f;
};

}  // namespace qvr
