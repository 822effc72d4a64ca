// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "common/constants.h"
#include "common/speed.h"
#include "common/tuning.h"

namespace qvr {

// Which receiver prints the Hell plot: the peak scan around the tuned
// column, or the tracking receiver that follows the signal's frequency.
enum class ReceiverKind : uint8_t { PeakScan, Tracking };

// What the receive chain paints with: the window's, the archive's and the
// offline decoder's settings alike.
struct ReceiveSettings {
  Speed speed = Speed::Cpm3;
  Tuning tuning = Tuning::For(Speed::Cpm3, kDefaultTuneFrequency);
  float plotGain = 4.0f;
  float plotThreshold = 0.0f;
  ReceiverKind receiver = ReceiverKind::PeakScan;
};

}  // namespace qvr
