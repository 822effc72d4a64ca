// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/hell_decoder.h"

#include <gtest/gtest.h>
#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "glyph_reader.h"
#include "tool/hell_encoder.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

constexpr const char* kText = "CQ DE PA3XYZ";

// Sensitivity 5 keeps a full tone below black at every speed, so the dots
// can be read as levels.
ReceiveSettings SettingsFor(int mode, float frequency = 1000.0f) {
  const Speed speed = SpeedFromIndex(mode);
  return ReceiveSettings{speed, Tuning::For(speed, frequency), PlotGainFor(5), 0.0f};
}

void ExpectAllGlyphsFound(const HellDecoder& decoder, const std::string& text) {
  const auto matches = test::MatchGlyphs(decoder, text);
  ASSERT_FALSE(matches.empty());
  for (const auto& m : matches) {
    SCOPED_TRACE(std::string("glyph ") + m.sent);
    EXPECT_GE(m.agreement, 0.85);
    EXPECT_TRUE(m.bestInFont);
  }
}

class DecodeSpeedTest : public ::testing::TestWithParam<int> {};

TEST_P(DecodeSpeedTest, EncodedTextIsPrintedGlyphForGlyph) {
  const int mode = GetParam();
  const auto dir = test::ScratchFolder();
  // Leading and trailing silence: the text starts mid-column and is followed
  // into the plot.
  std::vector<int16_t> samples(3000, 0);
  const auto text = EncodeTextToSamples(DecodeUtf8(kText), EncodeSettings{SpeedFromIndex(mode), 1000.0f, std::nullopt});
  samples.insert(samples.end(), text.begin(), text.end());
  samples.insert(samples.end(), 4 * TraitsOf(SpeedFromIndex(mode)).fftSize * 7, 0);
  test::WriteWav(dir / "in.wav", samples);

  HellDecoder decoder(SettingsFor(mode));
  DecodeFile((dir / "in.wav").string(), decoder);
  EXPECT_EQ(decoder.Slots(), (samples.size() + 4095) / 4096);
  EXPECT_EQ(decoder.Waterfall().height, static_cast<int>(decoder.Slots()));
  ExpectAllGlyphsFound(decoder, kText);
}

INSTANTIATE_TEST_SUITE_P(AllSpeeds, DecodeSpeedTest, ::testing::Values(0, 1, 2));

// A file as another program would have recorded the same signal.
void WriteConverted(const std::filesystem::path& path, const std::vector<int16_t>& samples, int rate, int channels) {
  std::vector<float> in(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) in[i] = samples[i] / 32768.0f;
  const double ratio = static_cast<double>(rate) / 11025.0;
  std::vector<float> out(static_cast<size_t>(static_cast<double>(in.size()) * ratio) + 16);
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  ASSERT_EQ(src_simple(&data, SRC_SINC_FASTEST, 1), 0);
  std::vector<float> frames;
  for (long i = 0; i < data.output_frames_gen; ++i) {
    // Left a little louder than right: the mix must average, not pick.
    frames.push_back(out[static_cast<size_t>(i)] * (channels == 2 ? 1.2f : 1.0f));
    if (channels == 2) frames.push_back(out[static_cast<size_t>(i)] * 0.8f);
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_float(file, frames.data(), data.output_frames_gen);
  sf_close(file);
}

TEST(DecodeConvertedTest, OtherRatesAndStereoAreHeardTheSame) {
  const auto dir = test::ScratchFolder();
  const auto samples = EncodeTextToSamples(DecodeUtf8(kText), EncodeSettings{Speed::Cpm12, 1000.0f, std::nullopt});
  struct Case {
    int rate;
    int channels;
  };
  for (const Case c : {Case{44100, 2}, Case{8000, 1}}) {
    SCOPED_TRACE(c.rate);
    const auto path = dir / ("in_" + std::to_string(c.rate) + ".wav");
    WriteConverted(path, samples, c.rate, c.channels);
    AudioReader reader(path.string());
    EXPECT_EQ(reader.SourceRate(), c.rate);
    EXPECT_EQ(reader.SourceChannels(), c.channels);
    // About the original length once back at 11025 per second.
    EXPECT_NEAR(static_cast<double>(reader.ExpectedSamples()), static_cast<double>(samples.size()), 20.0);

    HellDecoder decoder(SettingsFor(2));
    DecodeFile(path.string(), decoder);
    ExpectAllGlyphsFound(decoder, kText);
  }
}

TEST(AudioReaderTest, SixteenBitInputIsKeptExactlyAndFloatIsRoundedAndClipped) {
  const auto dir = test::ScratchFolder();
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 12345, -23456};
  test::WriteWav(dir / "a.wav", samples);
  AudioReader reader((dir / "a.wav").string());
  std::vector<int16_t> back(16);
  ASSERT_EQ(reader.Read(back), samples.size());
  back.resize(samples.size());
  EXPECT_EQ(back, samples);

  EXPECT_EQ(ToSample16(0.5f / 32768.0f), 0);  // a half step rounds to even
  EXPECT_EQ(ToSample16(1.5f / 32768.0f), 2);
  EXPECT_EQ(ToSample16(-0.7f / 32768.0f), -1);
  EXPECT_EQ(ToSample16(1.5f), 32767);
  EXPECT_EQ(ToSample16(-1.5f), -32768);
}

TEST(DecodeEquivalenceTest, EveryCompletedLineIsKept) {
  // 12 char/min: 16 frames a slot, 7280 frames a line: three lines need 1365
  // slots. A steady tone prints every dot black, silence white.
  HellDecoder decoder(ReceiveSettings{Speed::Cpm12, Tuning::For(Speed::Cpm12, 1000.0f), PlotGainFor(20), 0.0f});
  std::vector<int16_t> slot(4096);
  const float step = Tuning::For(Speed::Cpm12, 1000.0f).txPhaseStep;
  for (size_t i = 0; i < slot.size(); ++i) slot[i] = static_cast<int16_t>(20000.0 * std::sin(step * i));
  const std::vector<int16_t> silence(4096, 0);
  for (int n = 0; n < 1400; ++n) {
    // Tone through the first line only.
    decoder.AnalyseSlot(std::span<const int16_t, 4096>(n < 455 ? slot.data() : silence.data(), 4096));
  }
  const Picture plot = decoder.Plot();
  ASSERT_EQ(plot.height, 4 * kPlotLineRows);
  auto pixel = [&](int x, int y) { return plot.pixels[static_cast<size_t>(y) * kPlotWidth + static_cast<size_t>(x)]; };
  // Line 1 (never cleared) is black in the middle; line 2 starts silent.
  EXPECT_EQ(pixel(260, 10), kBlack);
  EXPECT_EQ(pixel(260, 56 + 40), kWhite);
  // Only the clearing at a line feed draws the outline, whose right edge
  // survives in the upper copy: not in line 1, in lines 2 and 3.
  EXPECT_EQ(pixel(520, 5), kWhite);
  EXPECT_EQ(pixel(520, 56 + 5), kBlack);
  EXPECT_EQ(pixel(520, 112 + 5), kBlack);
}

}  // namespace
}  // namespace qvr
