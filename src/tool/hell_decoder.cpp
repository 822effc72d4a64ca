// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/hell_decoder.h"

#include <algorithm>
#include <array>

#include "common/display_tables.h"
#include "tool/audio_reader.h"
#include "tool/parallel_analysis.h"

namespace qvr {
namespace {

// Feeds a recording through the receiver slot by slot and gathers what it paints into two growing
// pictures. DecodeFile pulls slots from the reader and passes them to AnalyseSlot, or to PaintSlot
// when worker threads have made the spectra; both then copy the waterfall row before the next slot
// paints over it. Finished plot lines arrive through a listener instead, and Plot() joins them to
// the strip still in progress.
void AppendRows(Picture& picture, std::span<const ColorRef> rows) {
  picture.pixels.insert(picture.pixels.end(), rows.begin(), rows.end());
  // Needs a nonzero width and whole rows, as the division drops any remainder.
  picture.height += static_cast<int>(rows.size() / static_cast<size_t>(picture.width));
}

}  // namespace

// One-row waterfall: its scroll rectangles are empty, so the per-slot scroll
// costs nothing, and the row keeps what the slot painted exactly as the
// window's bottom row does.
HellDecoder::HellDecoder(const ReceiveSettings& settings, size_t expectedSlots, WaterfallPicture waterfall, Text text)
    : waterfallRow_(waterfall == WaterfallPicture::Painted
                        ? std::optional<PixelSurface>(std::in_place, TraitsOf(settings.speed).waterfallWidth, 1)
                        : std::nullopt),
      plotSurface_(kPlotWidth, kPlotHeight),
      receiver_(settings, ComputeScrollRects(TraitsOf(settings.speed).waterfallWidth, 1, kPlotWidth, kPlotHeight),
                waterfallRow_ ? &*waterfallRow_ : nullptr, plotSurface_) {
  waterfall_.width = TraitsOf(settings.speed).waterfallWidth;
  if (waterfallRow_) waterfall_.pixels.reserve(expectedSlots * static_cast<size_t>(waterfall_.width));
  plotLines_.width = kPlotWidth;
  const size_t frames = expectedSlots * (kSlotSamples / SlotAnalyser::RawPerFrame(settings.speed));
  const size_t lines = frames / kPlotDotsPerLine + 1;
  plotLines_.pixels.reserve(lines * kPlotLineRows * kPlotWidth);
  // The listeners capture this, so the decoder must stay at the address where it was built.
  receiver_.SetLineListener([this](std::span<const ColorRef> line) { AppendRows(plotLines_, line); });
  if (text == Text::Read) receiver_.SetTextLineListener([this](const TextLine& line) { textLines_.push_back(line); });
}

void HellDecoder::AnalyseSlot(std::span<const int16_t, kSlotSamples> slot) {
  receiver_.ReceiveSlot(slot);
  if (waterfallRow_) AppendRows(waterfall_, waterfallRow_->Pixels());
  ++slots_;
}

void HellDecoder::PaintSlot(std::span<const int16_t, kSlotSamples> slot, const SlotSpectra& spectra) {
  receiver_.PaintSlot(slot, spectra);
  if (waterfallRow_) AppendRows(waterfall_, waterfallRow_->Pixels());
  ++slots_;
}

Picture HellDecoder::Plot() const {
  // Works on a copy, so a call midway leaves the collected lines untouched.
  Picture picture = plotLines_;
  const auto& pixels = plotSurface_.Pixels();
  AppendRows(picture, std::span<const ColorRef>(pixels).subspan(static_cast<size_t>(kPlotStripTop) * kPlotWidth));
  return picture;
}

size_t ExpectedSlots(const std::string& path) {
  const AudioReader reader(path);
  // The extra slot covers a partial last one: 10000 samples give 10000 / 4096 + 1 = 3.
  return static_cast<size_t>(reader.ExpectedSamples()) / kSlotSamples + 1;
}

void DecodeFile(const std::string& path, HellDecoder& decoder, const std::function<void(double)>& progress,
                unsigned threads) {
  AudioReader reader(path);
  bool ended = false;
  const auto readSlot = [&](std::span<int16_t, kSlotSamples> slot) {
    if (ended) return false;
    const size_t n = reader.Read(slot);
    // A short read still delivers its slot; only the next call stops. With 5000 samples the second
    // slot gets 904 and 3192 zeros, while exactly 8192 samples end on n == 0 without a silent
    // slot.
    if (n < kSlotSamples) ended = true;
    if (n == 0) return false;
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), int16_t{0});
    return true;
  };
  const auto reportProgress = [&] {
    if (progress && decoder.Slots() % 64 == 0) progress(reader.Progress());
  };
  // Without spectra to analyse there is nothing for other threads to do.
  if (threads <= 1 || !decoder.NeedsSpectra()) {
    std::array<int16_t, kSlotSamples> slot{};
    while (readSlot(slot)) {
      decoder.AnalyseSlot(slot);
      reportProgress();
    }
  } else {
    // Both callbacks run on this thread, so the reader and decoder need no lock; reading runs
    // ahead of painting, and so does the reported progress.
    AnalyseInParallel(
        decoder.Settings().speed, threads, readSlot,
        [&](std::span<const int16_t, kSlotSamples> slot, const SlotSpectra& spectra) {
          decoder.PaintSlot(slot, spectra);
          reportProgress();
        },
        kSlotsPerBatch, decoder.Chain().FramesNeeded());
  }
  // Finish() is left to the caller.
  if (progress) progress(1.0);
}

}  // namespace qvr
