// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qvr {

// The two receive pictures, as the window lays them out and as every other
// receive front end (the archive, the offline decoder) paints them.
inline constexpr int kWaterfallWidth = 600;  // one column per spectrum bin the widest speed shows
inline constexpr int kWaterfallHeight = 81;  // one row per analysed slot
inline constexpr int kPlotWidth = 521;
inline constexpr int kPlotHeight = 433;

// The Hell plot: 28 dots a received column, painted upward in two copies one
// above the other, in a strip of one text line at the bottom; a column is two
// pixels wide, and (width - 1) / 2 = 260 columns make a line, after which the
// line feed moves the picture up by a line.
inline constexpr int kPlotDotsPerColumn = 28;
inline constexpr int kPlotLineRows = 2 * kPlotDotsPerColumn;
inline constexpr int kPlotColumnsPerLine = (kPlotWidth - 1) / 2;
inline constexpr int kPlotDotsPerLine = kPlotDotsPerColumn * kPlotColumnsPerLine;
// Where the strip (the line being printed) starts, and where the line feed
// leaves the line it has just completed.
inline constexpr int kPlotStripTop = kPlotHeight - kPlotLineRows;
inline constexpr int kPlotFedLineTop = kPlotStripTop - kPlotLineRows;
inline constexpr int kPlotUpperCopyTop = kPlotStripTop;
inline constexpr int kPlotLowerCopyTop = kPlotStripTop + kPlotDotsPerColumn;

}  // namespace qvr
