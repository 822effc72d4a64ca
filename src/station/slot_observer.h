// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "common/constants.h"
#include "common/speed.h"
#include "station/station_view.h"

namespace qvr {

// The receive settings a slot was analysed with, as the operator set them.
struct ReceivedSlotSettings {
  Speed speed = Speed::Cpm3;
  float tuneFrequency = 0.0f;
  int sensitivity = 20;
  int threshold = 0;
  ReceiverKind receiver = ReceiverKind::PeakScan;
  float captureHalfRangeHz = kDefaultCaptureHalfRangeHz;
  bool operator==(const ReceivedSlotSettings&) const = default;
};

// Told of every capture slot the station analyses, just before it paints it,
// on the window's thread.
class SlotObserver {
 public:
  virtual ~SlotObserver() = default;
  virtual void SlotAnalysed(std::span<const int16_t, kSlotSamples> slot, const ReceivedSlotSettings& settings) = 0;
};

}  // namespace qvr
