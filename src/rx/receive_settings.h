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

// How far from the tuning the tracking receiver looks for the signal, Hz
// either side: enough for a 144 MHz pass by default, up to a 432 MHz one.
inline constexpr float kDefaultCaptureHalfRangeHz = 300.0f;
inline constexpr float kMinCaptureHalfRangeHz = 300.0f;
inline constexpr float kMaxCaptureHalfRangeHz = 1000.0f;

// What the receive chain paints with: the window's, the archive's and the
// offline decoder's settings alike.
struct ReceiveSettings {
  Speed speed = Speed::Cpm3;
  Tuning tuning = Tuning::For(Speed::Cpm3, kDefaultTuneFrequency);
  float plotGain = 4.0f;
  float plotThreshold = 0.0f;
  ReceiverKind receiver = ReceiverKind::PeakScan;
  float captureHalfRangeHz = kDefaultCaptureHalfRangeHz;  // the tracking receiver's
};

}  // namespace qvr
