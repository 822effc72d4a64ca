// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_sound.h"

namespace qvr {
namespace {

// The window's three boxes reduced to strings.
struct FakeBoxes final : SendBoxes {
  std::optional<char32_t> TakeFirstCharacter() override {
    ++feedSteps;
    if (send.empty()) return std::nullopt;
    const char32_t c = send.front();
    send.erase(0, 1);
    return c;
  }
  void InsertIntoSentBox(char32_t c) override { sent += c; }
  void ClearSendBox() override { send.clear(); }
  size_t CopyBeaconIntoSendBox() override {
    send = beacon;
    return beacon.size();
  }

  std::u32string send, sent, beacon;
  int feedSteps = 0;
};

// Drives Playback by hand, without threads or timers: Finish makes the fake device complete its
// oldest buffer, and RefillPlayedBuffer writes that buffer again and runs the text feed. A refill
// takes its 4096 samples before it feeds, so a character queued by one refill is first heard in
// the next.
class PlaybackTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSpeed2Glyph = 43008;  // six columns at FFT size 1024

  // The flag goes up before the device gets buffers, because a buffer that finishes while transmit
  // is off is ignored. Clearing the ring drops whatever was queued earlier, so a test that wants
  // its own samples in the ring must append them after this call.
  void StartTransmit() {
    playback.SetTransmitting(true);
    ring.Clear();
    playback.OpenPlayback(kSampleRate);
  }

  // The device finishes its oldest buffer and the next timer tick refills it.
  void PlayOneBuffer() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(output.Finish());
    ASSERT_TRUE(playback.RefillPlayedBuffer(settings, boxes));
  }

  // Plays buffers until the text feed has run once more.
  void PlayUntilFeed() {
    const int before = boxes.feedSteps;
    // The cap ends the loop if the feed never runs. A 43008-sample glyph needs far fewer refills
    // to drain, at 4096 samples each.
    for (int i = 0; i < 100 && boxes.feedSteps == before; ++i) PlayOneBuffer();
    ASSERT_EQ(boxes.feedSteps, before + 1);
  }

  // The carrier as defined: a float sample counter, sine and scaling in double.
  int16_t Carrier(uint64_t n) const {
    return static_cast<int16_t>(
        std::trunc(std::sin(static_cast<double>(n) * static_cast<double>(settings.tuning.txPhaseStep)) * 30000.0));
  }

  // What a glyph sounds like, modulated on its own.
  std::vector<int16_t> Glyph(uint8_t code) const {
    TxRing own;
    ModulateChar(code, settings, own);
    std::vector<int16_t> s(own.Queued());
    own.Take(s);
    return s;
  }

  FakeSoundOutput output;
  FakeMessageBox messageBox;
  TxRing ring;
  // Must stay declared below the three objects it is given: members are built in declaration order
  // and destroyed in reverse.
  Playback playback{output, messageBox, ring};
  RampTableType ramp = BuildRampTable();
  // Holds a pointer to ramp, so ramp has to be declared first.
  ModulatorSettings settings{Speed::Cpm12, Tuning::For(Speed::Cpm12, 1000.0f), &ramp};
  FakeBoxes boxes;
};

TEST_F(PlaybackTest, OpenPrimesTwoSilentBuffersAndRefillsAlternate) {
  StartTransmit();
  EXPECT_EQ(output.openRate, 11025u);
  ASSERT_EQ(output.writes.size(), 2u);
  EXPECT_EQ(output.QueuedNumbers(), (std::vector<int>{0, 1}));
  for (const auto& w : output.writes) EXPECT_EQ(w, std::vector<int16_t>(4096, 0));

  EXPECT_FALSE(playback.RefillPlayedBuffer(settings, boxes));  // nothing finished yet
  PlayOneBuffer();
  PlayOneBuffer();
  PlayOneBuffer();
  // The queue goes from {0, 1} to {1, 0}, {0, 1} and {1, 0} over the three refills, which leaves
  // buffer 1 as the next to finish and be refilled.
  EXPECT_EQ(output.QueuedNumbers(), (std::vector<int>{1, 0}));
  EXPECT_EQ(playback.CurrentOutBuffer(), 1);
}

TEST_F(PlaybackTest, FeedQueuesOneCharacterPerRefillOnlyAtOrBelowTheThreshold) {
  boxes.send = U"CQ";
  StartTransmit();
  PlayOneBuffer();
  EXPECT_EQ(boxes.sent, U"C");
  // The refill found the ring empty, wrote silence and only then fed the C, so the whole glyph is
  // still queued.
  EXPECT_EQ(ring.Queued(), kSpeed2Glyph);

  for (uint32_t left : {38912u, 34816u, 30720u, 26624u}) {
    PlayOneBuffer();
    EXPECT_EQ(ring.Queued(), left);
    EXPECT_EQ(boxes.sent, U"C");
  }
  // This refill takes the ring from 26624 to 22528 samples, low enough for the feed to run; 26624
  // was still too many.
  PlayOneBuffer();
  EXPECT_EQ(boxes.sent, U"CQ");
  EXPECT_EQ(ring.Queued(), 22528u + kSpeed2Glyph);

  // What went out after the silence is the C, sample for sample.
  const std::vector<int16_t> c = Glyph('C');
  // Skips the two opening buffers and the first refill, all silent. Six buffers have played, so
  // 12288 samples remain to compare with the start of the longer glyph.
  std::vector<int16_t> played(output.played.begin() + 3 * 4096, output.played.end());
  EXPECT_TRUE(std::equal(played.begin(), played.end(), c.begin()));
}

TEST_F(PlaybackTest, EmptySendBoxWithoutBeaconSendsSpaces) {
  StartTransmit();
  PlayOneBuffer();
  EXPECT_EQ(ring.Queued(), 28672u);
  EXPECT_TRUE(boxes.sent.empty());
  for (int i = 0; i < 20; ++i) PlayOneBuffer();
  // The feed runs only with 24576 samples or fewer queued and adds one space of 28672, so the ring
  // cannot grow beyond the sum however long the box stays empty.
  EXPECT_LE(ring.Queued(), 24576u + 28672u);
  for (int16_t s : output.played) ASSERT_EQ(s, 0);
}

TEST_F(PlaybackTest, BeaconReloadsTheSendBoxEachTimeItRunsEmpty) {
  boxes.beacon = U"ABCD";
  playback.SetBeacon(true);
  StartTransmit();

  PlayUntilFeed();
  EXPECT_EQ(boxes.send, U"ABCD");
  EXPECT_EQ(ring.TxWriteCount(), 0u);  // a reload adds no samples
  for (const std::u32string sent : {U"A", U"AB", U"ABC", U"ABCD"}) {
    PlayUntilFeed();
    EXPECT_EQ(boxes.sent, sent);
  }
  // The write count is compared, not Queued, because refills keep draining the ring while the test
  // waits for the next feed.
  const uint32_t written = ring.TxWriteCount();
  PlayUntilFeed();
  EXPECT_EQ(boxes.send, U"ABCD");
  EXPECT_EQ(boxes.sent, U"ABCD");
  EXPECT_EQ(ring.TxWriteCount(), written);
}

TEST_F(PlaybackTest, CharactersWithoutAGlyphMoveWithoutSamples) {
  const std::u32string noGlyph = U"\r\n\t\u00E9\u20AC\x7F";
  boxes.send = noGlyph + U"E";
  StartTransmit();
  for (size_t i = 1; i <= noGlyph.size(); ++i) {
    PlayOneBuffer();
    EXPECT_EQ(boxes.sent, noGlyph.substr(0, i));
    EXPECT_EQ(ring.Queued(), 0u);
  }
  PlayOneBuffer();
  EXPECT_EQ(boxes.sent, noGlyph + U"E");
  EXPECT_EQ(ring.Queued(), kSpeed2Glyph);
  // The E was queued after its refill had taken its samples, so only silence has played so far.
  for (int16_t s : output.played) ASSERT_EQ(s, 0);
}

TEST_F(PlaybackTest, ARingRunningShortIsCompletedWithSilence) {
  // A character without a glyph keeps the feed from adding samples; an empty box would queue a
  // space and upset the count check below.
  boxes.send = U"\n";
  StartTransmit();
  const std::vector<int16_t> few(100, 7);
  ASSERT_TRUE(ring.Append(few));
  PlayOneBuffer();
  const std::vector<int16_t>& refill = output.writes.back();
  for (size_t i = 0; i < refill.size(); ++i) ASSERT_EQ(refill[i], i < 100 ? 7 : 0) << i;
  // The padding is not counted as read: both counts stand at 100, and the read count never
  // overtakes the write count.
  EXPECT_EQ(ring.TxReadCount(), ring.TxWriteCount());
}

TEST_F(PlaybackTest, TuneUpPlaysTheCarrierWhileTheFeedQueuesThenTheTextFollows) {
  boxes.send = U"||C";  // two narrow glyphs fit under the threshold, C does not
  StartTransmit();
  playback.StartTune();
  for (int i = 0; i < 6; ++i) PlayOneBuffer();
  EXPECT_EQ(boxes.sent, U"||");
  // With 14336 samples queued the feed still runs, with 28672 it does not. The amount then stays
  // put because carrier refills take nothing from the ring.
  EXPECT_EQ(ring.Queued(), 2u * 14336u);

  // Six refills of carrier, continuous across buffers, from phase 0.
  std::vector<int16_t> carrier;
  for (size_t w = 2; w < output.writes.size(); ++w)
    carrier.insert(carrier.end(), output.writes[w].begin(), output.writes[w].end());
  ASSERT_EQ(carrier.size(), 6u * 4096u);
  for (size_t n = 0; n < carrier.size(); ++n) ASSERT_EQ(carrier[n], Carrier(n)) << n;

  // Starting again restarts at phase 0.
  playback.StartTune();
  PlayOneBuffer();
  for (size_t n = 0; n < 4096; ++n) ASSERT_EQ(output.writes.back()[n], Carrier(n)) << n;

  playback.StopTune();
  PlayOneBuffer();
  // The first bar is heard from its first sample, which shows that tuning used up none of the
  // queued text.
  const std::vector<int16_t> bar = Glyph('|');
  EXPECT_TRUE(std::equal(output.writes.back().begin(), output.writes.back().end(), bar.begin()));
}

TEST_F(PlaybackTest, CarrierKeepsRunningPastTheExactRangeOfAFloatCounter) {
  StartTransmit();
  playback.StartTune();
  // A float holds every integer only up to 2^24; adding 1 there gives 2^24 again, and a counter
  // would stick. Starting 2048 below puts that point in the middle of the first carrier buffer.
  constexpr uint64_t kStart = (uint64_t{1} << 24) - 2048;
  // Has to follow StartTune, which sets the carrier back to phase 0.
  playback.SetTuneSampleCountForTest(kStart);
  PlayOneBuffer();
  PlayOneBuffer();
  const std::vector<int16_t>& a = output.writes[2];
  const std::vector<int16_t>& b = output.writes[3];
  for (size_t n = 0; n < 4096; ++n) {
    ASSERT_EQ(a[n], Carrier(kStart + n)) << n;
    ASSERT_EQ(b[n], Carrier(kStart + 4096 + n)) << n;
  }
}

TEST_F(PlaybackTest, FailedOpenWarnsOnceAndNoRefillRuns) {
  // A period that ends with a finished but unrefilled buffer...
  StartTransmit();
  ASSERT_TRUE(output.Finish());
  // Shows that the done mark is really set, so the checks after closing prove that it was cleared.
  ASSERT_TRUE(playback.OutBufferDone(0));
  playback.SetTransmitting(false);
  playback.ClosePlayback();
  EXPECT_FALSE(playback.OutBufferDone(0));
  EXPECT_FALSE(playback.OutBufferDone(1));

  // ...then a transmit start without a usable device.
  output.failOpen = true;
  boxes.send = U"AB";
  StartTransmit();
  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messageBox.shown[0].text, "Cannot Open Audio Output Device");
  EXPECT_EQ(messageBox.shown[0].icon, MessageIcon::Warning);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(playback.RefillPlayedBuffer(settings, boxes));
  EXPECT_EQ(boxes.send, U"AB");
  // These are the two silent buffers of the first open; the failed one wrote nothing.
  EXPECT_EQ(output.writes.size(), 2u);

  playback.SetTransmitting(false);
  playback.ClosePlayback();
  // The failed open left nothing to close, so only the first period's close reached the device.
  EXPECT_EQ(output.closeCount, 1);
  EXPECT_EQ(messageBox.shown.size(), 1u);
}

TEST_F(PlaybackTest, BuffersReturnedByClosingAreNeverMarkedDone) {
  // Whether or not the caller lowered the transmit flag first.
  for (bool lowerFirst : {true, false}) {
    StartTransmit();
    if (lowerFirst) playback.SetTransmitting(false);
    playback.ClosePlayback();
    EXPECT_FALSE(playback.OutBufferDone(0)) << lowerFirst;
    EXPECT_FALSE(playback.OutBufferDone(1)) << lowerFirst;
    EXPECT_FALSE(playback.RefillPlayedBuffer(settings, boxes));
  }
}

TEST_F(PlaybackTest, BuffersFinishedOutsideTransmitAreIgnored) {
  StartTransmit();
  playback.SetTransmitting(false);
  ASSERT_TRUE(output.Finish());
  EXPECT_FALSE(playback.OutBufferDone(0));
  playback.BufferDone(5);  // out of range: ignored, no crash
}

TEST_F(PlaybackTest, ALostDeviceIsReportedOnceAndNotRefilled) {
  StartTransmit();
  output.LoseDevice();
  EXPECT_TRUE(playback.TakeDeviceLost());
  // Reading the loss also clears it, so one lost device gives one report.
  EXPECT_FALSE(playback.TakeDeviceLost());
  EXPECT_FALSE(playback.RefillPlayedBuffer(settings, boxes));
  EXPECT_EQ(boxes.feedSteps, 0);
}

// Opened with the text, the device's first sample is the first character's:
// both buffers come from the ring, the one the next refill serves first, so
// the refills go on without a gap whichever buffer the last transmission
// stopped at.
TEST_F(PlaybackTest, OpenWithTextPlaysTheTextFromTheFirstSampleWithoutAGap) {
  for (const int stoppedAt : {0, 1}) {
    SCOPED_TRACE(stoppedAt);
    playback.ResetForSpeedApply();
    StartTransmit();
    for (int i = 0; i < stoppedAt; ++i) PlayOneBuffer();
    playback.SetTransmitting(false);
    playback.ClosePlayback();
    ASSERT_EQ(playback.CurrentOutBuffer(), stoppedAt);
    output.played.clear();

    boxes.send = U"\nCQ";  // a character without a glyph moves on at once
    boxes.sent.clear();
    playback.SetTransmitting(true);
    ring.Clear();
    playback.OpenPlaybackWithText(kSampleRate, settings, boxes);
    EXPECT_EQ(boxes.sent, U"\nC");
    EXPECT_EQ(output.QueuedNumbers(), (std::vector<int>{stoppedAt, 1 - stoppedAt}));
    std::vector<int16_t> text = Glyph('C');
    const std::vector<int16_t> q = Glyph('Q');
    text.insert(text.end(), q.begin(), q.end());
    while (output.played.size() < text.size()) PlayOneBuffer();
    EXPECT_EQ(boxes.sent, U"\nCQ");
    EXPECT_TRUE(std::equal(text.begin(), text.end(), output.played.begin()));
    playback.SetTransmitting(false);
    playback.ClosePlayback();
  }
}

TEST_F(PlaybackTest, OpenWithTextStopsWhenTheFeedHasNothingToAdd) {
  struct Case {
    std::u32string beacon;
    bool beaconOn;
    std::u32string sentAfterOpen;  // for "\n", as many line breaks as were copied in
    bool silent;
  };
  const Case cases[] = {
      // A beacon copied in, and its first character queued.
      {U"AB", true, U"A", false},
      // An empty beacon text adds nothing: no endless reloads.
      {U"", true, U"", true},
      // Only characters without a glyph: the reloads are bounded.
      {U"\n", true, U"", true},
      // No beacon: spaces, which are silence, fill both buffers.
      {U"AB", false, U"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beacon.size() << " beacon characters, on " << c.beaconOn);
    boxes = FakeBoxes{};
    boxes.beacon = c.beacon;
    playback.SetBeacon(c.beaconOn);
    playback.SetTransmitting(true);
    ring.Clear();
    const size_t writes = output.writes.size();
    playback.OpenPlaybackWithText(kSampleRate, settings, boxes);
    ASSERT_EQ(output.writes.size(), writes + 2);
    if (c.beacon == U"\n") {
      EXPECT_EQ(boxes.sent, std::u32string(boxes.sent.size(), U'\n'));
      EXPECT_LE(boxes.feedSteps, 1000);
    } else {
      EXPECT_EQ(boxes.sent, c.sentAfterOpen);
    }
    const bool silent =
        output.writes.back() == std::vector<int16_t>(4096, 0) && output.writes[writes] == std::vector<int16_t>(4096, 0);
    EXPECT_EQ(silent, c.silent);
    playback.SetTransmitting(false);
    playback.ClosePlayback();
  }
}

TEST_F(PlaybackTest, OpenWithTextOnAFailedDeviceTakesNothingFromTheSendBox) {
  output.failOpen = true;
  boxes.send = U"AB";
  playback.SetTransmitting(true);
  playback.OpenPlaybackWithText(kSampleRate, settings, boxes);
  ASSERT_EQ(messageBox.shown.size(), 1u);
  EXPECT_EQ(messageBox.shown[0].text, "Cannot Open Audio Output Device");
  EXPECT_EQ(boxes.send, U"AB");
  EXPECT_EQ(boxes.feedSteps, 0);
  EXPECT_EQ(ring.Queued(), 0u);
  EXPECT_TRUE(output.writes.empty());
}

TEST_F(PlaybackTest, SpeedApplyStopsTheCarrierAndRestartsAtBufferZero) {
  StartTransmit();
  PlayOneBuffer();
  // With one refill done and another buffer finished, the current buffer is 1 and a done mark is
  // pending, so there is state to undo.
  ASSERT_TRUE(output.Finish());
  playback.StartTune();
  playback.SetTransmitting(false);
  playback.ClosePlayback();
  playback.ResetForSpeedApply();
  EXPECT_FALSE(playback.TuneOn());
  EXPECT_EQ(playback.CurrentOutBuffer(), 0);
  EXPECT_FALSE(playback.OutBufferDone(0));
  EXPECT_FALSE(playback.OutBufferDone(1));
}

}  // namespace
}  // namespace qvr
