// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/frequency_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvr {
namespace {

using Float4 = float __attribute__((vector_size(16)));

// One row of leaky sums: sum = sum x decay + energy, cell by cell, four at
// a time (the same multiply and add as one at a time, so the same values).
// Returns the row's largest sum.
float UpdateRow(float* sum, const float* energy, size_t n, float decay) {
  const Float4 d = {decay, decay, decay, decay};
  Float4 most = {-1e30f, -1e30f, -1e30f, -1e30f};
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Float4 s, e;
    std::memcpy(&s, sum + k, sizeof s);
    std::memcpy(&e, energy + k, sizeof e);
    s = s * d + e;
    std::memcpy(sum + k, &s, sizeof s);
    most = s > most ? s : most;
  }
  float largest = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
  for (; k < n; ++k) {
    sum[k] = sum[k] * decay + energy[k];
    largest = std::max(largest, sum[k]);
  }
  return largest;
}

}  // namespace

void FrequencyTracker::Reset(size_t bins, double binHz, double frameSeconds, double maxDriftHzPerSecond,
                             double memoryFrames, double curveHzPerSecond2) {
  bins_ = bins;
  decay_ = static_cast<float>(1.0 - 1.0 / memoryFrames);
  // Neighbouring hypotheses part by at most one bin over the memory, so a
  // drift between two of them stays within half a bin of one.
  const double memorySeconds = memoryFrames * frameSeconds;
  const double spacing = binHz / memorySeconds;
  const int each = static_cast<int>(std::ceil(maxDriftHzPerSecond / spacing));
  rates_.clear();
  drifts_.clear();
  for (int i = -each; i <= each; ++i) {
    const double drift = each == 0 ? 0.0 : maxDriftHzPerSecond * i / each;
    drifts_.push_back(static_cast<float>(drift));
    rates_.push_back(static_cast<float>(drift * frameSeconds / binHz));
  }
  // The curved sets only where a path bending at that rate leaves a straight
  // one by more than half a bin within the memory (over the memory a bend
  // of c t^2 / 2 from the tangent, a quarter of it from the best line).
  curves_.assign(1, 0.0f);
  curveSteps_.assign(1, 0.0f);
  if (each > 0 && curveHzPerSecond2 * memorySeconds * memorySeconds / 8.0 > binHz / 2.0) {
    const double hypothesisSpacing = maxDriftHzPerSecond / each;
    for (const double c : {-curveHzPerSecond2, curveHzPerSecond2, -0.5 * curveHzPerSecond2, 0.5 * curveHzPerSecond2}) {
      curves_.push_back(static_cast<float>(c));
      curveSteps_.push_back(static_cast<float>(c * frameSeconds / hypothesisSpacing));
    }
  }
  curveAt_.assign(curves_.size(), 0.0f);
  offsets_.assign(curves_.size() * rates_.size(), 0.0f);
  sums_.assign(curves_.size() * rates_.size() * bins_, 0.0f);
  bin_ = bins_ / 2;
  hypothesis_ = rates_.size() / 2;
  set_ = 0;
  drift_ = 0.0f;
  // A leaky sum of noise alone (normalised energies of variance about 2)
  // has a standard deviation of sqrt(2 / (1 - decay^2)).
  const double d = decay_;
  const double noiseSigma = std::sqrt(2.0 / (1.0 - d * d));
  // A neighbour must beat the track's own cell by two of them, a far cell by
  // three more.
  slideMargin_ = static_cast<float>(2.0 * noiseSigma);
  jumpMargin_ = static_cast<float>(3.0 * noiseSigma);
  // A far cell on a curved path or at a fast drift, one more: those hold
  // up to ten times as many cells as the plain drifts (3 characters per
  // minute), so their noise would otherwise beat the track more often.
  farMargin_ = static_cast<float>(1.0 * noiseSigma);
}

void FrequencyTracker::StepSet(size_t set, int direction) {
  const size_t hypotheses = rates_.size();
  float* first = Sums(set, 0);
  float* offsets = offsets_.data() + set * hypotheses;
  // The sums and their pending shifts move with their paths' drift; the
  // hypothesis that comes in at the end starts empty.
  if (direction > 0) {
    std::memmove(first + bins_, first, (hypotheses - 1) * bins_ * sizeof(float));
    std::fill(first, first + bins_, 0.0f);
    std::memmove(offsets + 1, offsets, (hypotheses - 1) * sizeof(float));
    offsets[0] = 0.0f;
    if (set == set_ && hypothesis_ + 1 < hypotheses) ++hypothesis_;
  } else {
    std::memmove(first, first + bins_, (hypotheses - 1) * bins_ * sizeof(float));
    std::fill(first + (hypotheses - 1) * bins_, first + hypotheses * bins_, 0.0f);
    std::memmove(offsets, offsets + 1, (hypotheses - 1) * sizeof(float));
    offsets[hypotheses - 1] = 0.0f;
    if (set == set_ && hypothesis_ > 0) --hypothesis_;
  }
}

void FrequencyTracker::AddFrame(std::span<const float> normalisedEnergy) {
  const size_t n = std::min(bins_, normalisedEnergy.size());
  if (n == 0) return;
  const size_t hypotheses = rates_.size();
  float best = -1e30f;
  size_t bestBin = 0;
  size_t bestHypothesis = 0;
  size_t bestSet = 0;
  for (size_t set = 0; set < curves_.size(); ++set) {
    if (curveSteps_[set] != 0.0f) {
      curveAt_[set] += curveSteps_[set];
      while (curveAt_[set] >= 0.5f) StepSet(set, 1), curveAt_[set] -= 1.0f;
      while (curveAt_[set] < -0.5f) StepSet(set, -1), curveAt_[set] += 1.0f;
    }
    // From no drift outwards, so that among equal cells (a clean tone heard
    // by every hypothesis at first) the slowest drift is found first.
    for (size_t i = 0; i < hypotheses; ++i) {
      const size_t middle = hypotheses / 2;
      const size_t h = i % 2 == 1 ? middle + (i + 1) / 2 : middle - i / 2;
      float* sum = Sums(set, h);
      float& offset = offsets_[set * hypotheses + h];
      const bool tracked = set == set_ && h == hypothesis_;
      // Move the sums along the hypothesis' drift, a whole bin at a time; the
      // bin that comes in at the edge starts empty. The track moves with its
      // own hypothesis' sums.
      offset += rates_[h];
      while (offset >= 0.5f) {
        std::memmove(sum + 1, sum, (bins_ - 1) * sizeof(float));
        sum[0] = 0.0f;
        offset -= 1.0f;
        if (tracked && bin_ + 1 < n) ++bin_;
      }
      while (offset < -0.5f) {
        std::memmove(sum, sum + 1, (bins_ - 1) * sizeof(float));
        sum[bins_ - 1] = 0.0f;
        offset += 1.0f;
        if (tracked && bin_ > 0) --bin_;
      }
      // The strongest cell is the first of the row's largest, as a running
      // search finds it.
      const float top = UpdateRow(sum, normalisedEnergy.data(), n, decay_);
      if (const float weighed = top - (set != 0 || std::abs(drifts_[h]) > kPlainDriftHzPerSecond ? farMargin_ : 0.0f);
          weighed > best) {
        best = weighed;
        bestBin = static_cast<size_t>(std::find(sum, sum + n, top) - sum);
        bestHypothesis = h;
        bestSet = set;
      }
    }
  }
  // The track slides to the strongest cell next to it (in any set), and jumps
  // elsewhere only when a cell beats it by a margin: at a low SNR the
  // strongest of thousands of cells of noise often beats the signal for a
  // moment, and in a word space the track should wait where the signal was
  // going. Even a neighbour must beat it by a little: near the noise a weak
  // steady signal's cell stands barely above its neighbours, and the track
  // would otherwise wander off it in drift and frequency during every pause.
  size_t heldBin = std::min(bin_, n - 1);
  size_t heldHypothesis = hypothesis_;
  size_t heldSet = set_;
  float held = Sums(heldSet, heldHypothesis)[heldBin] + slideMargin_;
  const size_t h0 = hypothesis_ > 0 ? hypothesis_ - 1 : 0;
  const size_t h1 = std::min(hypothesis_ + 1, hypotheses - 1);
  const size_t k0 = bin_ > 0 ? bin_ - 1 : 0;
  const size_t k1 = std::min(bin_ + 1, n - 1);
  for (size_t set = 0; set < curves_.size(); ++set) {
    for (size_t h = h0; h <= h1; ++h) {
      const float* sum = Sums(set, h);
      for (size_t k = k0; k <= k1; ++k) {
        if (sum[k] > held) held = sum[k], heldBin = k, heldHypothesis = h, heldSet = set;
      }
    }
  }
  if (best > held + jumpMargin_) heldBin = bestBin, heldHypothesis = bestHypothesis, heldSet = bestSet;
  bin_ = heldBin;
  hypothesis_ = heldHypothesis;
  set_ = heldSet;
  drift_ = drifts_[hypothesis_];

  binOffset_ = 0.0f;
  if (bin_ > 0 && bin_ + 1 < n) {
    const float* sum = Sums(set_, hypothesis_);
    const double below = sum[bin_ - 1], at = sum[bin_], above = sum[bin_ + 1];
    const double curvature = below - 2.0 * at + above;
    if (curvature < 0.0) {
      binOffset_ = static_cast<float>(std::clamp(0.5 * (below - above) / curvature, -0.5, 0.5));
    }
  }
}

}  // namespace qvr
