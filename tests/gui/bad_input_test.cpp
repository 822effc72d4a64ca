// SPDX-License-Identifier: GPL-3.0-or-later
// The window against inputs no operator should give it: an odd configuration,
// a huge paste, a hammered "CW I/D", clicks far off the waterfall, the speed
// changed under arriving audio, the window closed while transmitting.
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/image_view.h"
#include "app/radio_group.h"
#include "platform/qt/image_surface.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

class BadInputTest : public WindowTest {
 protected:
  void PlayOneBuffer(const MainWindowProbe& f) {
    ASSERT_TRUE(soundOut.Finish());
    f.RefillTick();
  }
  // One capture buffer of a 1000 Hz tone, moved into the ring and analysed.
  void ReceiveOneBuffer(const MainWindowProbe& f) {
    std::vector<int16_t> tone(4096);
    for (size_t n = 0; n < tone.size(); ++n) tone[n] = static_cast<int16_t>(8000.0 * std::sin(n * 0.57));
    ASSERT_TRUE(soundIn.Deliver(tone));
    f.DrainTick();
    f.ReceiveTick();
  }
};

TEST_F(BadInputTest, OddConfigurationsStartTheWindowAndKeepTheWholeTokens) {
  struct Case {
    std::string file;
    std::string callsign;
    std::string port;
  };
  const std::string longCall(5000, 'k');
  const Case cases[] = {
      {longCall + " " + std::string(300, 'P') + " x", longCall, std::string(300, 'P')},
      {std::string("\x01\xff\x00\x80 \x7f\xfe", 7), std::string("\x01\xff\x00\x80", 4), "\x7f\xfe"},
      {" \r\n\t ", "", ""},
      {"PA3XYZ dev/ttyUSB0 dev/ttyUSB0", "PA3XYZ", "dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    WriteConfig(QByteArray(c.file.data(), static_cast<qsizetype>(c.file.size())));
    serial.calls.clear();
    MainWindowProbe f = Start();
    EXPECT_EQ(f.Core().Settings().callsign, c.callsign);
    EXPECT_EQ(f.Core().Settings().pttPort, c.port);
    // Whatever the name, it goes to the serial line unchanged (which refuses
    // what is no terminal; see the serial line's own tests).
    ASSERT_FALSE(serial.calls.empty());
    EXPECT_EQ(serial.calls[0], "open " + c.port);
    f.Click("txButton");
    f.Click("cwIdButton");
    EXPECT_EQ(f.Core().Ring().Queued(), static_cast<uint32_t>(f.Core().Identification().CwIdBlocks()) * 4096u);
    f.Click("txButton");
    form.reset();
  }
}

TEST_F(BadInputTest, LongLowerCaseCallsignWithSymbolsIsSentAsItsFirstTwelveInCapitals) {
  const std::string call = "pa3xyz/p-@!~" + std::string(88, 'q');
  WriteConfig(QByteArray::fromStdString(call + " NONE NONE"));
  MainWindowProbe f = Start();
  ASSERT_EQ(f.Core().Settings().callsign, call);
  CwId expected;
  expected.BuildCwId("PA3XYZ/P-@!~", f.Core().View().tuning.frequency, f.Core().Ramp());
  ASSERT_EQ(f.Core().Identification().CwIdBlocks(), expected.CwIdBlocks());
  EXPECT_TRUE(std::ranges::equal(f.Core().Identification().BlockSamples(), expected.BlockSamples()));
}

TEST_F(BadInputTest, MegabytePasteIsSentCharacterByCharacterWithNothingLost) {
  WriteConfig("PA3XYZ NONE NONE");
  MainWindowProbe f = Start();
  QString paste;
  paste.reserve(1 << 20);
  for (int i = 0; i < (1 << 20); ++i) paste.append(QChar(u"AB\u00e9\u4e2d\n\t"[i % 6]));
  f.ChooseSpeed(2);  // the fastest feed
  f.Box("sendBox")->setPlainText(paste);
  f.Click("txButton");
  for (int i = 0; i < 40; ++i) PlayOneBuffer(f);
  const QString sent = f.Box("sentBox")->toPlainText();
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_EQ(sent + f.Box("sendBox")->toPlainText(), paste);
  EXPECT_LE(f.Core().Ring().Queued(), TxRing::kCapacity);
  f.Click("txButton");
}

TEST_F(BadInputTest, CwIdHammeredDuringTuneUpNeverOverflowsTheRing) {
  WriteConfig("PA3XYZ NONE NONE");
  MainWindowProbe f = Start();
  f.Click("txButton");
  f.Click("tuneButton");  // Tune Up: the ring is not drained while the carrier sounds
  const uint32_t id = static_cast<uint32_t>(f.Core().Identification().CwIdBlocks()) * 4096u;
  uint32_t queued = f.Core().Ring().Queued();
  for (int click = 0; click < 40; ++click) {
    f.Click("cwIdButton");  // as if the lockout had ended between the clicks
    PlayOneBuffer(f);
    const uint32_t now = f.Core().Ring().Queued();
    ASSERT_LE(now, TxRing::kCapacity);
    // Each click adds the whole identification or nothing; the feed adds a
    // character only at or below its threshold.
    const uint32_t added = now - queued;
    EXPECT_TRUE(added == 0 || added == id || queued <= 24576u) << "click " << click << " added " << added;
    queued = now;
  }
  EXPECT_GT(queued + id, TxRing::kCapacity) << "the ring never filled up";
  f.Click("tuneButton");  // carrier off: the queued identifications play
  PlayOneBuffer(f);
  EXPECT_LT(f.Core().Ring().Queued(), queued);
  f.Click("txButton");
}

TEST_F(BadInputTest, ClosingWhileTransmittingReleasesThePttAndClosesTheOutput) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe f = Start();
  f.Box("sendBox")->setPlainText("CQ CQ");
  f.Click("txButton");
  PlayOneBuffer(f);
  ASSERT_TRUE(serial.keyed);
  f.Window().close();
  EXPECT_FALSE(serial.keyed);
  EXPECT_FALSE(soundOut.IsOpen());
  // A buffer the device hands back late, after the close, is harmless.
  soundOut.Finish();
  form.reset();
  EXPECT_FALSE(serial.keyed);
}

TEST_F(BadInputTest, ClicksFarOutsideTheWaterfallTuneWithoutPaintingOutside) {
  WriteConfig("PA3XYZ NONE NONE");
  MainWindowProbe f = Start();
  for (int speed : {0, 2}) {
    f.ChooseSpeed(speed);
    const SpeedTraits& traits = TraitsOf(SpeedFromIndex(speed));
    for (int x : {-1000000, -601, 600, 601, 1000000, 2147483647, -2147483647}) {
      f.PointAt(x);
      f.ClickWaterfall(x);
      ReceiveOneBuffer(f);  // the plot scans around a column far off the picture
      // The newest row holds the spectrum and only those markers that fall
      // on the picture: a marker off the picture is not drawn anywhere.
      const int64_t bin = f.Core().View().tuning.bin;
      const Surface& row = f.Image("waterfall")->Surface();
      const int y = row.Height() - 1;
      for (int column = traits.firstColumn; column <= traits.lastColumn; ++column) {
        const ColorRef pixel = row.Pixel(column, y);
        const bool edge = column == bin - traits.peakHalfWidth || column == bin + traits.peakHalfWidth;
        ASSERT_EQ(pixel == kCyan, column == bin) << "click " << x << " column " << column;
        ASSERT_EQ(pixel == kRed, edge) << "click " << x << " column " << column;
      }
    }
  }
  f.Click("txButton");
  f.Click("cwIdButton");
  PlayOneBuffer(f);
  f.Click("txButton");
}

TEST_F(BadInputTest, SpeedChangedWhileAudioArrivesOnTheSoundThread) {
  WriteConfig("PA3XYZ NONE NONE");
  MainWindowProbe f = Start();
  std::atomic<bool> stop{false};
  std::thread card([&] {
    const std::vector<int16_t> noise(4096, 1234);
    while (!stop.load()) {
      soundIn.Deliver(noise);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 60; ++i) {
    f.ChooseSpeed(i % 3);
    for (int tick = 0; tick < 5; ++tick) {
      f.DrainTick();
      f.ReceiveTick();
    }
  }
  stop.store(true);
  card.join();
  EXPECT_LE(f.Core().Capture().QueuedCount(), 8);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace qvr
