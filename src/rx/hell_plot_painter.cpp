// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/hell_plot_painter.h"

#include <algorithm>

#include "rx/display_level.h"

namespace qvr {

// Turns the spectrum's peak near the tuned column into a grey level, and paints such levels dot by
// dot at the surface's right edge. PaintDot fills a column from the bottom up, shifts the strip
// when the column is full, and feeds a line after the last column. Activate restarts only the
// counters, not the pixels.
float PeakNearTune(std::span<const float, kWaterfallColumns> binMagnitude, Speed speed, int32_t tuneBin,
                   int halfWidth) {
  // At 12 char/min column 0 and the columns above 512 still hold another
  // speed's spectrum; they say nothing about the signal heard now.
  const SpeedTraits& traits = TraitsOf(speed);
  // The sums are made in 64 bits, so a tuneBin near the int32_t limits cannot overflow.
  const int64_t from = std::max<int64_t>(int64_t{tuneBin} - halfWidth, traits.firstColumn);
  const int64_t to = std::min<int64_t>(int64_t{tuneBin} + halfWidth, traits.lastColumn);
  float peak = 0.0f;
  for (int64_t j = from; j <= to; ++j) {
    const float m = binMagnitude[static_cast<size_t>(j)];
    if (m > peak) peak = m;
  }
  return peak;
}

int PeakScanLevel(std::span<const float, kWaterfallColumns> binMagnitude, Speed speed, int32_t tuneBin, float plotGain,
                  float plotThreshold) {
  const float peak = PeakNearTune(binMagnitude, speed, tuneBin, TraitsOf(speed).peakHalfWidth);
  // The threshold acts at every speed: the operator's slider works at all three.
  return DisplayLevel(plotGain, peak - plotThreshold);
}

HellPlotPainter::HellPlotPainter(const ScrollRects& rects)
    : stripShiftSource_(rects.stripShiftSource),
      stripShiftDest_(rects.stripShiftDest),
      lineFeedSource_(rects.lineFeedSource),
      lineFeedDest_(rects.lineFeedDest) {}

void HellPlotPainter::Activate() {
  plotRow_ = kTopRow;
  plotColumn_ = 0;
}

bool HellPlotPainter::PaintDot(Surface& surface, int level) {
  const ColorRef colour = LevelColour(std::clamp(level, 0, 255));
  const int w = surface.Width();
  // The upper copy takes the pixels at w - 4 and w - 3, the lower those at w - 2 and w - 1, so the
  // copies sit two pixels apart.
  surface.SetPixel(w - 4, kPlotUpperCopyTop + plotRow_, colour);
  surface.SetPixel(w - 3, kPlotUpperCopyTop + plotRow_, colour);
  surface.SetPixel(w - 2, kPlotLowerCopyTop + plotRow_, colour);
  surface.SetPixel(w - 1, kPlotLowerCopyTop + plotRow_, colour);

  --plotRow_;
  if (plotRow_ >= 0) return false;
  plotRow_ = kTopRow;
  surface.CopyRect(stripShiftDest_, stripShiftSource_);
  ++plotColumn_;
  // Integer division: a width of 522 gives 521 / 2 = 260 columns a line.
  if (plotColumn_ < (w - 1) / 2) return false;
  plotColumn_ = 0;
  // The finished line must be copied away before the strip is cleared, or it would be lost.
  surface.CopyRect(lineFeedDest_, lineFeedSource_);
  ClearPlotStrip(surface);
  return true;
}

void HellPlotPainter::ClearPlotStrip(Surface& surface) const {
  const int w = surface.Width();
  const int h = surface.Height();
  surface.FillRectOutlined({0, h - kPlotLineRows, w, h}, kWhite, kBlack);
}

}  // namespace qvr
