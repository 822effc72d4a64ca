// SPDX-License-Identifier: GPL-3.0-or-later
// Stacking repeats of a text, on repeats sent by the encoder through the
// channel simulator: each repeat its own Doppler, noise all along, the
// sender's clock error on the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/tuning.h"
#include "rx/text_stacker.h"
#include "tool/channel_simulator.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"

namespace qvr {
namespace {

constexpr float kTone = 1000.0f;
const std::u32string kText = U"CQ DE PA0XYZ";

struct Repeat {
  double offsetHz;
  double driftHzPerSecond;
  bool heard = true;  // false: the aircraft gone, only noise
};

// The text and two word spaces, sent once for each repeat, back to back.
std::vector<int16_t> Transmission(Speed speed, const std::vector<Repeat>& repeats, double snrDb, double ppm,
                                  uint64_t seed) {
  EncodeSettings encode;
  encode.speed = speed;
  encode.frequency = kTone;
  const std::vector<int16_t> once = EncodeTextToSamples(kText + U"  ", encode);
  std::vector<int16_t> all;
  for (const Repeat& r : repeats) {
    if (!r.heard) {
      all.insert(all.end(), once.size(), int16_t{0});
      continue;
    }
    ChannelSettings doppler;
    doppler.path1.offsetHz = r.offsetHz;
    doppler.path1.driftHzPerSecond = r.driftHzPerSecond;
    const std::vector<int16_t> shifted = SimulateChannel(once, doppler);
    all.insert(all.end(), shifted.begin(), shifted.end());
  }
  ChannelSettings channel;
  channel.snrDb = snrDb;
  channel.senderClockPpm = ppm;
  channel.seed = seed;
  return SimulateChannel(all, channel);
}

double PeriodSeconds(Speed speed) {
  EncodeSettings encode;
  encode.speed = speed;
  return static_cast<double>(EncodeTextToSamples(kText + U"  ", encode).size()) / kSampleRate;
}

std::vector<GlyphScores> ScoresOf(const std::vector<int16_t>& samples, Speed speed) {
  HellDecoder decoder(ReceiveSettings{speed, Tuning::For(speed, kTone), PlotGainFor(20), 0.0f, ReceiverKind::Tracking},
                      0, HellDecoder::WaterfallPicture::Left, HellDecoder::Text::Read);
  decoder.KeepGlyphScores();
  std::vector<int16_t> slot(kSlotSamples);
  for (size_t at = 0; at < samples.size(); at += kSlotSamples) {
    std::fill(slot.begin(), slot.end(), int16_t{0});
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), std::min(kSlotSamples, samples.size() - at),
                slot.begin());
    decoder.AnalyseSlot(std::span<const int16_t, kSlotSamples>(slot.data(), kSlotSamples));
  }
  decoder.Finish();
  return decoder.Chain().KeptGlyphScores();
}

std::u32string TextOf(const StackedText& stacked) {
  std::u32string text;
  for (const ReadCharacter& c : stacked.characters) text += c.character;
  return text;
}

// Back to back, the stack starts in the quietest stretch of a repeat: the
// text read is the sent one turned round to start elsewhere.
bool SameTextTurned(const std::u32string& read) {
  const std::u32string twice = kText + U"  " + kText;
  return read.size() >= kText.size() && twice.find(read) != std::u32string::npos &&
         std::count(read.begin(), read.end(), U' ') >= 2;
}

const std::vector<Repeat> kFourPasses = {{-4.0, 0.2}, {3.0, -0.3}, {6.0, 0.0}, {-2.0, 0.3}};

TEST(TextStackingTest, RepeatsOnTheirOwnDopplerStackToTheSentText) {
  // Each repeat alone reads the text with errors; the four together read it
  // whole, with the period given and found, and with the text given.
  const Speed speed = Speed::Cpm12;
  const std::vector<GlyphScores> scores = ScoresOf(Transmission(speed, kFourPasses, -19.0, 250.0, 11), speed);
  struct Case {
    const char* name;
    StackOptions options;
  };
  StackOptions period;
  period.periodSeconds = PeriodSeconds(speed);
  StackOptions known;
  known.expectedText = kText;
  for (const Case& c :
       {Case{"period given", period}, Case{"period found", StackOptions{}}, Case{"text given", known}}) {
    SCOPED_TRACE(c.name);
    const StackedText stacked = StackRepeats(scores, c.options);
    const std::u32string read = TextOf(stacked);
    EXPECT_TRUE(SameTextTurned(read)) << std::string(read.begin(), read.end());
    EXPECT_EQ(stacked.added, 4u);
  }
}

TEST(TextStackingTest, ARepeatOfNoiseAddsNextToNothing) {
  std::vector<Repeat> repeats = kFourPasses;
  repeats.insert(repeats.begin() + 2, Repeat{0.0, 0.0, false});
  const Speed speed = Speed::Cpm12;
  StackOptions options;
  options.periodSeconds = PeriodSeconds(speed);
  const StackedText stacked = StackRepeats(ScoresOf(Transmission(speed, repeats, -19.0, 250.0, 11), speed), options);
  const std::u32string read = TextOf(stacked);
  EXPECT_TRUE(SameTextTurned(read)) << std::string(read.begin(), read.end());
  ASSERT_EQ(stacked.repeats.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    if (k == 2) {
      EXPECT_LT(stacked.repeats[k].weight, 0.3);
    } else {
      EXPECT_GT(stacked.repeats[k].weight, 0.4);
    }
  }
}

TEST(TextStackingTest, TheSendersClockErrorIsEstimatedFromTheRepeats) {
  const Speed speed = Speed::Cpm12;
  for (const double ppm : {-800.0, 450.0}) {
    SCOPED_TRACE(ppm);
    const StackedText stacked = StackRepeats(ScoresOf(Transmission(speed, kFourPasses, -12.0, ppm, 5), speed), {});
    EXPECT_TRUE(SameTextTurned(TextOf(stacked)));
    ASSERT_TRUE(stacked.clockEstimated);
    EXPECT_NEAR(stacked.clockPpm, ppm, 25.0);
  }
  // Known, it is taken as given.
  StackOptions given;
  given.clockPpm = 120.0;
  const StackedText stacked = StackRepeats(ScoresOf(Transmission(speed, kFourPasses, -12.0, 120.0, 5), speed), given);
  EXPECT_FALSE(stacked.clockEstimated);
  EXPECT_EQ(stacked.clockPpm, 120.0);
}

TEST(TextStackingTest, RepeatsStartedOnMinuteBoundariesGiveNoClockEstimate) {
  // The sender's clock starts each repeat on the minute; its card, 300 ppm
  // fast, plays each one short. The spacing is the minute's, not the card's.
  const Speed speed = Speed::Cpm12;
  EncodeSettings encode;
  encode.speed = speed;
  encode.frequency = kTone;
  const std::vector<int16_t> once = EncodeTextToSamples(kText, encode);
  std::vector<int16_t> all;
  for (const Repeat& r : kFourPasses) {
    ChannelSettings card;
    card.senderClockPpm = 300.0;
    card.path1.offsetHz = r.offsetHz;
    card.path1.driftHzPerSecond = r.driftHzPerSecond;
    std::vector<int16_t> minute = SimulateChannel(once, card);
    minute.resize(static_cast<size_t>(60.0 * kSampleRate), 0);
    all.insert(all.end(), minute.begin(), minute.end());
  }
  ChannelSettings noise;
  noise.snrDb = -12.0;
  noise.seed = 7;
  const std::vector<GlyphScores> scores = ScoresOf(SimulateChannel(all, noise), speed);
  StackOptions minute;
  minute.periodSeconds = 60.0;
  for (const StackOptions& options : {minute, StackOptions{}}) {
    const StackedText stacked = StackRepeats(scores, options);
    EXPECT_EQ(TextOf(stacked), kText);
    EXPECT_EQ(stacked.added, 4u);
    EXPECT_FALSE(stacked.clockEstimated) << stacked.clockPpm;
  }
}

TEST(TextStackingTest, NoiseAloneStacksToNothing) {
  const Speed speed = Speed::Cpm12;
  const std::vector<Repeat> gone(6, Repeat{0.0, 0.0, false});
  const std::vector<GlyphScores> scores = ScoresOf(Transmission(speed, gone, -19.0, 0.0, 3), speed);
  StackOptions period;
  period.periodSeconds = PeriodSeconds(speed);
  StackOptions known;
  known.expectedText = kText;
  for (const StackOptions& options : {period, StackOptions{}, known}) {
    const StackedText stacked = StackRepeats(scores, options);
    EXPECT_TRUE(stacked.characters.empty()) << TextOf(stacked).size();
    EXPECT_EQ(stacked.added, 0u);
    EXPECT_FALSE(stacked.clockEstimated);
  }
}

}  // namespace
}  // namespace qvr
