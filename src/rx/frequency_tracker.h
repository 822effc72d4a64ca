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
//
// An aircraft pass curves: its drift changes fastest well before and after
// the crossing. Where the memory is long enough for that to matter, two more
// sets of sums follow paths whose drift itself changes at +-curve: each set's
// sums move from one drift hypothesis to the next as its drift changes, so a
// curving tone still adds up in one cell.
class FrequencyTracker {
 public:
  // Drifts beyond this, like the curved paths, are rarer than the noise
  // cells they add: the track jumps to them only by a further margin.
  static constexpr float kPlainDriftHzPerSecond = 6.0f;

  // bins: the width of the spectra. binHz and frameSeconds scale the drift
  // hypotheses, which span +-maxDriftHzPerSecond; memoryFrames is the time
  // constant of the sums, in frames; curveHzPerSecond2 the change of drift
  // the curved sets follow (none below half a bin of bend over the memory).
  void Reset(size_t bins, double binHz, double frameSeconds, double maxDriftHzPerSecond, double memoryFrames,
             double curveHzPerSecond2 = 0.0);

  // One spectrum, in units of its noise floor (see TrackingReceiver).
  void AddFrame(std::span<const float> normalisedEnergy);

  size_t Bin() const { return bin_; }
  // Where between its neighbours the tone lies, -0.5..0.5 bins from Bin():
  // the peak of a parabola through the track's sums at the three bins.
  float BinOffset() const { return binOffset_; }
  float DriftHzPerSecond() const { return drift_; }
  size_t Hypotheses() const { return rates_.size(); }
  // The difference between neighbouring drift hypotheses, Hz per second.
  float DriftSpacingHzPerSecond() const { return drifts_.size() > 1 ? drifts_[1] - drifts_[0] : 0.0f; }
  // How many sets of sums: 1, or 3 with the curved ones.
  size_t Sets() const { return curveSteps_.size(); }
  // The track's change of drift, Hz per second per second (0 off the curved sets).
  float CurveHzPerSecond2() const { return curves_[set_]; }

 private:
  float* Sums(size_t set, size_t h) { return sums_.data() + (set * rates_.size() + h) * bins_; }
  // Moves a set's sums one drift hypothesis up (+1) or down (-1).
  void StepSet(size_t set, int direction);

  size_t bins_ = 0;
  float decay_ = 0.0f;
  std::vector<float> rates_;       // bins per frame, one per hypothesis
  std::vector<float> drifts_;      // the same in Hz per second
  std::vector<float> curves_;      // per set, Hz per second per second
  std::vector<float> curveSteps_;  // per set, hypotheses per frame
  std::vector<float> curveAt_;     // per set, hypothesis step not yet taken
  std::vector<float> offsets_;     // per set and hypothesis: shift not yet applied, bins, within +-0.5
  std::vector<float> sums_;        // set after set, hypothesis after hypothesis, bins_ each
  float slideMargin_ = 0.0f;       // how much a neighbour must beat the track by
  float jumpMargin_ = 0.0f;        // how much more a far cell must beat it by
  float farMargin_ = 0.0f;         // and more still on a curved path or beyond kPlainDriftHzPerSecond
  size_t bin_ = 0;
  size_t hypothesis_ = 0;
  size_t set_ = 0;
  float binOffset_ = 0.0f;
  float drift_ = 0.0f;
};

}  // namespace qvr
