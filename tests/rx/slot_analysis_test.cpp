// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/slot_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_sound.h"
#include "platform/memory/pixel_surface.h"

namespace qvr {
namespace {

class SlotAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    capture.OpenCapture(kSampleRate);
    plot.Activate();
  }
  void UseSpeed(int index) {
    settings.speed = SpeedFromIndex(index);
    analyser.RebuildWindowTable(settings.speed);
  }
  // One capture buffer from the device into the ring.
  void Store(const std::vector<int16_t>& samples) {
    ASSERT_TRUE(input.Deliver(samples));
    ASSERT_TRUE(capture.DrainOneCaptureBuffer());
  }
  int RedColumns(int y) const {
    int n = 0;
    for (int x = 0; x < 600; ++x) n += waterfallSurface.Pixel(x, y) == kRed;
    return n;
  }

  FakeSoundInput input;
  FakeMessageBox box;
  CaptureHandover capture{input, box};
  SpectrumAnalyser analyser;
  ScrollRects rects = ComputeScrollRects(600, 81, 521, 433);
  WaterfallPainter waterfall{rects};
  HellPlotPainter plot{rects};
  PixelSurface waterfallSurface{600, 81};
  PixelSurface plotSurface{521, 433};
  Receiver rx{capture, analyser, waterfall, plot, waterfallSurface, plotSurface};
  ReceiveSettings settings;
};

TEST_F(SlotAnalysisTest, NothingHappensWithoutAWaitingSlot) {
  UseSpeed(0);
  EXPECT_FALSE(AnalyseOldestSlot(rx, settings));  // no audio yet
  Store(std::vector<int16_t>(4096, 0));
  EXPECT_TRUE(AnalyseOldestSlot(rx, settings));
  const std::vector<ColorRef> picture = waterfallSurface.Pixels();
  EXPECT_FALSE(AnalyseOldestSlot(rx, settings));  // audio, but every slot read
  EXPECT_EQ(capture.CaptureReadCount(), 1u);
  EXPECT_EQ(waterfallSurface.Pixels(), picture);
  EXPECT_EQ(plot.PlotRow(), 27 - 4);
}

TEST_F(SlotAnalysisTest, OneSlotPerTickWithTheSpeedsFrameCount) {
  struct Case {
    int mode;
    int frames;
  };
  for (const Case& c : {Case{0, 4}, Case{1, 8}, Case{2, 16}}) {
    SCOPED_TRACE(c.mode);
    UseSpeed(c.mode);
    plot.Activate();
    Store(std::vector<int16_t>(4096, 0));
    Store(std::vector<int16_t>(4096, 0));
    const uint32_t read = capture.CaptureReadCount();
    EXPECT_TRUE(AnalyseOldestSlot(rx, settings));
    EXPECT_EQ(capture.CaptureReadCount(), read + 1);
    EXPECT_EQ(plot.PlotRow(), 27 - c.frames);
    EXPECT_TRUE(AnalyseOldestSlot(rx, settings));
    EXPECT_EQ(plot.PlotRow() + 28 * plot.PlotColumn(), 27 + 28 * ((2 * c.frames) / 28) - (2 * c.frames) % 28);
    EXPECT_FALSE(AnalyseOldestSlot(rx, settings));
  }
}

// Each waterfall row shows the last frame of its slot; slots are read oldest first.
TEST_F(SlotAnalysisTest, RowShowsTheLastFrameOfItsSlot) {
  UseSpeed(2);
  settings.tuneBin = 186;
  std::vector<int16_t> lateOverload(4096, 0);
  for (size_t i = 4096 - 256; i < 4096; ++i) lateOverload[i] = 32767;  // the 16th frame only
  std::vector<int16_t> quiet(4096, 0);
  Store(lateOverload);
  Store(quiet);  // the overload stays in 8 more frames, then leaves
  ASSERT_TRUE(AnalyseOldestSlot(rx, settings));
  EXPECT_EQ(RedColumns(80), 600);
  ASSERT_TRUE(AnalyseOldestSlot(rx, settings));
  EXPECT_EQ(RedColumns(79), 600);
  // The spectrum line covers columns 1..512 at this speed, white apart from the
  // two edge markers; column 0 and 513..599 keep the red of the row before.
  EXPECT_EQ(RedColumns(80), 2 + 1 + 87);
  EXPECT_EQ(waterfallSurface.Pixel(171, 80), kRed);
  EXPECT_EQ(waterfallSurface.Pixel(201, 80), kRed);
  EXPECT_EQ(waterfallSurface.Pixel(300, 80), kWhite);
  EXPECT_EQ(waterfallSurface.Pixel(186, 80), kCyan);
}

TEST_F(SlotAnalysisTest, OverloadedFramesPlotTheLastGoodPeak) {
  UseSpeed(0);
  settings.tuneBin = 224;
  std::vector<int16_t> tone(4096);
  for (int i = 0; i < 4096; ++i) tone[i] = static_cast<int16_t>(i % 11 < 5 ? 3000 : -3000);  // ~1002 Hz
  Store(tone);
  Store(tone);
  ASSERT_TRUE(AnalyseOldestSlot(rx, settings));
  ASSERT_TRUE(AnalyseOldestSlot(rx, settings));
  const std::vector<float> good(analyser.BinMagnitude().begin(), analyser.BinMagnitude().end());
  const float peak = *std::max_element(good.begin() + 184, good.begin() + 265);
  ASSERT_GT(peak, 1.0f);
  // A mid-grey level, so that any other peak would show in the colour.
  settings.plotGain = 128.0f / peak;
  const ColorRef expected = kGreyMap[255 - static_cast<int>(static_cast<double>(settings.plotGain) * peak)];

  Store(std::vector<int16_t>(4096, -32768));
  ASSERT_TRUE(AnalyseOldestSlot(rx, settings));
  EXPECT_EQ(RedColumns(80), 600);
  EXPECT_TRUE(std::equal(good.begin(), good.end(), analyser.BinMagnitude().begin()));
  ASSERT_EQ(plot.PlotRow(), 27 - 12);
  for (int row = 16; row <= 19; ++row) EXPECT_EQ(plotSurface.Pixel(517, 377 + row), expected) << row;
}

}  // namespace
}  // namespace qvr
