// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/memory/pixel_surface.h"
#include "rx/tracking_receiver.h"
#include "tool/hell_decoder.h"

namespace qvr {

// The tracking receiver on a recording: each 4096-sample slot is fed as the
// window would feed it, and the plot keeps every text line that the line
// feed pushes up, so the picture grows downward as HellDecoder's does.
class TrackingDecoder {
 public:
  TrackingDecoder(const ReceiveSettings& settings, float tuneFrequency);

  void AnalyseSlot(std::span<const int16_t, kSlotSamples> slot);
  // At the end of a recording: the receiver paints each dot a few columns
  // after it was heard, so silence is fed until every dot heard is painted.
  // Not counted in Slots().
  void Finish();

  size_t Slots() const { return slots_; }
  // The completed text lines followed by the strip as it stands now.
  Picture Plot() const;
  int PlotColumn() const { return receiver_.Painter().PlotColumn(); }
  const TrackingReceiver& Receiver() const { return receiver_; }

 private:
  void PaintSlot(std::span<const int16_t, kSlotSamples> slot);

  ReceiveSettings settings_;
  PixelSurface plotSurface_;
  TrackingReceiver receiver_;
  Picture plotLines_;
  size_t slots_ = 0;
};

}  // namespace qvr
