// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/memory/pixel_surface.h"

namespace qvr {
namespace {

class ReceiverTest : public ::testing::Test {
 protected:
  void Start(int mode, int32_t tuneColumn = 300) {
    const Speed speed = SpeedFromIndex(mode);
    settings = ReceiveSettings{speed, Tuning::For(speed, ClickFrequency(speed, tuneColumn)), 4.0f, 0.0f};
    receiver = std::make_unique<Receiver>(settings, ComputeScrollRects(600, 81, 521, 433), &waterfall, plot);
  }
  void Feed(const std::vector<int16_t>& samples) {
    receiver->ReceiveSlot(std::span<const int16_t, kSlotSamples>(samples.data(), kSlotSamples));
  }
  int RedColumns(int y) const {
    int n = 0;
    for (int x = 0; x < 600; ++x) n += waterfall.Pixel(x, y) == kRed;
    return n;
  }

  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};
  ReceiveSettings settings;
  std::unique_ptr<Receiver> receiver;
};

TEST_F(ReceiverTest, OneSlotPaintsOneRowAndTheSpeedsFrameCountOfDots) {
  struct Case {
    int mode;
    int frames;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 8}, Case{2, 16}}) {
    SCOPED_TRACE(c.mode);
    Start(c.mode);
    const std::vector<int16_t> silence(kSlotSamples, 0);
    Feed(silence);
    EXPECT_EQ(receiver->PlotRow(), 27 - c.frames);
    // The tuned column is marked cyan on the newest row only; the row above
    // came up by one.
    EXPECT_EQ(waterfall.Pixel(settings.tuning.bin, 80), kCyan);
    Feed(silence);
    EXPECT_EQ(waterfall.Pixel(settings.tuning.bin, 79), kCyan);
    EXPECT_EQ(receiver->PlotRow() + 28 * receiver->PlotColumn(), 27 + 28 * ((2 * c.frames) / 28) - (2 * c.frames) % 28);
  }
}

// Each waterfall row shows the last frame of its slot, over what the frames
// before it painted.
TEST_F(ReceiverTest, RowShowsTheLastFrameOfItsSlot) {
  Start(2, 186);
  std::vector<int16_t> lateOverload(4096, 0);
  for (size_t i = 4096 - 256; i < 4096; ++i) lateOverload[i] = 32767;  // the 16th frame only
  Feed(lateOverload);
  EXPECT_EQ(RedColumns(80), 600);
  Feed(std::vector<int16_t>(4096, 0));  // the overload stays in 8 more frames, then leaves
  EXPECT_EQ(RedColumns(79), 600);
  // The spectrum line covers columns 1..512 at this speed, white apart from the
  // two edge markers; column 0 and 513..599 keep the red of the overload line.
  EXPECT_EQ(RedColumns(80), 2 + 1 + 87);
  EXPECT_EQ(waterfall.Pixel(171, 80), kRed);
  EXPECT_EQ(waterfall.Pixel(201, 80), kRed);
  EXPECT_EQ(waterfall.Pixel(300, 80), kWhite);
  EXPECT_EQ(waterfall.Pixel(186, 80), kCyan);
}

TEST_F(ReceiverTest, OverloadedFramesPlotTheLastGoodPeak) {
  Start(0, 224);
  std::vector<int16_t> tone(4096);
  for (int i = 0; i < 4096; ++i) tone[i] = static_cast<int16_t>(i % 11 < 5 ? 3000 : -3000);  // ~1002 Hz
  // The last clean frame's spectrum, from an analyser of its own.
  SlotAnalyser analyser(Speed::Cpm3);
  SlotSpectra spectra;
  analyser.Analyse(std::span<const int16_t, kSlotSamples>(tone.data(), kSlotSamples), spectra);
  analyser.Analyse(std::span<const int16_t, kSlotSamples>(tone.data(), kSlotSamples), spectra);
  const auto& good = spectra.magnitudes[spectra.frames - 1];
  const float peak = *std::max_element(good.begin() + 184, good.begin() + 265);
  ASSERT_GT(peak, 1.0f);
  // A mid-grey level, so that any other peak would show in the colour.
  const float gain = 128.0f / peak;
  const ColorRef expected = kGreyMap[255 - static_cast<int>(static_cast<double>(gain) * peak)];

  Feed(tone);
  Feed(tone);
  receiver->SetLevels(gain, 0.0f);
  Feed(std::vector<int16_t>(4096, -32768));
  EXPECT_EQ(RedColumns(80), 600);
  ASSERT_EQ(receiver->PlotRow(), 27 - 12);
  for (int row = 16; row <= 19; ++row) EXPECT_EQ(plot.Pixel(517, 377 + row), expected) << row;
}

TEST_F(ReceiverTest, EachReceiverKeepsItsOwnPlaceAndTheTrackIsMarked) {
  Start(2);
  const std::vector<int16_t> silence(kSlotSamples, 0);
  Feed(silence);
  receiver->SetReceiverKind(ReceiverKind::Tracking);
  EXPECT_EQ(receiver->PlotRow(), 27);  // the tracking plot has not printed yet
  Feed(silence);
  EXPECT_EQ(receiver->PlotRow(), 27 - 16);
  const int32_t trackColumn = Tuning::For(Speed::Cpm12, receiver->TrackedFrequency()).bin;
  EXPECT_EQ(waterfall.Pixel(trackColumn, 80), kTrackMarkerColour);
  receiver->SetReceiverKind(ReceiverKind::PeakScan);
  EXPECT_EQ(receiver->PlotRow(), 27 - 16);
  Feed(silence);
  EXPECT_EQ(receiver->PlotColumn(), 1);
  EXPECT_EQ(receiver->PlotRow(), 27 - 4);
}

TEST_F(ReceiverTest, EveryCompletedLineIsToldOnceWithItsPixels) {
  Start(2);
  std::vector<std::vector<ColorRef>> lines;
  receiver->SetLineListener([&](std::span<const ColorRef> line) { lines.emplace_back(line.begin(), line.end()); });
  const std::vector<int16_t> silence(kSlotSamples, 0);
  // 7280 dots a line, 16 a slot: the line feed comes in slot 455.
  for (int n = 0; n < 455; ++n) Feed(silence);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), static_cast<size_t>(kPlotWidth * kPlotLineRows));
  for (int y = 0; y < kPlotLineRows; ++y) {
    for (int x = 0; x < kPlotWidth; ++x) {
      ASSERT_EQ(lines[0][static_cast<size_t>(y * kPlotWidth + x)], plot.Pixel(x, kPlotFedLineTop + y));
    }
  }
  for (int n = 0; n < 454; ++n) Feed(silence);
  EXPECT_EQ(lines.size(), 1u);
}

// An analyser asked for the last clean frame only gives every frame's
// outcome, that frame's magnitudes and the same state for the slots after,
// whichever frames of a slot are overloaded (a loud stretch at its start,
// middle or end, all of it, none; a loud pair at a slot's start is the
// oldest sample of frame 7's window at 6 and 12 cpm, and of the next slot's
// frame 3 at 3 cpm).
TEST(SlotAnalyserTest, LastCleanFrameIsTheOneEveryFrameWouldGive) {
  struct Loud {
    size_t from;
    size_t to;
  };
  for (const Speed speed : {Speed::Cpm3, Speed::Cpm6, Speed::Cpm12}) {
    SlotAnalyser every(speed);
    SlotAnalyser lastClean(speed);
    uint32_t noise = 1;
    for (const Loud loud :
         {Loud{0, 0}, Loud{0, 300}, Loud{1500, 1502}, Loud{3900, 4096}, Loud{0, 4096}, Loud{4095, 4096}, Loud{0, 0},
          Loud{0, 0}, Loud{2000, 2600}, Loud{0, 0}, Loud{0, 2}, Loud{0, 0}, Loud{0, 0}}) {
      SCOPED_TRACE(testing::Message() << TraitsOf(speed).charactersPerMinute << " cpm, loud " << loud.from << ".."
                                      << loud.to);
      std::vector<int16_t> slot(kSlotSamples);
      for (size_t k = 0; k < kSlotSamples; ++k) {
        noise = noise * 1664525u + 1013904223u;
        slot[k] = k >= loud.from && k < loud.to ? int16_t{-32768} : static_cast<int16_t>((noise >> 16) % 4001) - 2000;
      }
      const std::span<const int16_t, kSlotSamples> samples(slot.data(), kSlotSamples);
      SlotSpectra all;
      SlotSpectra last;
      every.Analyse(samples, all);
      lastClean.Analyse(samples, last, SpectraFrames::LastClean);
      ASSERT_EQ(last.frames, all.frames);
      int lastSpectrum = -1;
      for (size_t f = 0; f < all.frames; ++f) {
        ASSERT_EQ(last.outcomes[f], all.outcomes[f]) << "frame " << f;
        if (all.outcomes[f] == FrameOutcome::Spectrum) lastSpectrum = static_cast<int>(f);
      }
      if (lastSpectrum >= 0) {
        EXPECT_EQ(last.magnitudes[static_cast<size_t>(lastSpectrum)],
                  all.magnitudes[static_cast<size_t>(lastSpectrum)]);
      }
    }
  }
}

}  // namespace
}  // namespace qvr
