// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "common/display_geometry.h"
#include "common/display_tables.h"
#include "platform/surface.h"
#include "rx/spectrum_analyser.h"

namespace qvr {

// Strongest magnitude among the columns tuneBin - halfWidth .. tuneBin +
// halfWidth that the speed computes; columns outside them are skipped, so a
// window wholly outside gives 0. Only a strictly larger value replaces the peak.
float PeakNearTune(std::span<const float, kWaterfallColumns> binMagnitude, Speed speed, int32_t tuneBin, int halfWidth);

// The peak-scan receiver's dot: the grey level (0 white .. 255 black) of
// plotGain x (the peak near the tuned column - plotThreshold).
int PeakScanLevel(std::span<const float, kWaterfallColumns> binMagnitude, Speed speed, int32_t tuneBin, float plotGain,
                  float plotThreshold);

// Prints the received Hell signal: one dot per analysis frame, 28 dots a
// column painted upward in two copies, 260 columns a line of text.
class HellPlotPainter {
 public:
  static constexpr int kTopRow = kPlotDotsPerColumn - 1;

  // The rectangles are taken once, when the window first activates.
  explicit HellPlotPainter(const ScrollRects& rects);

  // PlotRow 27, PlotColumn 0: the state of a freshly activated window.
  void Activate();

  // Paints one dot of grey `level` (0 white .. 255 black) as four pixels,
  // then the strip shift after a column and the line feed after a line.
  // Returns true when the dot completed a line: the line feed has moved it
  // to kPlotFedLineTop.
  bool PaintDot(Surface& surface, int level);
  // White strip with the one-pixel black outline.
  void ClearPlotStrip(Surface& surface) const;

  int PlotRow() const { return plotRow_; }
  int PlotColumn() const { return plotColumn_; }

 private:
  Rect stripShiftSource_;
  Rect stripShiftDest_;
  Rect lineFeedSource_;
  Rect lineFeedDest_;
  int32_t plotRow_ = kTopRow;
  int32_t plotColumn_ = 0;
};

}  // namespace qvr
