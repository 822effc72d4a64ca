// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/constants.h"
#include "platform/memory/pixel_surface.h"
#include "rx/hell_plot_painter.h"
#include "rx/receive_settings.h"
#include "rx/spectrum_analyser.h"
#include "rx/waterfall_painter.h"
#include "tool/slot_analyser.h"

namespace qvr {

// A picture that grows downward: width fixed, rows appended.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<ColorRef> pixels;  // row after row, 0x00BBGGRR
};

inline constexpr int kPlotWidth = 521;
inline constexpr int kPlotHeight = 433;

// The window's receive chain on a recording. Each 4096-sample slot is
// analysed and painted as a receive tick would; instead of scrolling away,
// the waterfall keeps one row per slot (the bottom row the window shows once
// the slot is done) and the plot keeps every text line that the line feed
// pushes up, so a long recording can be read whole.
class HellDecoder {
 public:
  // expectedSlots only reserves room up front; the pictures grow past it.
  explicit HellDecoder(const ReceiveSettings& settings, size_t expectedSlots = 0);

  // Analyses the next slot and paints it.
  void AnalyseSlot(std::span<const int16_t, kSlotSamples> slot);
  // Paints the next slot from its spectra, analysed elsewhere (by a
  // SlotAnalyser that has seen the recording up to this slot).
  void PaintSlot(const SlotSpectra& spectra);

  Speed CurrentSpeed() const { return settings_.speed; }

  size_t Slots() const { return slots_; }
  const Picture& Waterfall() const { return waterfall_; }
  // The completed text lines followed by the strip as it stands now.
  Picture Plot() const;
  int PlotColumn() const { return plot_.PlotColumn(); }
  int PlotRow() const { return plot_.PlotRow(); }

 private:
  void AppendRows(Picture& picture, const PixelSurface& surface, int firstRow, int rows) const;

  ReceiveSettings settings_;
  SlotAnalyser analyser_;
  SlotSpectra spectra_;
  // BinMagnitude of the last frame that was not overloaded.
  std::array<float, kWaterfallColumns> binMagnitude_{};
  // The waterfall's bottom row is all that a slot changes; one row suffices.
  PixelSurface waterfallRow_;
  PixelSurface plotSurface_;
  WaterfallPainter waterfallPainter_;
  HellPlotPainter plot_;
  Picture waterfall_;
  Picture plotLines_;
  size_t slots_ = 0;
};

// Reads the recording at `path` and runs it through a HellDecoder. A last
// slot shorter than 4096 samples is completed with silence. `progress` gets
// the share done (0..1) now and then. With more than one thread the slots
// are analysed on that many threads, ahead of the painting on this one; the
// pictures are the same.
void DecodeFile(const std::string& path, HellDecoder& decoder, const std::function<void(double)>& progress = {},
                unsigned threads = 1);

// The same reading for any consumer of slots, on this thread.
void DecodeFileWith(const std::string& path, const std::function<void(std::span<const int16_t, kSlotSamples>)>& feed,
                    const std::function<void(double)>& progress = {});

// About how many slots a recording gives, from its header alone.
size_t ExpectedSlots(const std::string& path);

}  // namespace qvr
