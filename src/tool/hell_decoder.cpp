// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/hell_decoder.h"

#include <algorithm>
#include <array>

#include "common/display_tables.h"
#include "tool/audio_reader.h"
#include "tool/parallel_analysis.h"

namespace qvr {
namespace {

// One-row waterfall: its scroll rectangles are empty, so the per-slot scroll
// costs nothing, and the row keeps what the last frames painted exactly as
// the window's bottom row does.
ScrollRects RectsFor(int waterfallWidth) { return ComputeScrollRects(waterfallWidth, 1, kPlotWidth, kPlotHeight); }

constexpr int kLineRows = HellPlotPainter::kStripHeight;
constexpr int kStripTop = kPlotHeight - kLineRows;
// Where the line feed leaves the line it has just pushed up.
constexpr int kFedLineTop = kStripTop - kLineRows;

}  // namespace

HellDecoder::HellDecoder(const ReceiveSettings& settings, size_t expectedSlots)
    : settings_(settings),
      analyser_(settings.speed),
      waterfallRow_(TraitsOf(settings.speed).waterfallWidth, 1),
      plotSurface_(kPlotWidth, kPlotHeight),
      waterfallPainter_(RectsFor(TraitsOf(settings.speed).waterfallWidth)),
      plot_(RectsFor(TraitsOf(settings.speed).waterfallWidth)) {
  plot_.Activate();
  waterfall_.width = waterfallRow_.Width();
  waterfall_.pixels.reserve(expectedSlots * static_cast<size_t>(waterfall_.width));
  plotLines_.width = kPlotWidth;
  const size_t frames = expectedSlots * static_cast<size_t>(analyser_.FramesPerSlot());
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
  analyser_.Analyse(slot, spectra_);
  PaintSlot(spectra_);
}

void HellDecoder::PaintSlot(const SlotSpectra& spectra) {
  // The window's receive tick, frame by frame, except that the waterfall
  // row is painted once per slot: every spectrum line paints the same pixels,
  // and so does every overload line, so only the last of each kind counts,
  // in the order they came. The row ends up the same as after painting all
  // 16 lines, at a sixteenth of the cost.
  waterfallPainter_.Scroll(waterfallRow_);
  int lastSpectrum = -1;
  int lastOverload = -1;
  // BinMagnitude as the analyser would hold it: an overloaded frame leaves
  // the last clean frame's.
  const std::array<float, kWaterfallColumns>* magnitudes = &binMagnitude_;
  for (int frame = 0; frame < spectra.frames; ++frame) {
    const auto f = static_cast<size_t>(frame);
    if (spectra.outcomes[f] == FrameOutcome::Spectrum) {
      magnitudes = &spectra.magnitudes[f];
      lastSpectrum = frame;
    } else {
      lastOverload = frame;
    }
    const int columnBefore = plot_.PlotColumn();
    plot_.PlotDot(plotSurface_, *magnitudes, settings_.speed, settings_.tuneBin, settings_.plotGain,
                  settings_.plotThreshold);
    if (plot_.PlotColumn() < columnBefore) AppendRows(plotLines_, plotSurface_, kFedLineTop, kLineRows);
  }
  // Kept for the next slot's overloaded frames; it is also what the last
  // spectrum line of this slot showed.
  if (magnitudes != &binMagnitude_) binMagnitude_ = *magnitudes;
  const auto paintSpectrum = [this] {
    waterfallPainter_.PaintSpectrumLine(waterfallRow_, binMagnitude_, settings_.speed, settings_.plotGain,
                                        settings_.tuneBin);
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

size_t ExpectedSlots(const std::string& path) {
  const AudioReader reader(path);
  return static_cast<size_t>(reader.ExpectedSamples()) / kSlotSamples + 1;
}

void DecodeFile(const std::string& path, HellDecoder& decoder, const std::function<void(double)>& progress,
                unsigned threads) {
  AudioReader reader(path);
  bool ended = false;
  const auto readSlot = [&](std::span<int16_t, kSlotSamples> slot) {
    if (ended) return false;
    const size_t n = reader.Read(slot);
    if (n < kSlotSamples) ended = true;
    if (n == 0) return false;
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), int16_t{0});
    return true;
  };
  const auto reportProgress = [&] {
    if (progress && decoder.Slots() % 64 == 0) progress(reader.Progress());
  };
  if (threads <= 1) {
    std::array<int16_t, kSlotSamples> slot{};
    while (readSlot(slot)) {
      decoder.AnalyseSlot(slot);
      reportProgress();
    }
  } else {
    AnalyseInParallel(decoder.CurrentSpeed(), threads, readSlot, [&](const SlotSpectra& spectra) {
      decoder.PaintSlot(spectra);
      reportProgress();
    });
  }
  if (progress) progress(1.0);
}

}  // namespace qvr
