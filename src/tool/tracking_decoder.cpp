// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tracking_decoder.h"

#include <array>

#include "common/display_tables.h"

namespace qvr {
namespace {

// Runs a recording through the tracking receiver and collects the plot as one tall picture. Each
// slot is painted onto a fixed-size surface; when a line feed scrolls it, the completed line is
// copied to plotLines_, and Plot() joins those lines with the unfinished strip. Finish() belongs
// after the last slot and before the final Plot().
constexpr int kLineRows = HellPlotPainter::kStripHeight;
constexpr int kStripTop = kPlotHeight - kLineRows;
constexpr int kFedLineTop = kStripTop - kLineRows;

// Takes rows as Width() consecutive pixels, so the picture must be as wide as the surface.
void AppendRows(Picture& picture, const PixelSurface& surface, int firstRow, int rows) {
  const auto& pixels = surface.Pixels();
  const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(firstRow) * surface.Width();
  picture.pixels.insert(picture.pixels.end(), begin, begin + static_cast<std::ptrdiff_t>(rows) * surface.Width());
  picture.height += rows;
}

}  // namespace

TrackingDecoder::TrackingDecoder(const ReceiveSettings& settings, float tuneFrequency)
    : settings_(settings),
      plotSurface_(kPlotWidth, kPlotHeight),
      receiver_(ComputeScrollRects(TraitsOf(settings.speed).waterfallWidth, 1, kPlotWidth, kPlotHeight)) {
  receiver_.Reset(settings.speed, tuneFrequency);
  plotLines_.width = kPlotWidth;
}

void TrackingDecoder::AnalyseSlot(std::span<const int16_t, kSlotSamples> slot) {
  PaintSlot(slot);
  ++slots_;
}

void TrackingDecoder::Finish() {
  const std::array<int16_t, kSlotSamples> silence{};
  for (size_t k = 0; k < receiver_.LookBehindSlots(); ++k) PaintSlot(silence);
}

void TrackingDecoder::PaintSlot(std::span<const int16_t, kSlotSamples> slot) {
  // A slot paints at most 16 dots, so at most one line feed happens in it.
  const int columnBefore = receiver_.Painter().PlotColumn();
  receiver_.FeedSlot(slot, plotSurface_, settings_.plotGain, settings_.plotThreshold);
  // A column lower than before means the slot wrapped to a new line; the finished one now sits
  // just above the strip and is copied before another feed moves it.
  if (receiver_.Painter().PlotColumn() < columnBefore) AppendRows(plotLines_, plotSurface_, kFedLineTop, kLineRows);
}

Picture TrackingDecoder::Plot() const {
  Picture picture = plotLines_;
  AppendRows(picture, plotSurface_, kStripTop, kLineRows);
  return picture;
}

}  // namespace qvr
