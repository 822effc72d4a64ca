// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "common/speed.h"

namespace qvr {

// What the receive chain reads for each slot: the window's and the offline
// decoder's settings alike.
struct ReceiveSettings {
  Speed speed = Speed::Cpm3;
  int32_t tuneBin = 0;
  float plotGain = 4.0f;
  float plotThreshold = 0.0f;
};

}  // namespace qvr
