// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "common/display_tables.h"
#include "platform/surface.h"
#include "rx/spectrum_analyser.h"

namespace qvr {

inline constexpr ColorRef kTuneMarkerColour = kCyan;
inline constexpr ColorRef kEdgeMarkerColour = kRed;
inline constexpr ColorRef kOverloadColour = kRed;
// The tracking receiver's frequency on each row.
inline constexpr ColorRef kTrackMarkerColour = 0x0000FFFF;  // yellow

// Paints the spectrum waterfall: the newest line in the bottom row, the
// picture moved up one row per analysed slot.
class WaterfallPainter {
 public:
  // The scroll rectangles are taken once, when the window first activates;
  // a speed change that narrows the picture does not change them.
  explicit WaterfallPainter(const ScrollRects& rects);

  void Scroll(Surface& surface) const;
  // The speed's computed columns as grey levels of plotGain x magnitude, then
  // cyan at tuneBin and red at tuneBin +- the speed's peak half-width.
  void PaintSpectrumLine(Surface& surface, std::span<const float, kWaterfallColumns> binMagnitude, Speed speed,
                         float plotGain, int32_t tuneBin) const;
  // Red across columns 0..599, no markers.
  void PaintOverloadLine(Surface& surface) const;
  // The tracking receiver's frequency, yellow on the newest row, where the
  // column is on the picture.
  void PaintTrackMarker(Surface& surface, int32_t column) const;

 private:
  Rect scrollSource_;
  Rect scrollDest_;
};

}  // namespace qvr
