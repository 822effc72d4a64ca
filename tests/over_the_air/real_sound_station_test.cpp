// SPDX-License-Identifier: GPL-3.0-or-later
// One station through a real (private) sound server: what the sound card
// records lands in the capture ring unchanged, a tone shows on the waterfall,
// and what the station sends is exactly the modulator's samples.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "app/image_view.h"
#include "app/main_window.h"
#include "app/radio_group.h"
#include "common/display_tables.h"
#include "common/tuning.h"
#include "over_the_air/station_fixture.h"
#include "platform/fake/fake_message_box.h"
#include "platform/pulse/pulse_sound_input.h"
#include "rx/capture_handover.h"
#include "station/station.h"
#include "tx/hell_modulator.h"
#include "tx/tx_ring.h"

namespace qvr {
namespace {

std::vector<int16_t> Tone(double frequency, size_t samples, double amplitude) {
  std::vector<int16_t> tone(samples);
  for (size_t n = 0; n < samples; ++n) {
    tone[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * n / test::kHarnessRate)));
  }
  return tone;
}

using RealSoundStationTest = RealStationTest;

TEST_F(RealSoundStationTest, RecordedAudioReachesTheCaptureRingUnchanged) {
  FakeMessageBox messages;
  PulseSoundInput input;
  CaptureHandover capture(input, messages);
  capture.OpenCapture(kSampleRate);
  ASSERT_TRUE(messages.shown.empty());

  // A little over three slots of tone after some silence.
  const std::vector<int16_t> tone = Tone(1000.0, 4 * 4096, 12000.0);
  test::ChildProcess player = test::PlayIntoSink(tone);
  std::vector<int16_t> stored;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 8000 && stored.size() < 12 * 4096) {
    // The window's drain, one buffer per tick.
    if (capture.DrainOneCaptureBuffer()) {
      const std::span<const int16_t> slot = capture.Slot((capture.CaptureWriteCount() - 1) % 8);
      stored.insert(stored.end(), slot.begin(), slot.end());
    }
    QTest::qWait(2);
  }
  test::WaitFor(player, 3000);
  capture.CloseCapture();

  // Find where the tone starts (its first sample is 0, so at its second),
  // then compare sample for sample: no gap, no change.
  size_t start = 0;
  while (start < stored.size() && stored[start] == 0) ++start;
  ASSERT_LT(start + tone.size(), stored.size()) << "the tone did not arrive whole";
  for (size_t n = 1; n < tone.size(); ++n) {
    ASSERT_EQ(stored[start + n - 1], tone[n]) << "sample " << n;
  }
  // Whole buffers, stored in order, at the sound card's pace.
  EXPECT_GE(capture.CaptureWriteCount(), 12u);
  EXPECT_LE(clock.elapsed(), 12 * 4096 * 1000 / 11025 + 2500);
}

TEST_F(RealSoundStationTest, ATonePlayedInShowsAtItsColumnOnTheWaterfall) {
  TestStation station;
  ASSERT_TRUE(station.activated);
  const MainWindowProbe form = station.Window();
  const std::vector<int16_t> tone = Tone(1500.0, 6 * 11025, 8000.0);
  test::ChildProcess player = test::PlayIntoSink(tone);
  QTest::qWait(5000);
  test::WaitFor(player, 3000);

  // At 3 characters per minute 1500 Hz is column 594 (bin 1113).
  ImageSurface& waterfall = form.Image("waterfall")->Surface();
  int darkest = -1;
  int darkestLevel = -1;
  for (int x = 0; x < 600; ++x) {
    if (x == 223 || x == 183 || x == 263) continue;  // tuning markers
    int level = 0;
    for (int y = 60; y < 80; ++y) level += 255 - static_cast<int>(waterfall.Pixel(x, y) & 0xFF);
    if (level > darkestLevel) {
      darkestLevel = level;
      darkest = x;
    }
  }
  EXPECT_NEAR(darkest, 594, 1);
  EXPECT_TRUE(station.messages.shown.empty());
}

TEST_F(RealSoundStationTest, TransmittedAudioIsTheModulatorsSamples) {
  TestStation station;
  ASSERT_TRUE(station.activated);
  const MainWindowProbe form = station.Window();
  form.ChooseSpeed(2);

  // What the modulator makes of the text, independently of the window.
  TxRing ring;
  const RampTableType ramp = BuildRampTable();
  const ModulatorSettings settings{Speed::Cpm12, Tuning::For(Speed::Cpm12, 1000.0f), &ramp};
  ASSERT_TRUE(ModulateChar('T', settings, ring));
  ASSERT_TRUE(ModulateChar('E', settings, ring));
  std::vector<int16_t> expected(ring.Queued());
  ring.Take(expected);

  test::MonitorRecorder recorder;
  ASSERT_TRUE(recorder.WaitStarted(3000));
  form.Box("sendBox")->setPlainText("TE");
  form.Click("txButton");
  QTest::qWait(static_cast<int>(expected.size() * 1000 / 11025) + 2500);
  form.Click("txButton");
  const std::vector<int16_t> recording = recorder.Finish(20 * 11025, 3000);

  size_t start = 0;
  while (start < recording.size() && recording[start] == 0) ++start;
  ASSERT_LT(start + expected.size(), recording.size()) << "the transmission was not recorded whole";
  // The recording begins at the first non-zero sample, which is the second
  // of the first burst (every character's first sample is 0).
  ASSERT_EQ(expected[0], 0);
  size_t first = 0;
  while (expected[first] == 0) ++first;
  for (size_t n = first; n < expected.size(); ++n) {
    ASSERT_EQ(recording[start + n - first], expected[n]) << "sample " << n;
  }
}

}  // namespace
}  // namespace qvr
