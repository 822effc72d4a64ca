// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qvr {

// A receiver as the readability bench runs it: the recording in, the plot's
// grey level per analysis frame out, at the operator's default settings
// (sensitivity 20, threshold 0) tuned to `tune` Hz; the tracking receiver
// looks for the signal within +-captureHz of it.
struct ReadabilityReceiver {
  const char* name;
  std::function<std::vector<int>(std::span<const int16_t> samples, int speedMode, float tune, float captureHz)> decode;
};

std::vector<ReadabilityReceiver> ReadabilityReceivers();

}  // namespace qvr
