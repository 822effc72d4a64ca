// SPDX-License-Identifier: GPL-3.0-or-later
// Real sound: the PulseAudio adapters against a private PulseAudio server whose
// 11025 Hz mono sink passes samples unchanged, so what is played can be
// compared with what is recorded sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pulse/pulse_device_catalog.h"
#include "platform/pulse/pulse_sound_input.h"
#include "platform/pulse/pulse_sound_output.h"
#include "pulse_harness.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;
using test::kHarnessRate;

// Drives the PulseAudio input, output and device list through whole sessions and checks both the
// samples and the notifications. A test opens an adapter with a Listener, queues numbered buffers,
// then reads the numbers back from the Listener, which another thread fills under its mutex. Sound
// enters the server on one side and is checked on the other: a played tone must turn up in the
// capture buffers, and written noise in a recording of the sink. Further tests kill streams,
// suspend the source, choose devices by name and point the client at an unreachable server.
constexpr size_t kBufferSamples = 4096;

// Collects notifications (on the sound thread) for the test thread.
class Listener final : public SoundBufferListener {
 public:
  void BufferDone(int number) override {
    // Next() removes entries from pending_ only, so DoneCount() and Times() still cover every
    // report since construction.
    std::lock_guard lock(mutex_);
    pending_.push_back(number);
    ++doneCount_;
    times_.push_back(Clock::now());
    changed_.notify_all();
  }
  void DeviceLost() override {
    std::lock_guard lock(mutex_);
    // The old value of lostCount_ is tested, so only the first loss records doneCount_. A repeated
    // loss raises lostCount_ to 2 but leaves the recorded figure alone, and buffers reported after
    // the loss are not in it.
    if (lostCount_++ == 0) doneBeforeLost_ = doneCount_;
    changed_.notify_all();
  }

  std::optional<int> Next(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before any wait, so a timeout of 0 asks what has already been
    // reported: a queued number comes back at once, an empty queue gives nullopt. It also sends
    // spurious wake-ups and DeviceLost() notifications back to waiting.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !pending_.empty(); })) {
      return std::nullopt;
    }
    const int n = pending_.front();
    pending_.pop_front();
    return n;
  }
  bool WaitLost(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lostCount_ > 0; });
  }
  int LostCount() {
    std::lock_guard lock(mutex_);
    return lostCount_;
  }
  int DoneBeforeLost() {
    std::lock_guard lock(mutex_);
    return doneBeforeLost_;
  }
  int DoneCount() {
    std::lock_guard lock(mutex_);
    return doneCount_;
  }
  std::vector<Clock::time_point> Times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<int> pending_;
  std::vector<Clock::time_point> times_;
  int doneCount_ = 0;
  int lostCount_ = 0;
  int doneBeforeLost_ = -1;
};

std::vector<int16_t> Tone(double hz, size_t count, double amplitude) {
  std::vector<int16_t> s(count);
  for (size_t i = 0; i < count; ++i) {
    // One cycle takes 11025 / hz samples, 11.025 at 1000 Hz. The cast cuts toward zero, and
    // amplitude must not exceed 32767 if the value is to fit.
    s[i] = static_cast<int16_t>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kHarnessRate));
  }
  return s;
}

// Deterministic noise, never 0, so the first played sample marks the start.
std::vector<int16_t> Noise(size_t count, uint32_t seed) {
  std::vector<int16_t> s(count);
  for (auto& v : s) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 15 bits, 0 to 32767; remainder and offset turn them into -10000 to 9999.
    // For example, 25000 gives 5000 - 10000 = -5000.
    v = static_cast<int16_t>(static_cast<int>(seed >> 17) % 20000 - 10000);
    if (v == 0) v = 1;
  }
  return s;
}

// Where `pattern` fits `signal` best, by normalised correlation.
size_t BestOffset(const std::vector<int16_t>& signal, const std::vector<int16_t>& pattern) {
  // Lower than any score below, so a wholly silent signal yields offset 0. A signal shorter than
  // the pattern skips the loop and also yields 0; it takes the caller's exact comparison to tell
  // that from a real fit.
  double best = -2.0;
  size_t bestAt = 0;
  for (size_t at = 0; at + pattern.size() <= signal.size(); ++at) {
    double dot = 0.0, energy = 0.0, patternEnergy = 0.0;
    for (size_t i = 0; i < pattern.size(); ++i) {
      dot += static_cast<double>(signal[at + i]) * pattern[i];
      energy += static_cast<double>(signal[at + i]) * signal[at + i];
      patternEnergy += static_cast<double>(pattern[i]) * pattern[i];
    }
    // Dividing by both energies makes the score independent of loudness, and an exact copy scores
    // 1. A silent window has no energy to divide by and gets -1, the lowest value a correlation
    // can reach.
    const double score = energy > 0.0 ? dot / std::sqrt(energy * patternEnergy) : -1.0;
    // Strictly greater keeps the earliest of equal fits. The 1000 Hz tone needs this: 441 samples
    // hold exactly 40 cycles, so its head fits again 441 samples later, and a comparison begun
    // there would run past the tone's end.
    if (score > best) {
      best = score;
      bestAt = at;
    }
  }
  return bestAt;
}

// Index of the first sample that differs, or -1.
long FirstMismatch(const std::vector<int16_t>& got, size_t from, const std::vector<int16_t>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    // A recording that ends early counts as a mismatch at the first lacking sample. The result
    // indexes want, not got: with from = 100, a difference at got[105] returns 5.
    if (from + i >= got.size() || got[from + i] != want[i]) return static_cast<long>(i);
  }
  return -1;
}

class PulseSoundTest : public test::PulseTest {};

TEST_F(PulseSoundTest, CaptureDeliversPlayedToneInFullBuffersInOrderAtRate) {
  PulseSoundInput input;
  Listener listener;
  ASSERT_TRUE(input.Open(kHarnessRate, listener));
  std::vector<std::vector<int16_t>> buffers(8, std::vector<int16_t>(kBufferSamples));
  for (int i = 0; i < 8; ++i) input.AddBuffer(i, buffers[i]);
  input.Start();

  const std::vector<int16_t> tone = Tone(1000.0, kHarnessRate, 12000.0);
  std::vector<int16_t> recorded;
  std::vector<int> order;
  test::ChildProcess player;
  constexpr int kCollect = 8;  // 2.97 s: the 1 s tone starts after the first buffer
  while (order.size() < kCollect) {
    const std::optional<int> n = input.IsOpen() ? listener.Next(2000) : std::nullopt;
    ASSERT_TRUE(n.has_value()) << "no buffer after " << order.size();
    ASSERT_GE(*n, 0);
    ASSERT_LT(*n, 8);
    order.push_back(*n);
    // Copied out before AddBuffer, which gives the memory back to the capture to be overwritten.
    recorded.insert(recorded.end(), buffers[*n].begin(), buffers[*n].end());
    input.AddBuffer(*n, buffers[*n]);
    // The first buffer proves that capture is running, so the tone's beginning is not missed.
    // Seven more buffers, 2.6 s, remain for the player to start and the one-second tone to pass.
    if (order.size() == 1) player = test::PlayIntoSink(tone);
  }
  EXPECT_TRUE(test::WaitFor(player, 3000)) << "pacat did not finish playing";
  input.Close();

  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], static_cast<int>(k % 8)) << "buffer " << k;

  // 11025 samples per second: buffer k+1 follows buffer k by 4096/11025 s.
  const std::vector<Clock::time_point> times = listener.Times();
  // Eight reports enclose seven buffer lengths: 7 * 4096 / 11025 = 2.60 s, give or take 0.26 s.
  // Measuring from the first report leaves out the stream's start-up time.
  const double seconds = std::chrono::duration<double>(times[kCollect - 1] - times[0]).count();
  const double expected = (kCollect - 1) * static_cast<double>(kBufferSamples) / kHarnessRate;
  EXPECT_NEAR(seconds, expected, expected * 0.1);

  // The tone's first sample is 0 and looks like the silence before it, so its start is found by
  // correlation, not by the first non-zero sample. These 512 samples, some 46 cycles, only locate
  // it; all 11025 are then compared.
  const std::vector<int16_t> head(tone.begin(), tone.begin() + 512);
  const size_t start = BestOffset(recorded, head);
  EXPECT_EQ(FirstMismatch(recorded, start, tone), -1) << "tone found at " << start;
}

TEST_F(PulseSoundTest, CaptureResetHandsBackHeldBuffersInQueueOrderAndRefusesDuplicates) {
  PulseSoundInput input;
  Listener listener;
  ASSERT_TRUE(input.Open(kHarnessRate, listener));
  std::vector<std::vector<int16_t>> buffers(3, std::vector<int16_t>(kBufferSamples));
  for (int i : {2, 0, 1, 0}) input.AddBuffer(i, buffers[i]);  // the second 0 is still held
  input.Reset();
  // Start was never called, so no buffer can have been filled and these reports come from Reset.
  // The zero timeouts demand that Reset has made them before it returns.
  EXPECT_EQ(listener.Next(0), 2);
  EXPECT_EQ(listener.Next(0), 0);
  EXPECT_EQ(listener.Next(0), 1);
  EXPECT_EQ(listener.Next(300), std::nullopt);
  input.Close();
  EXPECT_FALSE(input.IsOpen());
}

TEST_F(PulseSoundTest, PlaybackPlaysWrittenBuffersSampleForSampleUnderProgramName) {
  PulseSoundOutput output;
  Listener listener;
  ASSERT_TRUE(output.Open(kHarnessRate, listener));
  test::MonitorRecorder recorder;
  // The recorder must be running before the first Write, or the opening samples could be missing
  // from the recording.
  ASSERT_TRUE(recorder.WaitStarted(3000));

  std::vector<std::vector<int16_t>> buffers;
  std::vector<int16_t> written;
  for (uint32_t i = 0; i < 3; ++i) {
    buffers.push_back(Noise(kBufferSamples, 17 + i));
    written.insert(written.end(), buffers.back().begin(), buffers.back().end());
  }
  for (int i = 0; i < 3; ++i) output.Write(i, buffers[i]);
  EXPECT_EQ(test::StreamIndices("sink-inputs", "QuillonVR").size(), 1u)
      << "the mixer should list the stream under the program's name";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listener.Next(3000), i);

  const std::vector<int16_t> recording = recorder.Finish(2 * kHarnessRate, 4000);
  output.Close();
  size_t start = 0;
  while (start < recording.size() && recording[start] == 0) ++start;
  ASSERT_LT(start, recording.size()) << "nothing was played";
  // Covers the 12288 written samples and ignores whatever follows. Silence slipped in between
  // buffers shows as a mismatch at its position, because the noise holds no zeros.
  EXPECT_EQ(FirstMismatch(recording, start, written), -1) << "playing starts at " << start;
}

TEST_F(PulseSoundTest, PlaybackResetHandsBackEveryBufferAtOnceAndKeepsPlaying) {
  PulseSoundOutput output;
  Listener listener;
  ASSERT_TRUE(output.Open(kHarnessRate, listener));
  // Three seconds in buffer 0 keep both buffers held when Reset comes.
  const std::vector<int16_t> longBuffer = Noise(3 * kHarnessRate, 5);
  const std::vector<int16_t> shortBuffer = Noise(kBufferSamples, 6);
  output.Write(0, longBuffer);
  output.Write(1, shortBuffer);
  output.Reset();
  EXPECT_EQ(listener.Next(0), 0);
  EXPECT_EQ(listener.Next(0), 1);
  EXPECT_EQ(listener.Next(300), std::nullopt);

  // New numbers keep these reports apart from late ones for 0 and 1. The timeout also shows
  // whether Reset dropped the old sound: behind the 2.7 s left of buffer 0 and the 0.37 s of
  // buffer 1, buffer 2 would need about 3.4 s and miss the 3000 ms limit.
  output.Write(2, shortBuffer);
  output.Write(3, shortBuffer);
  EXPECT_EQ(listener.Next(3000), 2);
  EXPECT_EQ(listener.Next(3000), 3);
  output.Close();
}

// Kills the program's stream of `kind` in the server; the adapter must hand
// its buffers back and report the loss once.
void ExpectLossReportedOnceAfterKill(Listener& listener, const char* kind, int heldBuffers) {
  const std::vector<int> streams = test::StreamIndices(kind, "QuillonVR");
  ASSERT_EQ(streams.size(), 1u);
  // Read before the kill, because afterwards the hand-backs could already be in the baseline.
  const int doneBefore = listener.DoneCount();
  ASSERT_TRUE(test::KillStream(kind, streams[0]));
  ASSERT_TRUE(listener.WaitLost(4000)) << "no DeviceLost after killing the " << kind;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(listener.LostCount(), 1);
  EXPECT_GE(listener.DoneBeforeLost(), doneBefore + heldBuffers) << "held buffers come back before DeviceLost";
}

TEST_F(PulseSoundTest, KilledCaptureStreamHandsBuffersBackAndReportsLossOnce) {
  PulseSoundInput input;
  Listener listener;
  ASSERT_TRUE(input.Open(kHarnessRate, listener));
  std::vector<std::vector<int16_t>> buffers(8, std::vector<int16_t>(kBufferSamples));
  for (int i = 0; i < 8; ++i) input.AddBuffer(i, buffers[i]);
  input.Start();
  const std::optional<int> first = listener.Next(2000);
  ASSERT_TRUE(first.has_value()) << "capture never delivered";
  ExpectLossReportedOnceAfterKill(listener, "source-outputs", 7);
  input.AddBuffer(*first, buffers[*first]);  // refused by a lost device
  input.Close();
  // One delivered plus seven handed back. A ninth report would mean that the refused buffer had
  // been taken after all.
  EXPECT_EQ(listener.DoneCount(), 8);
}

TEST_F(PulseSoundTest, KilledPlaybackStreamHandsBuffersBackAndReportsLossOnce) {
  PulseSoundOutput output;
  Listener listener;
  ASSERT_TRUE(output.Open(kHarnessRate, listener));
  const std::vector<int16_t> longBuffer(10 * kHarnessRate, 100);  // held through the kill
  output.Write(0, longBuffer);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectLossReportedOnceAfterKill(listener, "sink-inputs", 1);
  output.Close();
  EXPECT_EQ(listener.DoneCount(), 1);
}

TEST_F(PulseSoundTest, SuspendedSourceIsNoLossAndCaptureStartsWhenItWakes) {
  // A source that delivers nothing for seconds (suspended, a slow virtual
  // device, a late first fragment) is waited for, not declared lost.
  ASSERT_TRUE(test::Pactl({"suspend-source", test::kHarnessSource, "1"}));
  PulseSoundInput input;
  Listener listener;
  // Kept rather than asserted at once: a failed ASSERT returns from the test and would leave the
  // source suspended, so both results are checked only after the attempt to wake it.
  const bool opened = input.Open(kHarnessRate, listener);
  std::vector<std::vector<int16_t>> buffers(8, std::vector<int16_t>(kBufferSamples));
  for (int i = 0; i < 8; ++i) input.AddBuffer(i, buffers[i]);
  input.Start();
  const std::optional<int> early = listener.Next(5000);
  const bool woke = test::Pactl({"suspend-source", test::kHarnessSource, "0"});
  ASSERT_TRUE(opened);
  ASSERT_TRUE(woke);
  EXPECT_EQ(early, std::nullopt) << "a suspended source delivered";
  EXPECT_EQ(listener.LostCount(), 0) << "five silent seconds were taken for a loss";
  EXPECT_EQ(listener.Next(4000), 0) << "capture did not start when the source woke";
  EXPECT_EQ(listener.Next(2000), 1);
  EXPECT_EQ(listener.LostCount(), 0);
  input.Close();
}

TEST_F(PulseSoundTest, LostDeviceOpensAgainAndDeliversOnAFreshConnection) {
  PulseSoundInput input;
  Listener listener;
  ASSERT_TRUE(input.Open(kHarnessRate, listener));
  std::vector<int16_t> buffer(kBufferSamples);
  input.AddBuffer(0, buffer);
  input.Start();
  ASSERT_EQ(listener.Next(2000), 0);
  input.AddBuffer(0, buffer);
  ExpectLossReportedOnceAfterKill(listener, "source-outputs", 1);
  EXPECT_EQ(listener.Next(0), 0) << "the loss hands the held buffer back";
  input.Close();
  ASSERT_TRUE(input.Open(kHarnessRate, listener));
  input.AddBuffer(0, buffer);
  input.Start();
  // Filling 4096 samples takes 0.37 s, so a report already waiting here could only be left over
  // from the first session.
  EXPECT_EQ(listener.Next(0), std::nullopt) << "the handed-back buffer was reported twice";
  EXPECT_EQ(listener.Next(2000), 0);
  input.Close();
}

TEST_F(PulseSoundTest, ChosenDeviceOpensByNameAndAMissingOneFallsBackToTheDefault) {
  const struct {
    std::string name;  // of the input
    std::string outputName;
    bool defaultInstead;
  } cases[] = {{test::kHarnessSource, test::kHarnessSink, false},
               {"qvr_no_such_source", "qvr_no_such_sink", true},
               {"", "", false}};
  for (const auto& c : cases) {
    PulseSoundInput input;
    PulseSoundOutput output;
    input.ChooseDevice(c.name);
    output.ChooseDevice(c.outputName);
    Listener listener;
    ASSERT_TRUE(input.Open(kHarnessRate, listener)) << c.name;
    ASSERT_TRUE(output.Open(kHarnessRate, listener)) << c.name;
    EXPECT_EQ(input.OpenedDefaultInstead(), c.defaultInstead) << c.name;
    EXPECT_EQ(output.OpenedDefaultInstead(), c.defaultInstead) << c.name;
    std::vector<int16_t> buffer(kBufferSamples);
    input.AddBuffer(0, buffer);
    input.Start();
    EXPECT_EQ(listener.Next(2000), 0) << c.name;
    input.Close();
    output.Close();
  }
}

TEST_F(PulseSoundTest, CatalogListsTheServersInputsAndOutputsWithoutMonitors) {
  PulseDeviceCatalog catalog;
  const std::vector<SoundDeviceInfo> inputs = catalog.Inputs();
  const std::vector<SoundDeviceInfo> outputs = catalog.Outputs();
  // PulseAudio gives every sink a monitor source, so an unfiltered list of sources would hold more
  // than this one.
  ASSERT_EQ(inputs.size(), 1u) << "only the remapped source; the sink's monitor is no input";
  EXPECT_EQ(inputs[0].name, test::kHarnessSource);
  EXPECT_EQ(inputs[0].description, "QvrTestMic");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].name, test::kHarnessSink);
  EXPECT_EQ(outputs[0].description, "QvrTestSink");
}

// Without a server: every open fails at once and cleanly, the catalog is
// empty, and the devices stay closed.
TEST(PulseSoundWithoutServerTest, OpenFailsCleanlyAndCatalogIsEmpty) {
  const char* previous = std::getenv("PULSE_SERVER");
  // Copied because setenv may invalidate the pointer from getenv. Later, previous is only compared
  // with null, to tell a variable that was unset from one that was set.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/quillonvr-test/native", 1);
  PulseSoundInput input;
  PulseSoundOutput output;
  Listener listener;
  const auto start = Clock::now();
  EXPECT_FALSE(input.Open(kHarnessRate, listener));
  EXPECT_FALSE(output.Open(kHarnessRate, listener));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.0)
      << "a refused connection should fail fast";
  EXPECT_FALSE(input.IsOpen());
  EXPECT_FALSE(output.IsOpen());
  std::vector<int16_t> buffer(kBufferSamples);
  input.AddBuffer(0, buffer);  // calls on a closed device do nothing
  input.Start();
  output.Write(0, buffer);
  input.Close();
  output.Close();
  EXPECT_EQ(listener.DoneCount(), 0);
  EXPECT_TRUE(PulseDeviceCatalog().Inputs().empty());
  // The environment belongs to the whole process, so the change must not outlast this test. The
  // checks above are EXPECTs, which do not return early, so this point is reached even when they
  // fail.
  if (previous != nullptr) {
    setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
}

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qvr::test::PulseHarness::Install();
  return RUN_ALL_TESTS();
}
