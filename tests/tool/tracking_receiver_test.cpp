// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/tracking_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "tool/channel_simulator.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool/png_writer.h"
#include "tool/readability_scorer.h"
#include "tool/tool_commands.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

constexpr const char* kText = "CQ DE PA0XYZ";
constexpr float kTune = 1000.0f;

std::vector<int16_t> EncodedText(int mode) {
  const uint32_t fft = TraitsOf(SpeedFromIndex(mode)).fftSize;
  std::vector<int16_t> samples(fft * 7, 0);
  const auto text = EncodeTextToSamples(DecodeUtf8(kText), EncodeSettings{SpeedFromIndex(mode), kTune, std::nullopt});
  samples.insert(samples.end(), text.begin(), text.end());
  samples.insert(samples.end(), 3 * fft * 7, 0);
  return samples;
}

ReceiveSettings Settings(int mode, float tune = kTune) {
  const Speed speed = SpeedFromIndex(mode);
  return ReceiveSettings{speed, Tuning::For(speed, tune), PlotGainFor(20), 0.0f, ReceiverKind::Tracking};
}

// The tracking receiver's plot on a recording.
HellDecoder PlotDecoder(int mode, float tune = kTune) {
  return HellDecoder(Settings(mode, tune), 0, HellDecoder::WaterfallPicture::Left);
}

// Feeds whole slots (a short tail completed with silence); calls `after`
// with the slot's index after each.
template <typename After>
void Feed(HellDecoder& decoder, const std::vector<int16_t>& samples, After after) {
  std::vector<int16_t> padded = samples;
  padded.resize((samples.size() + kSlotSamples - 1) / kSlotSamples * kSlotSamples, 0);
  for (size_t at = 0; at < padded.size(); at += kSlotSamples) {
    decoder.AnalyseSlot(std::span<const int16_t, kSlotSamples>(padded.data() + at, kSlotSamples));
    after(at / kSlotSamples);
  }
}

// A steady carrier at `hz`, `slots` capture slots long, at 12 char/min's
// tuning step.
std::vector<double> Carrier(float hz, size_t slots) {
  const float step = Tuning::For(Speed::Cpm12, hz).txPhaseStep;
  std::vector<double> carrier(kSlotSamples * slots);
  for (size_t i = 0; i < carrier.size(); ++i) carrier[i] = 8000.0 * std::sin(step * static_cast<double>(i));
  return carrier;
}

// Feeds a receiver whole slots; `before(slot)` runs before each. Returns
// every frame's plot level.
template <typename Before>
std::vector<int> FeedReceiver(TrackingReceiver& receiver, const std::vector<int16_t>& samples, Before before) {
  std::vector<int> all;
  std::array<int, kMaxFramesPerSlot> levels{};
  for (size_t slot = 0; (slot + 1) * kSlotSamples <= samples.size(); ++slot) {
    before(slot);
    const size_t frames = receiver.FeedSlot(
        std::span<const int16_t, kSlotSamples>(samples.data() + slot * kSlotSamples, kSlotSamples), 4.0f, 0.0f, levels);
    all.insert(all.end(), levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(frames));
  }
  return all;
}

int ReadThrough(const std::vector<int16_t>& heard, int mode, float tune = kTune) {
  HellDecoder decoder = PlotDecoder(mode, tune);
  Feed(decoder, heard, [](size_t) {});
  decoder.Finish();
  return ReadableCharacters(PlotFrameLevels(decoder.Plot(), decoder.PlotColumn()), kText);
}

class TrackingSpeedTest : public ::testing::TestWithParam<int> {};

TEST_P(TrackingSpeedTest, SteadySignalAtModerateSnrReadsEveryCharacter) {
  ChannelSettings channel;
  channel.snrDb = -10.0;
  channel.seed = 11;
  EXPECT_EQ(ReadThrough(SimulateChannel(EncodedText(GetParam()), channel), GetParam()), 10);
}

INSTANTIATE_TEST_SUITE_P(AllSpeeds, TrackingSpeedTest, ::testing::Values(0, 1, 2));

TEST(TrackingReceiverTest, FollowsAThreeHertzPerSecondSweepAndReadsIt) {
  // 3 char/min, 3 Hz/s folded at +-200 Hz: the sweep covers the whole range
  // and turns twice while the text is sent.
  const int mode = 0;
  const auto clean = EncodedText(mode);
  ChannelSettings channel;
  channel.snrDb = -10.0;
  channel.path1.driftHzPerSecond = 3.0;
  channel.sweepLimitHz = 200.0;
  channel.seed = 5;
  const auto heard = SimulateChannel(clean, channel);
  const double seconds = static_cast<double>(heard.size()) / 11025.0;

  HellDecoder decoder = PlotDecoder(mode);
  int near = 0;
  int checked = 0;
  double lowest = 1e9, highest = -1e9;
  Feed(decoder, heard, [&](size_t slot) {
    const double t = static_cast<double>((slot + 1) * kSlotSamples) / 11025.0;
    // From the second character to the last: the track has had a character
    // to lock on.
    if (t < 25.0 || t > seconds - 25.0) return;
    const double truth = kTune + PathShiftHz(channel.path1, channel.sweepLimitHz, t, seconds);
    lowest = std::min(lowest, truth), highest = std::max(highest, truth);
    ++checked;
    near += std::abs(decoder.Chain().Tracking().TrackedFrequency() - truth) <= 8.0;
  });
  EXPECT_LT(lowest, kTune - 190.0);
  EXPECT_GT(highest, kTune + 190.0);
  // Within 8 Hz (three bins) most of the time; the gaps between words and
  // the turns of the sweep may lose it for a moment.
  EXPECT_GE(near, checked * 85 / 100) << near << " of " << checked;
  EXPECT_GE(ReadableCharacters(PlotFrameLevels(decoder.Plot(), decoder.PlotColumn()), kText), 9);
}

TEST(TrackingReceiverTest, FollowsAnAircraftPassThroughItsCrossing) {
  // At -10 dB, the Doppler of a pass over the whole text: +-swing along a
  // tanh curve, fastest at the crossing in the middle. At 3 char/min a
  // 144 MHz pass, whose drift changes by up to 0.29 Hz/s every second; at
  // 12 a 432 MHz one, three times the swing and the rate, looked for within
  // +-500 Hz.
  struct Case {
    int mode;
    double swing;
    double rate;
    float capture;
    double nearHz;  // within this of the tone most of the time
  };
  for (const Case c : {Case{0, 150.0, 7.5, 300.0f, 2.5}, Case{2, 450.0, 22.5, 500.0f, 5.0}}) {
    SCOPED_TRACE(c.swing);
    const int mode = c.mode;
    const auto clean = EncodedText(mode);
    const double frameSeconds = TraitsOf(SpeedFromIndex(mode)).fftSize / 4.0 / 11025.0;
    ChannelSettings channel;
    channel.snrDb = -10.0;
    channel.path1.passSwingHz = c.swing;
    channel.path1.passRateHzPerSecond = c.rate;
    channel.seed = 5;
    const auto heard = SimulateChannel(clean, channel);
    const double seconds = static_cast<double>(heard.size()) / 11025.0;
    ReceiveSettings settings = Settings(mode);
    settings.captureHalfRangeHz = c.capture;
    HellDecoder decoder(settings, 0, HellDecoder::WaterfallPicture::Left);
    int near = 0;
    int checked = 0;
    double worst = 0.0;
    Feed(decoder, heard, [&](size_t slot) {
      // The plot's frequency: the dot painted last was heard
      // kLookBehindFrames frames before the end of the slot.
      const double t =
          static_cast<double>((slot + 1) * kSlotSamples) / 11025.0 - TrackingReceiver::kLookBehindFrames * frameSeconds;
      if (std::abs(t - seconds / 2.0) > 20.0) return;  // the crossing, +-20 s
      const double truth = kTune + PathShiftHz(channel.path1, channel.sweepLimitHz, t, seconds);
      const double error = std::abs(decoder.Chain().Tracking().PaintedFrequency() - truth);
      worst = std::max(worst, error);
      ++checked;
      near += error <= c.nearHz;
    });
    // Within a bin (2.7 Hz at 3 char/min, half a bin at 12) most of the
    // time (the word spaces leave the track to guess), never lost.
    EXPECT_GE(near, checked * 3 / 4) << near << " of " << checked;
    EXPECT_LT(worst, 3.0 * c.nearHz);
    decoder.Finish();
    EXPECT_GE(ReadableCharacters(PlotFrameLevels(decoder.Plot(), decoder.PlotColumn()), kText), 9);
  }
}

TEST(TrackingReceiverTest, NoiseAloneAndASignalOutsideTheCaptureRangeReadNothing) {
  const int mode = 2;
  ChannelSettings channel;
  channel.snrDb = -5.0;
  channel.seed = 3;
  EXPECT_EQ(ReadThrough(SimulateChannel(std::vector<int16_t>(EncodedText(mode).size(), 0), channel), mode), 0);
  channel.path1.offsetHz = 600.0;
  EXPECT_EQ(ReadThrough(SimulateChannel(EncodedText(mode), channel), mode), 0);
  // The same signal 250 Hz off is inside the range and is read.
  channel.path1.offsetHz = 250.0;
  EXPECT_EQ(ReadThrough(SimulateChannel(EncodedText(mode), channel), mode), 10);
}

TEST(TrackingReceiverTest, CaptureRangeDecidesWhetherAFarToneIsTracked) {
  // A steady tone 800 Hz from the tuning is found with +-1000 Hz and not
  // with the default +-300 Hz; the range reaches the receiver through the
  // receive settings, as the window's, the archive's and the tool's do.
  struct Case {
    float offset;
    float capture;
    bool tracked;
  };
  const int mode = 2;
  const size_t slots = 60;
  for (const Case c : {Case{800.0f, 1000.0f, true}, Case{800.0f, 300.0f, false}, Case{-800.0f, 1000.0f, true},
                       Case{-450.0f, 500.0f, true}, Case{250.0f, 300.0f, true}}) {
    SCOPED_TRACE(testing::Message() << c.offset << " Hz with +-" << c.capture);
    const auto heard = AddNoiseAndQuantise(Carrier(kTune + c.offset, slots), 2000.0, 7);
    ReceiveSettings settings = Settings(mode);
    settings.captureHalfRangeHz = c.capture;
    HellDecoder decoder(settings, 0, HellDecoder::WaterfallPicture::Left);
    Feed(decoder, heard, [](size_t) {});
    const TrackingReceiver& tracking = decoder.Chain().Tracking();
    EXPECT_EQ(tracking.CaptureHalfRange(), c.capture);
    EXPECT_EQ(std::abs(tracking.TrackedFrequency() - (kTune + c.offset)) < 3.0f, c.tracked)
        << tracking.TrackedFrequency();
  }
  // Outside the menu's choices the range is held to them.
  TrackingReceiver receiver;
  receiver.SetCaptureHalfRange(5000.0f);
  EXPECT_EQ(receiver.CaptureHalfRange(), kMaxCaptureHalfRangeHz);
  receiver.SetCaptureHalfRange(10.0f);
  EXPECT_EQ(receiver.CaptureHalfRange(), kMinCaptureHalfRangeHz);
}

TEST(TrackingReceiverTest, ContrastRecoversWithinOneColumnAfterAStrongBurst) {
  // 12 char/min: 512 samples a pixel, 7168 a column. Noise, then a tone 30 dB
  // above the later signal for two columns, then the later signal keyed in
  // the font's shortest strokes: two pixels on, two off.
  const int mode = 2;
  const size_t pixel = 512;
  const size_t column = 14 * pixel;
  const float step = Tuning::For(Speed::Cpm12, kTune).txPhaseStep;
  std::vector<double> signal(16 * column, 0.0);
  for (size_t i = 2 * column; i < 4 * column; ++i) signal[i] = 20000.0 * std::sin(step * static_cast<double>(i));
  for (size_t i = 4 * column; i < signal.size(); ++i) {
    if ((i / pixel) % 4 < 2) signal[i] = 632.0 * std::sin(step * static_cast<double>(i));
  }
  const auto heard = AddNoiseAndQuantise(signal, 200.0, 9);

  for (const bool burst : {true, false}) {
    SCOPED_TRACE(burst ? "after the burst" : "without a burst");
    std::vector<double> source = signal;
    if (!burst) std::fill(source.begin() + 2 * column, source.begin() + 4 * column, 0.0);
    const auto input = burst ? heard : AddNoiseAndQuantise(source, 200.0, 9);
    HellDecoder decoder = PlotDecoder(mode);
    Feed(decoder, input, [](size_t) {});
    const auto levels = PlotFrameLevels(decoder.Plot(), decoder.PlotColumn());
    // The second column after the burst (frames 28 on after its end), read
    // as pixels: the on pixels dark, the off pixels light. The plot shows a
    // frame once the windows after it have arrived, kDelayFrames late, and
    // kLookBehindFrames later still, so that the track after it can place it.
    // Each pixel is read by its frame away from the edges of its stroke or
    // gap (the frame next to an edge measures half of the stroke beside it).
    const size_t from = (4 * column + column) / (pixel / 2);
    constexpr size_t kPainted = PixelDetector::kDelayFrames + TrackingReceiver::kLookBehindFrames;
    int darkOn = 0, lightOff = 0;
    for (size_t f = from; f < from + 28; f += 2) {
      const size_t pixelIndex = f / 2;
      const size_t inner = pixelIndex % 2 == 0 ? f + 1 : f;
      const int level = levels[inner + kPainted];
      if (pixelIndex % 4 < 2) darkOn += level >= 170;
      if (pixelIndex % 4 >= 2) lightOff += level <= 85;
    }
    EXPECT_GE(darkOn, 6);
    EXPECT_GE(lightOff, 6);
  }
}

TEST(TrackingReceiverTest, SlotTrackPerRowAndResetOnRetune) {
  const int mode = 2;
  const std::vector<int16_t> tone = AddNoiseAndQuantise(Carrier(1150.0f, 20), 0.0, 1);
  HellDecoder decoder = PlotDecoder(mode);
  EXPECT_TRUE(std::isnan(decoder.Chain().Tracking().TrackForRow(0)));
  Feed(decoder, tone, [](size_t) {});
  EXPECT_NEAR(decoder.Chain().Tracking().TrackedFrequency(), 1150.0f, 6.0f);
  EXPECT_NEAR(decoder.Chain().Tracking().TrackForRow(0), 1150.0f, 6.0f);
  EXPECT_FALSE(std::isnan(decoder.Chain().Tracking().TrackForRow(19)));
  EXPECT_TRUE(std::isnan(decoder.Chain().Tracking().TrackForRow(20)));

  TrackingReceiver receiver;
  receiver.Reset(SpeedFromIndex(mode), 1400.0f);
  EXPECT_EQ(receiver.CurrentSpeed(), SpeedFromIndex(mode));
  EXPECT_TRUE(std::isnan(receiver.TrackForRow(0)));
  // 1150 Hz is beyond 300 Hz of a 1500 Hz tuning: the track stays inside.
  receiver.Reset(SpeedFromIndex(mode), 1500.0f);
  FeedReceiver(receiver, tone, [](size_t) {});
  EXPECT_GE(receiver.TrackedFrequency(), 1500.0f - 300.0f - 30.0f);
}

TEST(TrackingReceiverTest, RetuneKeepsWhatIsStillToBePainted) {
  // A carrier at the tuning paints black. A click restarts the search but the
  // dots heard before it and not yet painted are painted all the same; a
  // reset (a speed change) starts with an empty look-behind, painted white.
  const int mode = 2;
  const std::vector<int16_t> tone = AddNoiseAndQuantise(Carrier(kTune, 24), 0.0, 1);
  enum class AtSlot12 { Nothing, Retune, Reset };
  const auto whiteDots = [&](AtSlot12 what) {
    TrackingReceiver receiver;
    receiver.Reset(SpeedFromIndex(mode), kTune);
    const std::vector<int> levels = FeedReceiver(receiver, tone, [&](size_t slot) {
      if (slot == 12 && what == AtSlot12::Retune) receiver.Retune(SpeedFromIndex(mode), kTune);
      if (slot == 12 && what == AtSlot12::Reset) receiver.Reset(SpeedFromIndex(mode), kTune);
    });
    return std::count(levels.begin(), levels.end(), 0);
  };
  EXPECT_EQ(whiteDots(AtSlot12::Retune), whiteDots(AtSlot12::Nothing));
  EXPECT_GT(whiteDots(AtSlot12::Reset), whiteDots(AtSlot12::Nothing));
}

TEST(TrackingReceiverTest, DotsHeardBeforeAClickArePlacedByTheTrackBeforeIt) {
  // A carrier at 1000 Hz in noise; a click to 1450 Hz, whose range (1150 to
  // 1750 Hz and two spare bins) does not reach it. The dots heard before the
  // click are still measured at 1000 Hz, although the frames after it soon
  // outnumber them in the look-behind; the dots heard after it follow the
  // new search.
  const int mode = 2;
  const auto heard = AddNoiseAndQuantise(Carrier(kTune, 24), 200.0, 5);
  TrackingReceiver receiver;
  receiver.Reset(SpeedFromIndex(mode), kTune);
  EXPECT_TRUE(std::isnan(receiver.PaintedFrequency()));
  constexpr size_t kClickSlot = 12;
  constexpr size_t kFramesPerSlot = 16;
  std::array<int, kMaxFramesPerSlot> levels{};
  for (size_t slot = 0; (slot + 1) * kSlotSamples <= heard.size(); ++slot) {
    if (slot == kClickSlot) receiver.Retune(SpeedFromIndex(mode), 1450.0f);
    receiver.FeedSlot(std::span<const int16_t, kSlotSamples>(heard.data() + slot * kSlotSamples, kSlotSamples), 4.0f,
                      0.0f, levels);
    if (slot < 7) continue;  // the look-behind is filling and the track settling
    const size_t framesAfterClick = slot >= kClickSlot ? (slot + 1 - kClickSlot) * kFramesPerSlot : 0;
    if (framesAfterClick < static_cast<size_t>(TrackingReceiver::kLookBehindFrames)) {
      EXPECT_NEAR(receiver.PaintedFrequency(), 1000.0f, 3.0f) << "slot " << slot;
    } else {
      // The new range with its two spare bins starts near 1128 Hz.
      EXPECT_GT(receiver.PaintedFrequency(), 1100.0f) << "slot " << slot;
    }
  }
}

TEST(TrackingDecodeTest, FinishPaintsTheEndOfARecording) {
  // A recording that stops with the text's last column: the receiver has
  // heard the last characters but paints them only once the look-behind has
  // passed, which Finish brings about.
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    const uint32_t fft = TraitsOf(SpeedFromIndex(mode)).fftSize;
    std::vector<int16_t> clean = EncodedText(mode);
    clean.resize(clean.size() - 3 * fft * 7);  // no silence after the text
    ChannelSettings channel;
    channel.snrDb = -5.0;
    channel.seed = 4;
    const auto heard = SimulateChannel(clean, channel);
    HellDecoder decoder = PlotDecoder(mode);
    Feed(decoder, heard, [](size_t) {});
    const size_t slots = decoder.Slots();
    EXPECT_LT(ReadableCharacters(PlotFrameLevels(decoder.Plot(), decoder.PlotColumn()), kText), 10);
    decoder.Finish();
    EXPECT_EQ(ReadableCharacters(PlotFrameLevels(decoder.Plot(), decoder.PlotColumn()), kText), 10);
    EXPECT_EQ(decoder.Slots(), slots);
  }
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TrackingDecodeTest, DecodeTrackWritesTheTrackingReceiversPicture) {
  // 12 char/min with a drift, past two line feeds (7280 dots a line).
  const int mode = 2;
  auto clean = EncodedText(mode);
  while (clean.size() < 1000 * kSlotSamples) {
    const auto more = EncodedText(mode);
    clean.insert(clean.end(), more.begin(), more.end());
  }
  ChannelSettings channel;
  channel.snrDb = -8.0;
  channel.path1.driftHzPerSecond = 2.0;
  channel.sweepLimitHz = 150.0;
  channel.seed = 2;
  const auto heard = SimulateChannel(clean, channel);
  const auto dir = test::ScratchFolder();
  test::WriteWav(dir / "in.wav", heard);

  HellDecoder decoder = PlotDecoder(mode);
  Feed(decoder, heard, [](size_t) {});
  // The command paints what the receiver has heard but not yet painted.
  decoder.Finish();
  ASSERT_GE(decoder.Plot().height, 3 * kPlotLineRows);
  WritePng((dir / "core.png").string(), decoder.Plot());
  std::ostringstream out, err;
  ASSERT_EQ(
      RunDecode({"--speed", "12", "--track", "-q", (dir / "in.wav").string(), "--plot", (dir / "tool.png").string()},
                out, err, false),
      0)
      << err.str();
  EXPECT_EQ(Slurp(dir / "tool.png"), Slurp(dir / "core.png"));
}

}  // namespace
}  // namespace qvr
