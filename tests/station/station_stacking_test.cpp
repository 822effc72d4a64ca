// SPDX-License-Identifier: GPL-3.0-or-later
// The station stacking the repeats of a text it hears: the receiver keeps
// its reader's glyph scores while stacking is on, and each line read
// stacks them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/constants.h"
#include "harness/temp_folder.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/text_send_boxes.h"
#include "platform/memory/pixel_surface.h"
#include "station/station.h"
#include "tx/hell_modulator.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

constexpr std::u32string_view kBeacon = U"CQ DE PA0XYZ ";

class StationStackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(dir.Path());
    std::ofstream(kConfigFileName) << "PA3XYZ COM1 COM1";
    ASSERT_TRUE(station.Activate(Speed::Cpm12, DisplaySizes{600, 81, 521, 433}));
    station.SetReceiver(ReceiverKind::Tracking);
  }
  void TearDown() override { fs::current_path(previous); }

  // The beacon text `repeats` times over, as the station's modulator keys it
  // at the tuning, in white noise; silence before and after.
  std::vector<int16_t> Repeats(int repeats, double noiseSigma, size_t every = 0) const {
    const ModulatorSettings settings{Speed::Cpm12, station.View().tuning, &station.Ramp()};
    std::vector<int16_t> sound(3 * kSlotSamples, 0);
    TxRing ring;
    std::vector<int16_t> piece(TxRing::kCapacity);
    for (int r = 0; r < repeats; ++r) {
      const size_t start = sound.size();
      for (const char32_t c : kBeacon) {
        EXPECT_TRUE(ModulateChar(static_cast<uint8_t>(c), settings, ring));
        sound.insert(sound.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(ring.Take(piece)));
      }
      if (every > 0) sound.resize(start + every, 0);
    }
    sound.insert(sound.end(), 3 * kSlotSamples, 0);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, noiseSigma);
    for (int16_t& s : sound) s = static_cast<int16_t>(std::clamp(std::lround(s + noise(random)), -32768L, 32767L));
    return sound;
  }
  // Slot after slot through the capture drain and the receive step.
  void Feed(const std::vector<int16_t>& sound) {
    for (size_t at = 0; at + kSlotSamples <= sound.size(); at += kSlotSamples) {
      ASSERT_TRUE(soundIn.Deliver(std::span<const int16_t>(sound).subspan(at, kSlotSamples)));
      ASSERT_TRUE(station.DrainOneCaptureBuffer());
      ASSERT_TRUE(station.AnalyseOldestSlot());
    }
  }
  // Noise alone until the reader has told the line being printed.
  void FeedUntilLineRead() {
    const uint64_t lines = station.ReadText().LinesRead();
    const std::vector<int16_t> quiet = Repeats(0, 300.0);
    while (station.ReadText().LinesRead() == lines) Feed(quiet);
  }
  static std::u32string Text(const StackedText& stacked) {
    std::u32string text;
    for (const ReadCharacter& c : stacked.characters) text += c.character;
    return text;
  }

  test::TempFolder dir{"qvr-stacking"};
  fs::path previous;
  FakeMessageBox messages;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};
  TextSendBoxes boxes;
  Station station{StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes}};
};

// One repeat of the beacon back to back with the next, seconds: as the
// modulator keys its characters.
double BackToBackPeriod() {
  size_t samples = 0;
  for (const char32_t c : kBeacon) samples += ModulatedLength(static_cast<uint8_t>(c), Speed::Cpm12);
  return static_cast<double>(samples) / kSampleRate;
}

// Where the stacker starts a repeat of back-to-back sending is its choice:
// the text read is the sent one, begun at any of its characters.
bool IsTurnOf(const std::u32string& read, std::u32string_view sent) {
  const std::u32string twice = std::u32string(sent) + std::u32string(sent);
  const std::u32string trimmed(sent.substr(0, sent.find_last_not_of(U' ') + 1));
  return read.size() + 1 == sent.size() && (twice.find(read + U' ') != std::u32string::npos || read == trimmed);
}

TEST_F(StationStackingTest, RepeatsHeardStackToTheSentText) {
  const size_t minute = 60 * kSampleRate;
  struct Case {
    const char* name;
    size_t every;  // samples from a repeat's start to the next; 0: back to back
    StackingChoice choice;
  };
  const Case cases[] = {
      {"a beacon every minute", minute, {true, 60.0, std::nullopt}},
      {"the clock error given", minute, {true, 60.0, 25.0}},
      {"back to back", 0, {true, BackToBackPeriod(), std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = station.Stacked().Revision();
    station.SetStacking(c.choice);
    EXPECT_EQ(station.View().stacking, c.choice);
    Feed(Repeats(5, 1500.0, c.every));
    FeedUntilLineRead();
    ASSERT_TRUE(station.Stacked().Stacked());
    EXPECT_GT(station.Stacked().Revision(), before);
    const StackedText& stacked = station.Stacked().Text();
    if (c.every > 0) {
      EXPECT_EQ(Text(stacked), U"CQ DE PA0XYZ");
    } else {
      EXPECT_TRUE(IsTurnOf(Text(stacked), kBeacon)) << "read " << Text(stacked).size() << " characters";
    }
    EXPECT_GE(stacked.added, 4u);
    EXPECT_NEAR(static_cast<double>(stacked.periodSamples) / kSampleRate, c.choice.periodSeconds, 0.01);
    if (c.choice.clockPpm) {
      EXPECT_EQ(stacked.clockPpm, *c.choice.clockPpm);
      EXPECT_FALSE(stacked.clockEstimated);
    } else {
      // Started on the minute, the repeats' spacing is the minute's, not
      // the card's: only back to back does it give the clock.
      EXPECT_EQ(stacked.clockEstimated, c.every == 0);
    }
    if (c.every == 0) {
      // Whole columns apart, from one card: no clock error to speak of.
      EXPECT_LT(std::abs(stacked.clockPpm), 50.0);
    }
    // Off forgets the text and the scores; the next case starts afresh.
    station.SetStacking({});
    EXPECT_FALSE(station.Stacked().Stacked());
    EXPECT_TRUE(station.KeptGlyphScores().empty());
  }
}

TEST_F(StationStackingTest, OffKeepsNothing) {
  EXPECT_EQ(station.View().stacking, StackingChoice{});
  Feed(Repeats(3, 1500.0, 60 * kSampleRate));
  FeedUntilLineRead();
  EXPECT_TRUE(station.KeptGlyphScores().empty());
  EXPECT_FALSE(station.Stacked().Stacked());
  EXPECT_EQ(station.Stacked().Revision(), 0u);
}

// A speed change stacks the new speed's stretches only: none at first, and
// back at the first speed its own again, without a line read.
TEST_F(StationStackingTest, ASpeedChangeStacksOnlyTheNewSpeedsStretches) {
  station.SetStacking({true, 60.0, std::nullopt});
  Feed(Repeats(4, 1500.0, 60 * kSampleRate));
  FeedUntilLineRead();
  ASSERT_EQ(Text(station.Stacked().Text()), U"CQ DE PA0XYZ");

  station.SetSpeed(Speed::Cpm6);
  station.SetReceiver(ReceiverKind::Tracking);
  EXPECT_TRUE(station.Stacked().Stacked());
  EXPECT_TRUE(station.Stacked().Text().repeats.empty());
  EXPECT_TRUE(station.Stacked().Text().characters.empty());
  Feed(Repeats(0, 1500.0));

  station.SetSpeed(Speed::Cpm12);
  EXPECT_EQ(Text(station.Stacked().Text()), U"CQ DE PA0XYZ");
}

// A retune restarts the reader's stretch at the same speed: the repeats on
// both sides of it are stacked together.
TEST_F(StationStackingTest, RepeatsEitherSideOfARetuneStackTogether) {
  station.SetStacking({true, 60.0, std::nullopt});
  Feed(Repeats(3, 1500.0, 60 * kSampleRate));
  station.TuneToFrequency(station.View().tuning.frequency);
  Feed(Repeats(3, 1500.0, 60 * kSampleRate));
  FeedUntilLineRead();
  EXPECT_GE(station.KeptGlyphScores().size(), 2u);
  EXPECT_EQ(Text(station.Stacked().Text()), U"CQ DE PA0XYZ");
  EXPECT_GE(station.Stacked().Text().added, 5u);
}

}  // namespace
}  // namespace qvr
