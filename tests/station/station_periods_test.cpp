// SPDX-License-Identifier: GPL-3.0-or-later
// Timed transmit periods in the station: Tx ON arms, the own period's start
// keys, its end releases with the unsent text kept, the next own period
// sends on, and the Tx button disarms; with beacon repeats on boundaries,
// each own period's sound starts on its boundary with the beacon text from
// its first character.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_utc_clock.h"
#include "platform/fake/text_send_boxes.h"
#include "platform/memory/pixel_surface.h"
#include "station/station.h"
#include "tx/hell_modulator.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// 12:00:00 UTC starts a first period of every length.
const UtcTime kNoon = UtcTime(sys_days(2026y / December / 17)) + 12h;
// One output buffer's playing time.
constexpr auto kBufferTime = nanoseconds(4096LL * 1000000000LL / 11025);

class StationPeriodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qvr-periods-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = fs::current_path();
    fs::current_path(dir);
    std::ofstream(kConfigFileName) << "PA3XYZ COM1 COM1";
    station.SetClock(clock);
    ASSERT_TRUE(station.Activate(Speed::Cpm12, DisplaySizes{600, 81, 521, 433}));
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  void ChoosePeriods(seconds length, bool second, bool beaconOnBoundaries = false) {
    ASSERT_TRUE(station.ChooseTransmitPeriods(PeriodChoice{true, length, second, beaconOnBoundaries}));
  }
  // The sound card plays one buffer and the poll refills it, the clock
  // moving on by the buffer's time.
  void PlayOneBuffer() {
    clock.Advance(kBufferTime);
    ASSERT_TRUE(soundOut.Finish());
    // A new transmission goes on with the buffer where the last one stopped,
    // so its first played buffer may not be the one due.
    ASSERT_NE(station.RefillPlayedBuffer(), RefillResult::Idle);
  }
  void EdgeAt(UtcTime time) {
    clock.now = time;
    station.PeriodEdgeReached();
  }
  // Plays the keyed period to its end, where the edge timer fires on time.
  void PlayToTheEndAt(UtcTime end) {
    while (clock.now + kBufferTime <= end) PlayOneBuffer();
    EdgeAt(end);
  }
  // The text as the station's modulator sounds it, character after character.
  std::vector<int16_t> Modulated(std::u32string_view text) const {
    const ModulatorSettings settings{Speed::Cpm12, station.View().tuning, &station.Ramp()};
    TxRing own;
    for (const char32_t c : text) ModulateChar(*CodeForCharacter(c), settings, own);
    std::vector<int16_t> samples(own.Queued());
    own.Take(samples);
    return samples;
  }
  // Every sample written to the output from write `from` on, in the order
  // the device plays them.
  std::vector<int16_t> WrittenSince(size_t from) const {
    std::vector<int16_t> stream;
    for (size_t w = from; w < soundOut.writes.size(); ++w) {
      stream.insert(stream.end(), soundOut.writes[w].begin(), soundOut.writes[w].end());
    }
    return stream;
  }

  fs::path dir, previous;
  FakeMessageBox messages;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  FakeUtcClock clock;
  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};
  TextSendBoxes boxes;
  Station station{StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes}};
};

TEST_F(StationPeriodsTest, KeysOnTheNextOwnPeriodsStartNeverBefore) {
  struct Case {
    bool second;
    UtcTime armedAt;
    UtcTime keysAt;
  };
  // Tx ON inside an own period waits for the next one.
  const Case cases[] = {
      {false, kNoon + 7500ms, kNoon + 30s}, {true, kNoon + 7500ms, kNoon + 15s}, {true, kNoon + 15s, kNoon + 15s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.second << ", armed " << FormatUtcStatus(c.armedAt));
    ChoosePeriods(15s, c.second);
    clock.now = c.armedAt;
    station.ToggleTransmit();
    StationView view = station.View();
    EXPECT_TRUE(view.armedForPeriods && view.waitingForPeriod && view.txButtonShowsOff);
    EXPECT_FALSE(view.transmitting);
    ASSERT_EQ(station.NextPeriodEdge(), c.keysAt);
    if (c.keysAt > c.armedAt) {
      EdgeAt(c.keysAt - 1ms);  // a timer that fired early
      EXPECT_FALSE(serial.keyed);
      EXPECT_FALSE(soundOut.IsOpen());
      EXPECT_TRUE(soundIn.IsOpen());
    }
    const size_t writesBefore = soundOut.writes.size();
    EdgeAt(c.keysAt);
    EXPECT_TRUE(serial.keyed);
    EXPECT_EQ(soundOut.writes.size(), writesBefore + 2);  // the primed silence
    EXPECT_FALSE(soundIn.IsOpen());
    view = station.View();
    EXPECT_TRUE(view.transmitting && view.armedForPeriods);
    EXPECT_FALSE(view.waitingForPeriod);
    EXPECT_EQ(station.NextPeriodEdge(), c.keysAt + 15s);

    // Disarmed while keyed: the ordinary return to receive.
    boxes.send = U"CQ";
    station.ToggleTransmit();
    EXPECT_FALSE(serial.keyed);
    EXPECT_TRUE(soundIn.IsOpen());
    EXPECT_TRUE(boxes.send.empty());
    EXPECT_FALSE(station.View().armedForPeriods);
    EXPECT_EQ(station.NextPeriodEdge(), std::nullopt);
  }
}

TEST_F(StationPeriodsTest, PeriodEndReleasesKeepsTheUnsentTextAndTheNextOwnPeriodSendsOn) {
  ChoosePeriods(15s, false);
  clock.now = kNoon + 20s;
  station.ToggleTransmit();
  const std::u32string text = U"CQ CQ DE PA3XYZ PA3XYZ K";
  boxes.send = text;
  // The beacon must not take the place of the text held back at the end.
  boxes.beacon = U"BEACON ";
  station.ToggleBeacon();
  EdgeAt(kNoon + 30s);
  ASSERT_TRUE(serial.keyed);
  const UtcTime end = kNoon + 45s;
  // A late edge timer: refills go on past the end, with the feed held.
  while (clock.now + kBufferTime < end + 8s) PlayOneBuffer();
  EXPECT_FALSE(boxes.sent.empty());
  EXPECT_EQ(boxes.sent + boxes.send, text);
  // No tone of a character taken in the period would sound after its end,
  // counted from the first primed sample at the period's start.
  std::vector<int16_t> stream;
  for (const std::vector<int16_t>& w : soundOut.writes) stream.insert(stream.end(), w.begin(), w.end());
  const auto lastTone = std::find_if(stream.rbegin(), stream.rend(), [](int16_t s) { return s != 0; });
  ASSERT_NE(lastTone, stream.rend());
  EXPECT_LE(stream.rend() - lastTone, 15 * 11025);

  EdgeAt(end + 8s);
  EXPECT_FALSE(serial.keyed);
  EXPECT_FALSE(soundOut.IsOpen());
  EXPECT_TRUE(soundIn.IsOpen());
  const std::u32string kept = boxes.send;
  EXPECT_FALSE(kept.empty());
  StationView view = station.View();
  EXPECT_TRUE(view.armedForPeriods && view.waitingForPeriod);
  ASSERT_EQ(station.NextPeriodEdge(), kNoon + 60s);

  EdgeAt(kNoon + 60s);
  EXPECT_TRUE(serial.keyed);
  const size_t sentBefore = boxes.sent.size();
  PlayOneBuffer();
  PlayOneBuffer();
  ASSERT_EQ(boxes.sent.size(), sentBefore + 1);
  EXPECT_EQ(boxes.sent.back(), kept.front());
}

TEST_F(StationPeriodsTest, DisarmedWhileWaitingNothingKeysAndTheChoiceIsFreeAgain) {
  ChoosePeriods(30s, false);
  clock.now = kNoon + 40s;
  station.ToggleTransmit();
  // A new choice would move the edges under the armed transmitter.
  EXPECT_FALSE(station.ChooseTransmitPeriods(PeriodChoice{true, 60s, false}));
  serial.calls.clear();
  boxes.send = U"CQ";
  station.ToggleTransmit();
  EdgeAt(kNoon + 60s);
  EXPECT_TRUE(serial.calls.empty());
  EXPECT_FALSE(soundOut.IsOpen());
  EXPECT_EQ(boxes.send, U"CQ");
  EXPECT_FALSE(station.View().txButtonShowsOff);
  EXPECT_TRUE(station.ChooseTransmitPeriods(PeriodChoice{false, 60s, false}));
  EXPECT_FALSE(station.ChooseTransmitPeriods(PeriodChoice{true, 45s, false}));
}

// Where the beacon's first tone plays against the period's boundary,
// measured on what the station wrote to the sound card from the keying on:
// with repeats on boundaries the repeat's first sample is the first the card
// plays, from the moment of keying; without, the usual silence comes
// first (two primed buffers, the refill that copies the beacon in, the one
// that queues its first character: 1.49 s).
TEST_F(StationPeriodsTest, BeaconKeyingStartsOnTheBoundaryOnlyWithRepeatsOnBoundaries) {
  struct Case {
    bool onBoundaries;
    milliseconds timerLate;
    size_t repeatStartsAt;  // samples into the sound from the keying on
  };
  const Case cases[] = {{true, 0ms, 0}, {true, 3ms, 0}, {false, 0ms, 4 * 4096}, {false, 3ms, 4 * 4096}};
  const std::u32string beacon = U"TEST";
  const std::vector<int16_t> repeat = Modulated(beacon);
  const auto firstTone = [](const std::vector<int16_t>& s) {
    return static_cast<size_t>(std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin());
  };
  ASSERT_GT(firstTone(repeat), 0u);  // 'T' begins with the rows below its bar
  UtcTime boundary = kNoon + 60s;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "on boundaries " << c.onBoundaries << ", timer " << c.timerLate.count()
                                    << " ms late");
    ChoosePeriods(30s, false, c.onBoundaries);
    boxes.beacon = beacon;
    if (!station.View().beaconButtonShowsOff) station.ToggleBeacon();
    clock.now = boundary - 10s;
    station.ToggleTransmit();
    const size_t from = soundOut.writes.size();
    const UtcTime keyedAt = boundary + c.timerLate;
    EdgeAt(keyedAt);
    EXPECT_TRUE(serial.keyed);
    EXPECT_LE(clock.now - boundary, kBoundaryKeyingTolerance);
    while (clock.now < boundary + 8s) PlayOneBuffer();

    // Part of the repeat, none of what follows it.
    const std::vector<int16_t> sound = WrittenSince(from);
    ASSERT_GT(sound.size(), c.repeatStartsAt + 4096);
    ASSERT_LT(sound.size(), c.repeatStartsAt + repeat.size());
    EXPECT_EQ(firstTone(sound), c.repeatStartsAt + firstTone(repeat));
    // The repeat's samples themselves, from its first one on.
    EXPECT_TRUE(std::equal(sound.begin() + static_cast<std::ptrdiff_t>(c.repeatStartsAt), sound.end(), repeat.begin()));
    const auto repeatPlays = keyedAt + nanoseconds(c.repeatStartsAt * 1000000000LL / 11025);
    EXPECT_EQ(repeatPlays - boundary <= kBoundaryKeyingTolerance, c.onBoundaries);

    station.ToggleTransmit();  // disarmed: back to receive
    ASSERT_FALSE(serial.keyed);
    boundary += 60s;
  }
}

TEST_F(StationPeriodsTest, EachOwnPeriodSendsTheBeaconOnceFromItsFirstCharacter) {
  struct Case {
    std::u32string beacon;
    std::u32string eachPeriod;  // what one 30 s period at 12 cpm sends of it
  };
  const Case cases[] = {
      // Short: once, then silence to the period's end instead of a second repeat.
      {U"TEST", U"TEST"},
      // Too long for a period: the same beginning every period, the rest dropped.
      {U"CQ CQ DE PA3XYZ PA3XYZ K", U"CQ CQ D"},
  };
  UtcTime start = kNoon + 60s;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beacon.size() << " characters");
    ChoosePeriods(30s, false, true);
    boxes.beacon = c.beacon;
    boxes.sent.clear();
    if (!station.View().beaconButtonShowsOff) station.ToggleBeacon();
    clock.now = start - 10s;
    station.ToggleTransmit();
    const std::vector<int16_t> expected = Modulated(c.eachPeriod);
    for (int period = 0; period < 3; ++period) {
      SCOPED_TRACE(period);
      const UtcTime boundary = start + period * 60s;
      ASSERT_EQ(station.NextPeriodEdge(), boundary);
      const size_t from = soundOut.writes.size();
      const size_t sentBefore = boxes.sent.size();
      EdgeAt(boundary);
      ASSERT_TRUE(serial.keyed);
      PlayToTheEndAt(boundary + 30s);
      EXPECT_FALSE(serial.keyed);
      EXPECT_EQ(boxes.sent.substr(sentBefore), c.eachPeriod);
      // Nothing of the repeat waits in the send box for the next period.
      EXPECT_TRUE(boxes.send.empty());
      const std::vector<int16_t> sound = WrittenSince(from);
      ASSERT_GE(sound.size(), expected.size());
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sound.begin()));
      EXPECT_TRUE(std::all_of(sound.begin() + static_cast<std::ptrdiff_t>(expected.size()), sound.end(),
                              [](int16_t v) { return v == 0; }));
    }
    station.ToggleTransmit();
    start += 240s;
  }
}

TEST_F(StationPeriodsTest, TypedTextOutlivesTheDroppedRepeatAndIsSentInsteadOfTheNext) {
  ChoosePeriods(30s, false, true);
  boxes.beacon = U"CQ CQ DE PA3XYZ PA3XYZ K";
  station.ToggleBeacon();
  clock.now = kNoon + 50s;
  station.ToggleTransmit();
  EdgeAt(kNoon + 60s);
  PlayOneBuffer();
  boxes.send += U"HI";  // typed while the repeat goes out
  PlayToTheEndAt(kNoon + 90s);
  EXPECT_EQ(boxes.sent, U"CQ CQ D");
  EXPECT_EQ(boxes.send, U"HI");

  // Waiting at the period's start, the typed text goes first; no repeat
  // starts behind it within the period.
  EdgeAt(kNoon + 120s);
  PlayToTheEndAt(kNoon + 150s);
  EXPECT_EQ(boxes.sent, U"CQ CQ DHI");
  EXPECT_TRUE(boxes.send.empty());

  EdgeAt(kNoon + 180s);
  PlayToTheEndAt(kNoon + 210s);
  EXPECT_EQ(boxes.sent, U"CQ CQ DHICQ CQ D");
}

TEST_F(StationPeriodsTest, BeaconSwitchedOnWithinAPeriodWaitsForTheNextBoundary) {
  ChoosePeriods(30s, false, true);
  boxes.beacon = U"TEST";
  clock.now = kNoon + 50s;
  station.ToggleTransmit();
  EdgeAt(kNoon + 60s);
  PlayOneBuffer();
  station.ToggleBeacon();
  PlayToTheEndAt(kNoon + 90s);
  EXPECT_TRUE(boxes.sent.empty());
  EdgeAt(kNoon + 120s);
  PlayToTheEndAt(kNoon + 150s);
  EXPECT_EQ(boxes.sent, U"TEST");
}

TEST_F(StationPeriodsTest, AnEdgeReachedTooLateForTheBoundaryLeavesThePeriodOut) {
  struct Case {
    milliseconds late;
    bool keys;
  };
  const Case cases[] = {{0ms, true}, {50ms, true}, {51ms, false}, {5s, false}};
  UtcTime boundary = kNoon + 60s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late.count());
    ChoosePeriods(30s, false, true);
    clock.now = boundary - 10s;
    station.ToggleTransmit();
    EdgeAt(boundary + c.late);
    EXPECT_EQ(serial.keyed, c.keys);
    EXPECT_EQ(station.View().transmitting, c.keys);
    if (!c.keys) {
      // Armed still, for the next own period, which keys on time.
      EXPECT_TRUE(station.View().waitingForPeriod);
      ASSERT_EQ(station.NextPeriodEdge(), boundary + 60s);
      EdgeAt(boundary + 60s);
      EXPECT_TRUE(serial.keyed);
    }
    station.ToggleTransmit();
    boundary += 120s;
  }
}

}  // namespace
}  // namespace qvr
