// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/display_geometry.h"
#include "platform/memory/pixel_surface.h"
#include "rx/read_text.h"
#include "rx/receive_settings.h"
#include "rx/receiver.h"

namespace qvr {

// A dot the tracking receiver painted: where its frame was heard and its
// level.
struct HeardDot {
  uint64_t sample;
  int level;
};

// A picture that grows downward: width fixed, rows appended.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<ColorRef> pixels;  // row after row, 0x00BBGGRR
};

// The window's receive chain on a recording, with either receiver. Each
// 4096-sample slot is analysed and painted as a receive tick would; instead
// of scrolling away, the waterfall keeps one row per slot (the bottom row the
// window shows once the slot is done) and the plot keeps every text line that
// the line feed pushes up, so a long recording can be read whole.
class HellDecoder {
 public:
  enum class WaterfallPicture { Painted, Left };
  // Whether the tracking receiver's text is read (reading costs about as
  // much again as the receiver's own work).
  enum class Text { Read, Left };

  // expectedSlots only reserves room up front; the pictures grow past it.
  // With WaterfallPicture::Left no waterfall is painted (the tracking receiver then
  // needs no spectra at all).
  explicit HellDecoder(const ReceiveSettings& settings, size_t expectedSlots = 0,
                       WaterfallPicture waterfall = WaterfallPicture::Painted, Text text = Text::Read);

  // Analyses the next slot and paints it.
  void AnalyseSlot(std::span<const int16_t, kSlotSamples> slot);
  // Paints the next slot from its spectra, analysed elsewhere (by a
  // SlotAnalyser that has seen the recording up to this slot).
  void PaintSlot(std::span<const int16_t, kSlotSamples> slot, const SlotSpectra& spectra);
  // At the end of a recording: paints what the receiver has heard but not
  // painted yet (the tracking receiver's last columns). Not counted in Slots().
  void Finish() { receiver_.Finish(); }

  const ReceiveSettings& Settings() const { return receiver_.Settings(); }
  bool NeedsSpectra() const { return receiver_.NeedsSpectra(); }
  const Receiver& Chain() const { return receiver_; }
  // Keeps every glyph score the reader measures (for stacking repeats).
  void KeepGlyphScores() { receiver_.KeepGlyphScores(kKeepEverything); }
  static constexpr double kKeepEverything = 1e7;  // seconds: longer than any recording
  // Appends every dot the tracking receiver paints to `dots` (which must
  // outlive the decoding).
  void KeepDots(std::vector<HeardDot>& dots) {
    receiver_.SetDotListener([&dots](uint64_t sample, int level) { dots.push_back({sample, level}); });
  }

  size_t Slots() const { return slots_; }
  const Picture& Waterfall() const { return waterfall_; }
  // The completed text lines followed by the strip as it stands now.
  Picture Plot() const;
  int PlotColumn() const { return receiver_.PlotColumn(); }
  int PlotRow() const { return receiver_.PlotRow(); }
  // The text the tracking receiver read, a TextLine per plot line in order;
  // the last, partial line comes with Finish(). Empty with Text::Left.
  const std::vector<TextLine>& TextLines() const { return textLines_; }

 private:
  std::optional<PixelSurface> waterfallRow_;
  PixelSurface plotSurface_;
  Receiver receiver_;
  Picture waterfall_;
  Picture plotLines_;
  std::vector<TextLine> textLines_;
  size_t slots_ = 0;
};

// Reads the recording at `path` and runs it through a HellDecoder. A last
// slot shorter than 4096 samples is completed with silence. `progress` gets
// the share done (0..1) now and then. With more than one thread the slots'
// spectra are analysed on that many threads, ahead of the painting on this
// one; the pictures are the same.
void DecodeFile(const std::string& path, HellDecoder& decoder, const std::function<void(double)>& progress = {},
                unsigned threads = 1);

// About how many slots a recording gives, from its header alone.
size_t ExpectedSlots(const std::string& path);

}  // namespace qvr
