// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/hell_decoder.h"

#include <algorithm>
#include <array>

#include "common/display_tables.h"
#include "tool/audio_reader.h"

namespace qvr {
namespace {

// One-row waterfall: its scroll rectangles are empty, so the per-slot scroll
// costs nothing, and the row keeps what the last frames painted exactly as
// the window's bottom row does.
ScrollRects RectsFor(int waterfallWidth) {
  return ComputeScrollRects(waterfallWidth, 1, kPlotWidth, kPlotHeight);
}

constexpr int kLineRows = HellPlotPainter::kStripHeight;
constexpr int kStripTop = kPlotHeight - kLineRows;
// Where the line feed leaves the line it has just pushed up.
constexpr int kFedLineTop = kStripTop - kLineRows;

}  // namespace

HellDecoder::HellDecoder(const ReceiveSettings& settings, size_t expectedSlots)
    : settings_(settings),
      rawPerFrame_(TraitsOf(settings.speed).fftSize / 4),
      waterfallRow_(TraitsOf(settings.speed).waterfallWidth, 1),
      plotSurface_(kPlotWidth, kPlotHeight),
      waterfallPainter_(RectsFor(TraitsOf(settings.speed).waterfallWidth)),
      plot_(RectsFor(TraitsOf(settings.speed).waterfallWidth)) {
  analyser_.RebuildWindowTable(settings.speed);
  plot_.Activate();
  waterfall_.width = waterfallRow_.Width();
  waterfall_.pixels.reserve(expectedSlots * static_cast<size_t>(waterfall_.width));
  plotLines_.width = kPlotWidth;
  const size_t frames = expectedSlots * (kSlotSamples / rawPerFrame_);
  const size_t lines = frames / (28 * ((kPlotWidth - 1) / 2)) + 1;
  plotLines_.pixels.reserve(lines * kLineRows * kPlotWidth);
}

void HellDecoder::AppendRows(Picture& picture, const PixelSurface& surface, int firstRow, int rows) const {
  const auto& pixels = surface.Pixels();
  const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(firstRow) * surface.Width();
  picture.pixels.insert(picture.pixels.end(), begin, begin + static_cast<std::ptrdiff_t>(rows) * surface.Width());
  picture.height += rows;
}

void HellDecoder::AnalyseSlot(std::span<const int16_t, kSlotSamples> slot) {
  // The window's receive tick, frame by frame, except that the waterfall
  // row is painted once per slot: every spectrum line paints the same pixels,
  // and so does every overload line, so only the last of each kind counts,
  // in the order they came. The row ends up the same as after painting all
  // 16 lines, at a sixteenth of the cost.
  waterfallPainter_.Scroll(waterfallRow_);
  int lastSpectrum = -1;
  int lastOverload = -1;
  int frame = 0;
  for (size_t offset = 0; offset + rawPerFrame_ <= kSlotSamples; offset += rawPerFrame_, ++frame) {
    const auto outcome = analyser_.AnalyseFrame(settings_.speed, slot.subspan(offset, rawPerFrame_));
    (outcome == FrameOutcome::Spectrum ? lastSpectrum : lastOverload) = frame;
    const int columnBefore = plot_.PlotColumn();
    plot_.PlotDot(plotSurface_, analyser_.BinMagnitude(), settings_.speed, settings_.tuneBin,
                  settings_.plotGain, settings_.plotThreshold);
    if (plot_.PlotColumn() < columnBefore) AppendRows(plotLines_, plotSurface_, kFedLineTop, kLineRows);
  }
  // An overloaded frame leaves BinMagnitude as the last clean frame had it,
  // so it still holds what the last spectrum line showed.
  const auto paintSpectrum = [this] {
    waterfallPainter_.PaintSpectrumLine(waterfallRow_, analyser_.BinMagnitude(), settings_.speed,
                                        settings_.plotGain, settings_.tuneBin);
  };
  if (lastSpectrum > lastOverload) {
    if (lastOverload >= 0) waterfallPainter_.PaintOverloadLine(waterfallRow_);
    paintSpectrum();
  } else if (lastOverload >= 0) {
    if (lastSpectrum >= 0) paintSpectrum();
    waterfallPainter_.PaintOverloadLine(waterfallRow_);
  }
  AppendRows(waterfall_, waterfallRow_, 0, 1);
  ++slots_;
}

Picture HellDecoder::Plot() const {
  Picture picture = plotLines_;
  AppendRows(picture, plotSurface_, kStripTop, kLineRows);
  return picture;
}

size_t ExpectedSlots(const std::string& path) {
  const AudioReader reader(path);
  return static_cast<size_t>(reader.ExpectedSamples()) / kSlotSamples + 1;
}

void DecodeFileWith(const std::string& path, const std::function<void(std::span<const int16_t, kSlotSamples>)>& feed,
                    const std::function<void(double)>& progress) {
  AudioReader reader(path);
  std::array<int16_t, kSlotSamples> slot{};
  size_t slots = 0;
  while (true) {
    const size_t n = reader.Read(slot);
    if (n == 0) break;
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), int16_t{0});
    feed(slot);
    if (progress && ++slots % 64 == 0) progress(reader.Progress());
    if (n < kSlotSamples) break;
  }
  if (progress) progress(1.0);
}

void DecodeFile(const std::string& path, HellDecoder& decoder, const std::function<void(double)>& progress) {
  DecodeFileWith(path, [&decoder](std::span<const int16_t, kSlotSamples> slot) { decoder.AnalyseSlot(slot); },
                 progress);
}

}  // namespace qvr
