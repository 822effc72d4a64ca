// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/waterfall_painter.h"

#include "rx/display_level.h"

namespace qvr {
namespace {

// TuneBin may lie anywhere in int32; widen before adding the half-width.
void SetMarker(Surface& surface, int64_t x, int y, ColorRef colour) {
  // A marker off the left or right edge is dropped, not moved to the edge. The test comes before
  // the cast, so the narrowing to int cannot change x.
  if (x >= 0 && x < surface.Width()) surface.SetPixel(static_cast<int>(x), y, colour);
}

}  // namespace

WaterfallPainter::WaterfallPainter(const ScrollRects& rects)
    : scrollSource_(rects.waterfallScrollSource), scrollDest_(rects.waterfallScrollDest) {}

void WaterfallPainter::Scroll(Surface& surface) const { surface.CopyRect(scrollDest_, scrollSource_); }

void WaterfallPainter::PaintSpectrumLine(Surface& surface, std::span<const float, kWaterfallColumns> binMagnitude,
                                         Speed speed, float plotGain, int32_t tuneBin) const {
  const int y = surface.Height() - 1;
  const SpeedTraits& traits = TraitsOf(speed);
  // Column x shows bin x, and lastColumn is painted too. Columns outside the speed's range keep
  // whatever the row already held.
  for (int x = traits.firstColumn; x <= traits.lastColumn; ++x) {
    surface.SetPixel(x, y, LevelColour(DisplayLevel(plotGain, binMagnitude[static_cast<size_t>(x)])));
  }
  const int64_t h = traits.peakHalfWidth;
  // The markers go on after the levels, which would otherwise paint over them. With tuneBin 3 and
  // h 5, the left edge falls at -2 and is dropped, while the right one is painted at 8.
  SetMarker(surface, tuneBin, y, kTuneMarkerColour);
  SetMarker(surface, int64_t{tuneBin} - h, y, kEdgeMarkerColour);
  SetMarker(surface, int64_t{tuneBin} + h, y, kEdgeMarkerColour);
}

void WaterfallPainter::PaintOverloadLine(Surface& surface) const {
  const int y = surface.Height() - 1;
  for (int x = 0; x < kWaterfallColumns; ++x) surface.SetPixel(x, y, kOverloadColour);
}

// Call this after PaintSpectrumLine for the same row, or the grey levels cover the marker.
void WaterfallPainter::PaintTrackMarker(Surface& surface, int32_t column) const {
  SetMarker(surface, column, surface.Height() - 1, kTrackMarkerColour);
}

}  // namespace qvr
