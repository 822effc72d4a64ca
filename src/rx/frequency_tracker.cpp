// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/frequency_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvr {

void FrequencyTracker::Reset(size_t bins, double binHz, double frameSeconds, double maxDriftHzPerSecond,
                             double memoryFrames) {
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
  offsets_.assign(rates_.size(), 0.0f);
  sums_.assign(rates_.size() * bins_, 0.0f);
  bin_ = bins_ / 2;
  drift_ = 0.0f;
}

void FrequencyTracker::AddFrame(std::span<const float> normalisedEnergy) {
  const size_t n = std::min(bins_, normalisedEnergy.size());
  if (n == 0) return;
  float best = -1e30f;
  for (size_t h = 0; h < rates_.size(); ++h) {
    float* sum = sums_.data() + h * bins_;
    // Move the sums along the hypothesis' drift, a whole bin at a time; the
    // bin that comes in at the edge starts empty.
    offsets_[h] += rates_[h];
    while (offsets_[h] >= 0.5f) {
      std::memmove(sum + 1, sum, (bins_ - 1) * sizeof(float));
      sum[0] = 0.0f;
      offsets_[h] -= 1.0f;
    }
    while (offsets_[h] < -0.5f) {
      std::memmove(sum, sum + 1, (bins_ - 1) * sizeof(float));
      sum[bins_ - 1] = 0.0f;
      offsets_[h] += 1.0f;
    }
    for (size_t k = 0; k < n; ++k) {
      sum[k] = sum[k] * decay_ + normalisedEnergy[k];
      if (sum[k] > best) {
        best = sum[k];
        bin_ = k;
        drift_ = drifts_[h];
      }
    }
  }
}

}  // namespace qvr
