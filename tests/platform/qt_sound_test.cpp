// SPDX-License-Identifier: GPL-3.0-or-later
// Real sound: the Qt adapters against a private PulseAudio server whose 11025 Hz
// mono sink passes samples unchanged, so what is played can be compared with
// what is recorded sample for sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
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

#include "platform/qt/audio_thread.h"
#include "platform/qt/qt_sound_input.h"
#include "platform/qt/qt_sound_output.h"
#include "pulse_harness.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;
using test::kHarnessRate;

// Puts the Qt input and output through capture, playback, reset and stream-loss sessions and
// checks samples, order and timing. The adapters of the ordinary tests are all built on one shared
// audio thread, which reports to a Listener that the test thread reads under a mutex. The case
// without a server needs a process of its own: the test starts this same program again with a
// special argument, and main() then runs the probe instead of the tests. The child's exit status
// carries the answer back.
constexpr size_t kBufferSamples = 4096;
constexpr const char* kNoServerProbe = "--probe-open-without-server";

// Owned globally, but main() resets it while its QCoreApplication still exists. Left to static
// destruction, the thread would end only after the application object was gone.
std::unique_ptr<AudioThread> gAudioThread;

// One audio thread for the whole run: Qt's sound engine is created on it and
// lives as long as the process.
AudioThread& SharedAudioThread() {
  // Created on first use, which in the tests falls after main() has built the QCoreApplication.
  // There is no lock, so only the test thread may call this.
  if (!gAudioThread) gAudioThread = std::make_unique<AudioThread>();
  return *gAudioThread;
}

// Collects notifications (on the audio thread) for the test thread.
class Listener final : public SoundBufferListener {
 public:
  void BufferDone(int number) override {
    std::lock_guard lock(mutex_);
    pending_.push_back(number);
    ++doneCount_;
    times_.push_back(Clock::now());
    changed_.notify_all();
  }
  void DeviceLost() override {
    std::lock_guard lock(mutex_);
    // The post-increment lets only the first loss take the snapshot: with seven buffers reported
    // by then it stays 7, whatever follows.
    if (lostCount_++ == 0) doneBeforeLost_ = doneCount_;
    changed_.notify_all();
  }

  std::optional<int> Next(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // A number that is already queued is returned without waiting, so Next(0) checks that a call
    // such as Reset has reported before returning.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !pending_.empty(); })) {
      return std::nullopt;
    }
    const int n = pending_.front();
    pending_.pop_front();
    return n;
  }
  bool WaitLost(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // A loss is a lasting state, not an event to consume: one that came before this call satisfies
    // it at once.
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
  // -1 until a loss, which keeps it apart from 0, a loss before which no buffer had come back.
  int doneBeforeLost_ = -1;
};

std::vector<int16_t> Tone(double hz, size_t count, double amplitude) {
  std::vector<int16_t> s(count);
  for (size_t i = 0; i < count; ++i) {
    s[i] = static_cast<int16_t>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kHarnessRate));
  }
  return s;
}

// Deterministic noise, never 0, so the first played sample marks the start.
std::vector<int16_t> Noise(size_t count, uint32_t seed) {
  std::vector<int16_t> s(count);
  for (auto& v : s) {
    // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same samples on every run.
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<int16_t>(static_cast<int>(seed >> 17) % 20000 - 10000);
    if (v == 0) v = 1;
  }
  return s;
}

// Where `pattern` fits `signal` best, by normalised correlation.
size_t BestOffset(const std::vector<int16_t>& signal, const std::vector<int16_t>& pattern) {
  double best = -2.0;
  size_t bestAt = 0;
  for (size_t at = 0; at + pattern.size() <= signal.size(); ++at) {
    double dot = 0.0, energy = 0.0, patternEnergy = 0.0;
    for (size_t i = 0; i < pattern.size(); ++i) {
      dot += static_cast<double>(signal[at + i]) * pattern[i];
      energy += static_cast<double>(signal[at + i]) * signal[at + i];
      patternEnergy += static_cast<double>(pattern[i]) * pattern[i];
    }
    const double score = energy > 0.0 ? dot / std::sqrt(energy * patternEnergy) : -1.0;
    // The first of equally good offsets wins. A repeating tone fits at several places, and only
    // the earliest leaves its full length to compare.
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
    if (from + i >= got.size() || got[from + i] != want[i]) return static_cast<long>(i);
  }
  return -1;
}

class QtSoundTest : public test::PulseTest {};

TEST_F(QtSoundTest, CaptureDeliversPlayedToneInFullBuffersInOrderAtRate) {
  QtSoundInput input(SharedAudioThread());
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
    // A closed device fails the next check without waiting out the two seconds, which are over
    // five times the 0.37 s a buffer takes to fill.
    const std::optional<int> n = input.IsOpen() ? listener.Next(2000) : std::nullopt;
    ASSERT_TRUE(n.has_value()) << "no buffer after " << order.size();
    // The number indexes buffers below, so its range is checked first.
    ASSERT_GE(*n, 0);
    ASSERT_LT(*n, 8);
    order.push_back(*n);
    recorded.insert(recorded.end(), buffers[*n].begin(), buffers[*n].end());
    input.AddBuffer(*n, buffers[*n]);
    if (order.size() == 1) player = test::PlayIntoSink(tone);
  }
  EXPECT_TRUE(test::WaitFor(player, 3000)) << "pacat did not finish playing";
  input.Close();

  for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(order[k], static_cast<int>(k % 8)) << "buffer " << k;

  // 11025 samples per second: buffer k+1 follows buffer k by 4096/11025 s.
  const std::vector<Clock::time_point> times = listener.Times();
  // The first and eighth reports lie seven buffers apart, about 2.60 s, whatever time the stream
  // took to start.
  const double seconds = std::chrono::duration<double>(times[kCollect - 1] - times[0]).count();
  const double expected = (kCollect - 1) * static_cast<double>(kBufferSamples) / kHarnessRate;
  EXPECT_NEAR(seconds, expected, expected * 0.1);

  const std::vector<int16_t> head(tone.begin(), tone.begin() + 512);
  const size_t start = BestOffset(recorded, head);
  EXPECT_EQ(FirstMismatch(recorded, start, tone), -1) << "tone found at " << start;
}

TEST_F(QtSoundTest, CaptureResetHandsBackHeldBuffersInQueueOrderAndRefusesDuplicates) {
  QtSoundInput input(SharedAudioThread());
  Listener listener;
  ASSERT_TRUE(input.Open(kHarnessRate, listener));
  std::vector<std::vector<int16_t>> buffers(3, std::vector<int16_t>(kBufferSamples));
  // The order 2, 0, 1 is neither ascending nor descending, so a hand-back sorted by number would
  // show.
  for (int i : {2, 0, 1, 0}) input.AddBuffer(i, buffers[i]);  // the second 0 is still held
  input.Reset();
  EXPECT_EQ(listener.Next(0), 2);
  EXPECT_EQ(listener.Next(0), 0);
  EXPECT_EQ(listener.Next(0), 1);
  // Had the repeated 0 been queued, a fourth report would turn up here.
  EXPECT_EQ(listener.Next(300), std::nullopt);
  input.Close();
  EXPECT_FALSE(input.IsOpen());
}

TEST_F(QtSoundTest, PlaybackPlaysWrittenBuffersSampleForSampleUnderProgramName) {
  QtSoundOutput output(SharedAudioThread());
  Listener listener;
  ASSERT_TRUE(output.Open(kHarnessRate, listener));
  test::MonitorRecorder recorder;
  ASSERT_TRUE(recorder.WaitStarted(3000));

  std::vector<std::vector<int16_t>> buffers;
  std::vector<int16_t> written;
  for (uint32_t i = 0; i < 3; ++i) {
    // Seeds 17, 18 and 19 give each buffer its own samples, so a swapped or repeated buffer shows
    // as a mismatch.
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
  EXPECT_EQ(FirstMismatch(recording, start, written), -1) << "playing starts at " << start;
}

TEST_F(QtSoundTest, PlaybackResetHandsBackEveryBufferAtOnceAndKeepsPlaying) {
  QtSoundOutput output(SharedAudioThread());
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

  // Playback must go on without another Open, and the new numbers cannot be confused with late
  // reports for 0 and 1.
  output.Write(2, shortBuffer);
  output.Write(3, shortBuffer);
  EXPECT_EQ(listener.Next(3000), 2);
  EXPECT_EQ(listener.Next(3000), 3);
  output.Close();
}

// Kills the program's stream of `kind` in the server; the adapter must hand
// its buffers back and report the loss once.
void ExpectLossReportedOnceAfterKill(Listener& listener, const char* kind, int heldBuffers) {
  // The kill goes by index, so exactly one stream must match. A failed ASSERT leaves only this
  // helper; the calling test carries on.
  const std::vector<int> streams = test::StreamIndices(kind, "QuillonVR");
  ASSERT_EQ(streams.size(), 1u);
  const int doneBefore = listener.DoneCount();
  ASSERT_TRUE(test::KillStream(kind, streams[0]));
  ASSERT_TRUE(listener.WaitLost(4000)) << "no DeviceLost after killing the " << kind;
  // Gives a repeated DeviceLost time to arrive before the count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(listener.LostCount(), 1);
  EXPECT_GE(listener.DoneBeforeLost(), doneBefore + heldBuffers) << "held buffers come back before DeviceLost";
}

TEST_F(QtSoundTest, KilledCaptureStreamHandsBuffersBackAndReportsLossOnce) {
  QtSoundInput input(SharedAudioThread());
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
  // One delivered and seven handed back; the buffer offered after the loss must add no report.
  EXPECT_EQ(listener.DoneCount(), 8);
}

TEST_F(QtSoundTest, KilledPlaybackStreamHandsBuffersBackAndReportsLossOnce) {
  QtSoundOutput output(SharedAudioThread());
  Listener listener;
  ASSERT_TRUE(output.Open(kHarnessRate, listener));
  const std::vector<int16_t> longBuffer(10 * kHarnessRate, 100);  // held through the kill
  output.Write(0, longBuffer);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectLossReportedOnceAfterKill(listener, "sink-inputs", 1);
  output.Close();
  // The only hand-back came with the loss; Close must not report the buffer a second time.
  EXPECT_EQ(listener.DoneCount(), 1);
}

// Qt's sound engine connects once per process, so the case without a server
// runs in a child process of this test program (see main()).
TEST(QtSoundWithoutServerTest, OpenFailsCleanlyWhenNoServerIsReachable) {
  char self[4096] = {};
  // readlink writes no terminating zero. Reading at most 4095 bytes into a zeroed array leaves one
  // in place.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  test::ChildProcess probe = test::Spawn({self, kNoServerProbe});
  EXPECT_TRUE(test::WaitFor(probe, 15000)) << "a device opened, or the probe crashed or hung";
}

int ProbeOpenWithoutServer(int argc, char** argv) {
  // Set before any audio object exists, so the process's one connection attempt already uses the
  // unreachable address.
  setenv("PULSE_SERVER", "unix:/nonexistent/quillonvr-test/native", 1);
  QCoreApplication app(argc, argv);
  bool anyOpened = false;
  {
    // The inner block destroys the adapters before the thread they were built on, and the thread
    // before app.
    AudioThread thread;
    QtSoundInput input(thread);
    QtSoundOutput output(thread);
    Listener listener;
    const bool in = input.Open(kHarnessRate, listener);
    const bool out = output.Open(kHarnessRate, listener);
    std::fprintf(stderr, "without a server: input opened %d, output opened %d\n", in, out);
    // IsOpen() is asked as well, so an Open that returned false but left its device open also
    // counts as a failure.
    anyOpened = in || out || input.IsOpen() || output.IsOpen();
    input.Close();
    output.Close();
  }
  return anyOpened ? 1 : 0;
}

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  // Tested before the harness is installed, so the child runs the probe alone and no tests. Its
  // return value, 0 when nothing opened, becomes the exit status the parent waits for.
  if (argc == 2 && std::string(argv[1]) == qvr::kNoServerProbe) return qvr::ProbeOpenWithoutServer(argc, argv);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  qvr::test::PulseHarness::Install();
  const int result = RUN_ALL_TESTS();
  // Must follow the last test and precede the end of app, hence the result kept in a variable.
  qvr::gAudioThread.reset();
  return result;
}
