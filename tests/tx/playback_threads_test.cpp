// SPDX-License-Identifier: GPL-3.0-or-later
// The playback hand-over across threads: the sound card's thread reports
// finished buffers while the window thread refills, switches transmit off and
// on again. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/fake/empty_send_boxes.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_sound.h"
#include "tx/playback.h"
#include "tx/tx_ring.h"

namespace qvr {
namespace {

TEST(PlaybackThreads, CardThreadFinishesWhileTheWindowRefillsAndSwitches) {
  FakeMessageBox messages;
  FakeSoundOutput output;
  TxRing ring;
  Playback playback(output, messages, ring);
  const RampTableType ramp = BuildRampTable();
  const ModulatorSettings settings{Speed::Cpm12, Tuning::For(Speed::Cpm12, 1000.0f), &ramp};
  EmptySendBoxes boxes;

  // Rising samples that are never 0, so the ones played can be told from
  // silence and their order checked.
  constexpr int kSamples = 7 * 4096;
  std::vector<int16_t> queued(kSamples);
  for (int i = 0; i < kSamples; ++i) queued[i] = static_cast<int16_t>(i + 1);
  ASSERT_TRUE(ring.Append(queued));

  std::atomic<bool> stop{false};
  std::thread card([&] {
    while (!stop.load()) {
      if (!output.Finish()) std::this_thread::yield();
    }
  });

  playback.SetTransmitting(true);
  playback.OpenPlayback(kSampleRate);
  int refills = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (refills < 40 && std::chrono::steady_clock::now() < deadline) {
    if (playback.RefillPlayedBuffer(settings, boxes)) ++refills;
    if (refills == 4) {
      // Transmit off and on again mid-stream, as the switch does: the
      // buffers the reset hands back must not count as played.
      playback.SetTransmitting(false);
      playback.ClosePlayback();
      playback.SetTransmitting(true);
      playback.OpenPlayback(kSampleRate);
      ++refills;
    }
  }
  stop.store(true);
  card.join();
  playback.SetTransmitting(false);
  playback.ClosePlayback();
  ASSERT_EQ(refills, 40) << "the refills stalled";
  EXPECT_TRUE(messages.shown.empty());

  // The ring's samples came out in order, each at most once; the switch
  // drops what the device held, and only silence lies between.
  std::vector<int16_t> heard;
  for (int16_t s : output.played) {
    if (s != 0) heard.push_back(s);
  }
  ASSERT_GE(heard.size(), static_cast<size_t>(4096));
  for (size_t i = 1; i < heard.size(); ++i) ASSERT_LT(heard[i - 1], heard[i]) << i;
  EXPECT_EQ(heard.back(), kSamples) << "the samples after the switch were not played";
}

}  // namespace
}  // namespace qvr
