// SPDX-License-Identifier: GPL-3.0-or-later
// Every receive front end paints the same pictures from the same slots: the
// station behind the window, `quillonvr-tool decode` on one thread and on
// several, and a plain receive tick written here that paints every frame's
// waterfall line and plot dot one by one.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/fake/empty_send_boxes.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/pixel_surface.h"
#include "rx/hell_plot_painter.h"
#include "rx/spectrum_analyser.h"
#include "rx/tracking_receiver.h"
#include "rx/waterfall_painter.h"
#include "station/station.h"
#include "tool/channel_simulator.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

// The receive tick without shortcuts: each frame paints its waterfall line
// and its plot dot before the next frame is analysed.
class PlainTick {
 public:
  explicit PlainTick(const ReceiveSettings& settings) : settings_(settings) {
    analyser_.RebuildWindowTable(settings.speed);
    plotPainter_.Activate();
    tracker_.Reset(settings.speed, settings.tuning.frequency);
  }
  void Tick(std::span<const int16_t, kSlotSamples> slot) {
    const size_t rawPerFrame = TraitsOf(settings_.speed).fftSize / 4;
    const bool tracking = settings_.receiver == ReceiverKind::Tracking;
    std::array<int, kMaxFramesPerSlot> levels{};
    if (tracking) tracker_.FeedSlot(slot, settings_.plotGain, settings_.plotThreshold, levels);
    waterfallPainter_.Scroll(waterfall);
    for (size_t f = 0; f < kSlotSamples / rawPerFrame; ++f) {
      if (analyser_.AnalyseFrame(settings_.speed, slot.subspan(f * rawPerFrame, rawPerFrame)) ==
          FrameOutcome::Spectrum) {
        waterfallPainter_.PaintSpectrumLine(waterfall, analyser_.BinMagnitude(), settings_.speed, settings_.plotGain,
                                            settings_.tuning.bin);
      } else {
        waterfallPainter_.PaintOverloadLine(waterfall);
      }
      plotPainter_.PaintDot(plot, tracking
                                      ? levels[f]
                                      : PeakScanLevel(analyser_.BinMagnitude(), settings_.speed, settings_.tuning.bin,
                                                      settings_.plotGain, settings_.plotThreshold));
    }
    if (tracking) {
      waterfallPainter_.PaintTrackMarker(waterfall, Tuning::For(settings_.speed, tracker_.TrackedFrequency()).bin);
    }
  }

  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};

 private:
  ReceiveSettings settings_;
  ScrollRects rects_ = ComputeScrollRects(600, 81, 521, 433);
  SpectrumAnalyser analyser_;
  WaterfallPainter waterfallPainter_{rects_};
  HellPlotPainter plotPainter_{rects_};
  TrackingReceiver tracker_;
};

// Drifting text in noise, 60 slots, with clipping at the end of one slot, in
// the middle of another and at the start of a third.
std::vector<int16_t> Heard(Speed speed) {
  std::vector<int16_t> clean(3000, 0);
  const std::vector<int16_t> text = EncodeTextToSamples(U"EI", EncodeSettings{speed, 1000.0f, {}});
  clean.insert(clean.end(), text.begin(), text.end());
  clean.resize(60 * kSlotSamples, 0);
  ChannelSettings channel;
  channel.snrDb = -5.0;
  channel.path1.offsetHz = 40.0;
  channel.path1.driftHzPerSecond = 1.0;
  std::vector<int16_t> heard = SimulateChannel(clean, channel);
  heard.resize(60 * kSlotSamples);
  for (size_t at : {kSlotSamples * 3 - 300, kSlotSamples * 5 + 2000, kSlotSamples * 7 + 10}) {
    for (size_t i = at; i < at + 40; ++i) heard[i] = i % 2 ? 32767 : 32760;
  }
  return heard;
}

TEST(ReceiverEquivalence, StationDecoderAndPlainTickPaintAlike) {
  for (const ReceiverKind receiver : {ReceiverKind::PeakScan, ReceiverKind::Tracking}) {
    for (const int mode : {0, 1, 2}) {
      const Speed speed = SpeedFromIndex(mode);
      SCOPED_TRACE(::testing::Message() << "mode " << mode << (receiver == ReceiverKind::Tracking ? " tracking" : ""));
      const std::vector<int16_t> heard = Heard(speed);
      const ReceiveSettings settings{speed, Tuning::For(speed, 1000.0f), PlotGainFor(40), 2.0f, receiver};

      FakeMessageBox messages;
      FakeSoundInput soundIn;
      FakeSoundOutput soundOut;
      FakeSerialLine serial;
      PixelSurface waterfall(600, 81);
      PixelSurface plot(521, 433);
      EmptySendBoxes boxes;
      Station station(StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes});
      station.Activate(speed, DisplaySizes{600, 81, 521, 433});
      station.SetSensitivity(40);
      station.SetThreshold(2);
      station.SetReceiver(receiver);
      HellDecoder decoder(settings);
      PlainTick plain(settings);

      const int width = TraitsOf(speed).waterfallWidth;
      for (size_t slot = 0; slot < heard.size() / kSlotSamples; ++slot) {
        const std::span<const int16_t, kSlotSamples> samples(heard.data() + slot * kSlotSamples, kSlotSamples);
        ASSERT_TRUE(soundIn.Deliver(samples));
        ASSERT_TRUE(station.DrainOneCaptureBuffer());
        ASSERT_TRUE(station.AnalyseOldestSlot());
        decoder.AnalyseSlot(samples);
        plain.Tick(samples);
        // The decoder's newest waterfall row is the window's bottom row.
        for (int x = 0; x < width; ++x) {
          const ColorRef row = decoder.Waterfall().pixels[slot * static_cast<size_t>(width) + static_cast<size_t>(x)];
          ASSERT_EQ(row, waterfall.Pixel(x, 80)) << "slot " << slot << " column " << x;
          ASSERT_EQ(row, plain.waterfall.Pixel(x, 80)) << "slot " << slot << " column " << x;
        }
      }
      EXPECT_TRUE(waterfall.Pixels() == plain.waterfall.Pixels());
      EXPECT_TRUE(plot.Pixels() == plain.plot.Pixels());
      // The decoder's plot is the strip the window shows, under a line of text.
      const Picture picture = decoder.Plot();
      ASSERT_EQ(picture.height, kPlotLineRows);
      int inked = 0;
      for (int y = 0; y < kPlotLineRows; ++y) {
        for (int x = 0; x < kPlotWidth; ++x) {
          const ColorRef pixel = picture.pixels[static_cast<size_t>(y * kPlotWidth + x)];
          ASSERT_EQ(pixel, plot.Pixel(x, kPlotStripTop + y)) << x << "," << y;
          inked += pixel != kWhite;
        }
      }
      EXPECT_GT(inked, 100) << "the text should have printed";
      EXPECT_EQ(station.View().trackedFrequency, decoder.Chain().TrackedFrequency());

      // On two threads the decode of a recording paints the same.
      const auto dir = test::ScratchFolder();
      test::WriteWav(dir / "in.wav", heard);
      HellDecoder threaded(settings);
      DecodeFile((dir / "in.wav").string(), threaded, {}, 2);
      EXPECT_TRUE(threaded.Waterfall().pixels == decoder.Waterfall().pixels);
      EXPECT_TRUE(threaded.Plot().pixels == picture.pixels);
    }
  }
}

}  // namespace
}  // namespace qvr
