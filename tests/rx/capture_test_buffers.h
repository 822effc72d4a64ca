// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rx/capture_handover.h"

namespace qvr::test {

// One capture buffer whose every sample is `tag`, to tell buffers apart.
inline std::vector<int16_t> Filled(int tag) {
  return std::vector<int16_t>(CaptureHandover::kBufferSamples, static_cast<int16_t>(tag));
}

// Whether ring slot `slot` holds the buffer filled with `tag`.
inline bool SlotHolds(const CaptureHandover& cap, uint32_t slot, int tag) {
  const auto s = cap.Slot(slot);
  return std::all_of(s.begin(), s.end(), [tag](int16_t v) { return v == tag; });
}

}  // namespace qvr::test
