// SPDX-License-Identifier: GPL-3.0-or-later
// `decode --track` paints what the window paints: the tool's tracking decoder
// and the station core with the tracking receiver on, fed the same slots.
#include <gtest/gtest.h>

#include <vector>

#include "common/tuning.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/pixel_surface.h"
#include "station/station.h"
#include "tool/channel_simulator.h"
#include "tool/hell_encoder.h"
#include "tool/tracking_decoder.h"

namespace qvr {
namespace {

struct NoBoxes final : SendBoxes {
  std::optional<char32_t> TakeFirstCharacter() override { return std::nullopt; }
  void InsertIntoSentBox(char32_t) override {}
  void CopyBeaconIntoSendBox() override {}
  void ClearSendBox() override {}
};

TEST(TrackingWindowEquivalence, ToolPlotEqualsTheStationsPixelForPixel) {
  // Drifting, noisy text at 12 characters per minute, 150 Hz off the tuning.
  std::vector<int16_t> clean = EncodeTextToSamples(U"CQ DE PA3XYZ", EncodeSettings{Speed::Cpm12, 1000.0f, {}});
  ChannelSettings channel;
  channel.snrDb = -8.0;
  channel.path1.offsetHz = 150.0;
  channel.path1.driftHzPerSecond = 2.0;
  std::vector<int16_t> heard = SimulateChannel(clean, channel);
  heard.resize((heard.size() / kSlotSamples) * kSlotSamples);

  FakeMessageBox messages;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  PixelSurface waterfall(600, 81);
  PixelSurface plot(521, 433);
  NoBoxes boxes;
  Station station(StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes});
  station.Activate(Speed::Cpm12, DisplaySizes{600, 81, 521, 433});
  station.SetSensitivity(20);
  station.SetThreshold(10);
  station.SetReceiver(ReceiverKind::Tracking);

  const ReceiveSettings settings{Speed::Cpm12, Tuning::For(Speed::Cpm12, 1000.0f).bin, PlotGainFor(20), 10.0f};
  TrackingDecoder decoder(settings, 1000.0f);
  for (size_t at = 0; at < heard.size(); at += kSlotSamples) {
    const std::span<const int16_t, kSlotSamples> slot(heard.data() + at, kSlotSamples);
    ASSERT_TRUE(soundIn.Deliver(slot));
    ASSERT_TRUE(station.DrainOneCaptureBuffer());
    ASSERT_TRUE(station.AnalyseOldestSlot());
    decoder.AnalyseSlot(slot);
  }
  // Under one line of text: the tool's picture is the strip the window shows.
  const Picture picture = decoder.Plot();
  ASSERT_EQ(picture.height, HellPlotPainter::kStripHeight);
  const int top = plot.Height() - HellPlotPainter::kStripHeight;
  int inked = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const ColorRef pixel = picture.pixels[static_cast<size_t>(y * picture.width + x)];
      ASSERT_EQ(pixel, plot.Pixel(x, top + y)) << x << "," << y;
      inked += pixel != kWhite;
    }
  }
  EXPECT_GT(inked, 1000) << "the text should have printed";
  EXPECT_NEAR(station.View().trackedFrequency, decoder.Receiver().TrackedFrequency(), 0.001f);
}

}  // namespace
}  // namespace qvr
