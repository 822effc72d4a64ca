// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/memory/pixel_surface.h"
#include "rx/receiver.h"
#include "tx/hell_modulator.h"

namespace qvr {
namespace {

constexpr float kTone = 1000.0f;

// A column of the font in samples: 14 pixels of fftSize / 2.
int64_t ColumnSamples(Speed speed) { return static_cast<int64_t>(TraitsOf(speed).fftSize) * 7; }

// A recording: `before` columns of silence, the text as the transmitter
// sends it, `after` columns of silence; where each character starts.
struct Recording {
  std::vector<int16_t> samples;
  std::vector<uint64_t> starts;
};

Recording Sent(std::u32string_view text, Speed speed, int before, int after) {
  Recording r;
  r.samples.assign(static_cast<size_t>(before * ColumnSamples(speed)), 0);
  const RampTableType ramp = BuildRampTable();
  const ModulatorSettings settings{speed, Tuning::For(speed, kTone), &ramp};
  TxRing ring;
  std::vector<int16_t> piece(TxRing::kCapacity);
  for (const char32_t c : text) {
    r.starts.push_back(r.samples.size());
    EXPECT_TRUE(ModulateChar(static_cast<uint8_t>(c), settings, ring));
    const size_t n = ring.Take(piece);
    r.samples.insert(r.samples.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
  }
  r.samples.insert(r.samples.end(), static_cast<size_t>(after * ColumnSamples(speed)), 0);
  return r;
}

// The channel: the tone scaled to `snrDb` (its power while keyed over the
// noise power in 2500 Hz, as the channel simulator states it) in white noise
// of RMS -24 dBFS.
constexpr double kNoiseSigma = 2063.0;
void Channel(std::vector<int16_t>& samples, double snrDb, uint32_t seed, double noiseSigma = kNoiseSigma) {
  const double tone =
      std::sqrt(2.0 * noiseSigma * noiseSigma * 2500.0 / (kSampleRate / 2.0) * std::pow(10.0, snrDb / 10.0));
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noiseSigma);
  for (int16_t& s : samples) {
    const double x = s * (tone / kToneAmplitude) + noise(random);
    s = static_cast<int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
  }
}

struct Read {
  std::vector<ReadCharacter> characters;
  std::vector<TextLine> lines;
  std::u32string Text() const {
    std::u32string text;
    for (const ReadCharacter& c : characters) text += c.character;
    return text;
  }
};

// The recording through a receiver at the speed, tuned to the tone, in whole
// slots, finished at the end.
class Reading {
 public:
  explicit Reading(Speed speed, ReceiverKind kind = ReceiverKind::Tracking, bool listen = true)
      : receiver_(ReceiveSettings{speed, Tuning::For(speed, kTone), PlotGainFor(20), 0.0f, kind},
                  ComputeScrollRects(kWaterfallWidth, kWaterfallHeight, kPlotWidth, kPlotHeight), nullptr, plot_) {
    if (!listen) return;
    receiver_.SetCharacterListener([this](const ReadCharacter& c) { read_.characters.push_back(c); });
    receiver_.SetTextLineListener([this](const TextLine& line) { read_.lines.push_back(line); });
  }
  void Feed(const std::vector<int16_t>& samples) {
    std::vector<int16_t> slot(kSlotSamples);
    for (size_t at = 0; at < samples.size(); at += kSlotSamples) {
      std::fill(slot.begin(), slot.end(), int16_t{0});
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), std::min(kSlotSamples, samples.size() - at),
                  slot.begin());
      receiver_.ReceiveSlot(std::span<const int16_t, kSlotSamples>(slot.data(), kSlotSamples));
    }
  }
  const Read& Finish() {
    receiver_.Finish();
    return read_;
  }
  Receiver& Chain() { return receiver_; }
  const Read& SoFar() const { return read_; }
  const PixelSurface& Plot() const { return plot_; }

 private:
  PixelSurface plot_{kPlotWidth, kPlotHeight};
  Receiver receiver_;
  Read read_;
};

TEST(TextReaderTest, ASteadySignalReadsTheSentTextWhereItWasSentAtEachSpeed) {
  const std::u32string text = U"CQ DE PA0XYZ 1/?";
  for (const Speed speed : {Speed::Cpm3, Speed::Cpm6, Speed::Cpm12}) {
    SCOPED_TRACE(TraitsOf(speed).charactersPerMinute);
    Recording sent = Sent(text, speed, 3, 3);
    Channel(sent.samples, -12.0, 7);
    Reading reading(speed);
    reading.Feed(sent.samples);
    const Read& read = reading.Finish();
    ASSERT_EQ(read.Text(), text);
    for (size_t k = 0; k < text.size(); ++k) {
      EXPECT_LE(std::llabs(static_cast<int64_t>(read.characters[k].startSample) - static_cast<int64_t>(sent.starts[k])),
                ColumnSamples(speed) / 2)
          << k;
      if (text[k] != U' ') {
        EXPECT_GT(read.characters[k].confidence, 0.9f) << k;
      }
    }
  }
}

TEST(TextReaderTest, TextInTheMiddleOfNoiseStartsAndEndsWhereItWasSentAndNoiseAloneReadsNothing) {
  const Speed speed = Speed::Cpm12;
  // A minute of noise either side.
  const int minute = static_cast<int>(60 * kSampleRate / ColumnSamples(speed));
  Recording sent = Sent(U"TEST 73", speed, minute, minute);
  Channel(sent.samples, -14.0, 11);
  Reading reading(speed);
  reading.Feed(sent.samples);
  const Read& read = reading.Finish();
  ASSERT_EQ(read.Text(), U"TEST 73");
  EXPECT_LE(
      std::llabs(static_cast<int64_t>(read.characters.front().startSample) - static_cast<int64_t>(sent.starts[0])),
      ColumnSamples(speed));
  const ReadCharacter& last = read.characters.back();
  EXPECT_LE(std::llabs(static_cast<int64_t>(last.startSample + last.samples) -
                       static_cast<int64_t>(sent.starts.back() + ModulatedLength('3', speed))),
            ColumnSamples(speed));

  for (const Speed alone : {Speed::Cpm3, Speed::Cpm12}) {
    std::vector<int16_t> noise(static_cast<size_t>(600 * kSampleRate), 0);
    Channel(noise, 0.0, 5);
    Reading nothing(alone);
    nothing.Feed(noise);
    EXPECT_TRUE(nothing.Finish().characters.empty()) << TraitsOf(alone).charactersPerMinute;
  }
}

TEST(TextReaderTest, ACharacterCutInHalfReadsAsTheNoMatchMark) {
  // The sender stops half way through the B (its last three columns are
  // silence): no glyph of the font fits well enough to be read.
  const Speed speed = Speed::Cpm12;
  Recording sent = Sent(U"HEBLO", speed, 3, 3);
  const size_t length = ModulatedLength('B', speed);
  std::fill(sent.samples.begin() + static_cast<std::ptrdiff_t>(sent.starts[2] + length / 2),
            sent.samples.begin() + static_cast<std::ptrdiff_t>(sent.starts[2] + length), int16_t{0});
  Channel(sent.samples, -12.0, 9);
  Reading reading(speed);
  reading.Feed(sent.samples);
  const Read& read = reading.Finish();
  ASSERT_EQ(read.Text(), std::u32string(U"HE") + kNoMatchMark + U"LO");
  EXPECT_LT(read.characters[2].confidence, 0.3f);
  EXPECT_GT(read.characters[3].confidence, 0.9f);
}

TEST(TextReaderTest, ThePlotIsTheSameWithTheReaderAndThePeakScanReceiverReadsNothing) {
  const Speed speed = Speed::Cpm12;
  Recording sent = Sent(U"CQ CQ", speed, 2, 2);
  Channel(sent.samples, -15.0, 13);
  for (const ReceiverKind kind : {ReceiverKind::Tracking, ReceiverKind::PeakScan}) {
    Reading reading(speed, kind);
    Reading plain(speed, kind, false);
    reading.Feed(sent.samples);
    plain.Feed(sent.samples);
    const Read& read = reading.Finish();
    plain.Finish();
    EXPECT_EQ(reading.Plot().Pixels(), plain.Plot().Pixels());
    EXPECT_EQ(read.Text().empty(), kind == ReceiverKind::PeakScan);
  }
}

TEST(TextReaderTest, EachPlotLineCarriesTheCharactersThatBeganInItOnceDecided) {
  const Speed speed = Speed::Cpm12;
  // Longer than a plot line (260 columns), so one line is fed and the last
  // one is left unfinished.
  std::u32string text;
  for (int k = 0; k < 9; ++k) text += U"ABCDE ";
  Recording sent = Sent(text, speed, 2, 2);
  Channel(sent.samples, -12.0, 17);
  Reading reading(speed);
  reading.Feed(sent.samples);
  ASSERT_EQ(reading.SoFar().lines.size(), 1u);  // the first line, decided before the end
  const Read& read = reading.Finish();
  ASSERT_EQ(read.lines.size(), 2u);
  std::u32string inLines;
  for (size_t n = 0; n < read.lines.size(); ++n) {
    const TextLine& line = read.lines[n];
    EXPECT_EQ(line.line, n);
    if (n > 0) {
      EXPECT_EQ(line.startSample, read.lines[n - 1].endSample);
    }
    for (const ReadCharacter& c : line.characters) {
      EXPECT_GE(c.startSample, line.startSample);
      EXPECT_LT(c.startSample, line.endSample);
      inLines += c.character;
    }
  }
  // The first dots show what was heard before the start (painted white).
  const uint64_t dots = static_cast<uint64_t>(kPlotColumnsPerLine) * kPlotDotsPerColumn;
  const uint64_t lag = TrackingReceiver::kLookBehindFrames + PixelDetector::kDelayFrames;
  EXPECT_EQ(read.lines[0].endSample, (dots - lag) * TraitsOf(speed).fftSize / 4);
  EXPECT_EQ(inLines, read.Text());
  EXPECT_EQ(read.Text().substr(0, text.size() - 1), text.substr(0, text.size() - 1));
  EXPECT_EQ(reading.Chain().SamplesReceived(), (sent.samples.size() + kSlotSamples - 1) / kSlotSamples * kSlotSamples);
}

TEST(TextReaderTest, ARetuneDecidesWhatIsPendingAndReadsAfresh) {
  const Speed speed = Speed::Cpm12;
  // Four columns of noise first: the track needs a moment to settle on a
  // signal that starts at once.
  Recording sent = Sent(U"QRZ", speed, 4, 5);
  Channel(sent.samples, -12.0, 19);
  Reading reading(speed);
  reading.Feed(sent.samples);
  EXPECT_TRUE(reading.SoFar().characters.empty());  // still within the reader's delay
  reading.Chain().Retune(Tuning::For(speed, kTone));
  EXPECT_EQ(reading.SoFar().Text(), U"QRZ");
  Recording again = Sent(U"K", speed, 3, 2);
  Channel(again.samples, -12.0, 23);
  reading.Feed(again.samples);
  EXPECT_EQ(reading.Finish().Text(), U"QRZK");
}

TEST(TextReaderTest, AToneIsReadThroughWhereTheTrackLeavesIt) {
  // The track hands over frames measured 40 Hz off the tone for the middle
  // of the text (as a track near the noise leaves a weak tone for noise it
  // found stronger): the reader holds the tone where it heard it before.
  // Fed to the reader alone, so the track is exactly what the test says.
  for (const bool fromTheStart : {false, true}) {
    SCOPED_TRACE(fromTheStart);
    const Speed speed = Speed::Cpm12;
    const std::u32string text = U"CQ DE PA0XYZ";
    Recording sent = Sent(text, speed, 3, 3);
    Channel(sent.samples, -12.0, 29);
    TextReader reader;
    reader.SetTuning(kTone);
    reader.Reset(speed);
    std::u32string read;
    reader.SetSink([&read](const ReadCharacter& c) { read += c.character; });
    const size_t frame = TraitsOf(speed).fftSize / 4;
    const double sigma = kNoiseSigma / 32768.0;
    const float noiseMedian = static_cast<float>(sigma * sigma * 2.0 * static_cast<double>(frame) * 0.6931);
    std::vector<float> samples(frame);
    // Lost from the start the track never had the tone: the reader finds it
    // at the tuning.
    const uint64_t lostFrom = fromTheStart ? 0 : sent.starts[3];
    const uint64_t lostTo = sent.starts[9];
    for (uint64_t at = 0; at + frame <= sent.samples.size(); at += frame) {
      for (size_t k = 0; k < frame; ++k) samples[k] = static_cast<float>(sent.samples[at + k] / 32768.0);
      const double hz = at >= lostFrom && at < lostTo ? kTone + 40.0 : kTone;
      reader.AddFrame(samples, at, hz, 0.0, noiseMedian);
    }
    reader.Flush();
    EXPECT_EQ(read, text);
  }
}

}  // namespace
}  // namespace qvr
