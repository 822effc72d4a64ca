// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private PulseAudio server for tests that go through real sound.
//
// Usage, in the test program's main() (before anything connects to a sound
// server):
//
//   qvr::test::PulseHarness::Install();   // a GoogleTest global environment
//   return RUN_ALL_TESTS();
//
// Before the first test the environment starts pulse_harness.sh in a fresh
// temp dir and points this process at it (PULSE_SERVER, XDG_RUNTIME_DIR); it
// stops the server after the last test. The server has one default sink
// `qvr_sink` (11025 Hz, mono, s16le: samples pass unchanged) and one default
// source `qvr_mic` that records what the sink plays. Tests derive from
// PulseTest, which skips them (GTEST_SKIP) when the pulseaudio program is not
// installed and fails them when it is installed but did not start.
//
// Helpers for a test: PlayIntoSink() plays samples into the sink (they come
// out of the default source), MonitorRecorder records what the sink plays,
// StreamIndices() and KillStream() find and kill a program's streams.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvr::test {

inline constexpr int kHarnessRate = 11025;
inline constexpr const char* kHarnessSink = "qvr_sink";
inline constexpr const char* kHarnessSource = "qvr_mic";

class PulseHarness final : public ::testing::Environment {
 public:
  // Registers the environment with GoogleTest (which owns it).
  static PulseHarness* Install();
  // The installed environment, or nullptr.
  static PulseHarness* Get();

  void SetUp() override;
  void TearDown() override;

  // Kills the server at once (SIGKILL), as a crash would, and waits until it
  // no longer answers.
  bool KillServer();
  // Starts the server again in the same place with the same devices: what
  // a desktop's restarted sound server looks like to a running program.
  bool StartAgain();

  bool BinaryFound() const { return binaryFound_; }
  bool Running() const { return running_; }
  const std::string& Dir() const { return dir_; }

 private:
  bool binaryFound_ = false;
  bool running_ = false;
  std::string dir_;
};

// Fixture for tests that need the server.
class PulseTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// A started helper process (pacat, parec, ...).
struct ChildProcess {
  pid_t pid = -1;
};

// Runs a program with arguments (searched in PATH) without a shell.
ChildProcess Spawn(const std::vector<std::string>& argv);
// Waits up to timeoutMs for the process to end; kills it when it does not.
// Returns true when it ended by itself with exit status 0.
bool WaitFor(ChildProcess& child, int timeoutMs);
// Ends the process (SIGTERM, then SIGKILL) and reaps it.
void Terminate(ChildProcess& child);

// Plays raw samples (s16le, mono, 11025 Hz) into the sink with pacat. The
// returned process ends when they have been played.
ChildProcess PlayIntoSink(std::span<const int16_t> samples);

// Records what the sink plays (its monitor) with parec.
class MonitorRecorder {
 public:
  MonitorRecorder();
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // Waits until the first samples have arrived, so that whatever plays next
  // is recorded. False on timeout.
  bool WaitStarted(int timeoutMs);
  // Waits until `samples` samples are recorded (or the timeout), stops
  // recording and returns what there is, at most `samples`.
  std::vector<int16_t> Finish(size_t samples, int timeoutMs);

 private:
  size_t RecordedBytes() const;

  std::string path_;
  ChildProcess parec_;
};

// Runs pactl with arguments; true when it succeeded.
bool Pactl(const std::vector<std::string>& args);
// Kills one stream in the server, as a mixer's "kill" does: `kind` is
// "sink-inputs" or "source-outputs" (pacmd, as pactl cannot kill).
bool KillStream(const std::string& kind, int index);
// Indices of the "sink-inputs" or "source-outputs" whose application.name is `app`.
std::vector<int> StreamIndices(const std::string& kind, const std::string& app);

}  // namespace qvr::test
