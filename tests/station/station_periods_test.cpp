// SPDX-License-Identifier: GPL-3.0-or-later
// Timed transmit periods in the station: Tx ON arms, the own period's start
// keys, its end releases with the unsent text kept, the next own period
// sends on, and the Tx button disarms.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_utc_clock.h"
#include "platform/fake/text_send_boxes.h"
#include "platform/memory/pixel_surface.h"
#include "station/station.h"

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
  void ChoosePeriods(seconds length, bool second) {
    ASSERT_TRUE(station.ChooseTransmitPeriods(PeriodChoice{true, length, second}));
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

}  // namespace
}  // namespace qvr
