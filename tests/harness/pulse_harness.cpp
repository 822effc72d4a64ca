// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulse_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef QVR_PULSE_HARNESS_SCRIPT
#error "QVR_PULSE_HARNESS_SCRIPT must name pulse_harness.sh"
#endif

extern char** environ;

namespace qvr::test {
namespace {

PulseHarness* gHarness = nullptr;

bool InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string MakeTempDir(const char* stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool RunScript(const std::string& verb, const std::string& dir) {
  ChildProcess script = Spawn({"/bin/sh", QVR_PULSE_HARNESS_SCRIPT, verb, dir});
  return WaitFor(script, 15000);
}

std::string TempFile(const char* stem) {
  const std::string dir = PulseHarness::Get() != nullptr ? PulseHarness::Get()->Dir() : "/tmp";
  std::string pattern = dir + "/" + stem + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

}  // namespace

PulseHarness* PulseHarness::Install() {
  gHarness = new PulseHarness;
  ::testing::AddGlobalTestEnvironment(gHarness);
  return gHarness;
}

PulseHarness* PulseHarness::Get() { return gHarness; }

void PulseHarness::SetUp() {
  binaryFound_ = InPath("pulseaudio");
  if (!binaryFound_) return;
  // The script is named "qvr-pulse.*" so that its stop also removes the dir.
  dir_ = MakeTempDir("qvr-pulse");
  ASSERT_FALSE(dir_.empty()) << "cannot create a temp dir for the sound server";
  const bool started = RunScript("start", dir_);
  ASSERT_TRUE(started) << "pulse_harness.sh start failed; log: " << dir_ << "/pulse.log";
  setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
  running_ = true;
}

void PulseHarness::TearDown() {
  if (!dir_.empty()) RunScript("stop", dir_);
  running_ = false;
}

bool PulseHarness::KillServer() {
  std::string pid;
  std::ifstream(dir_ + "/pulse.pid") >> pid;
  if (pid.empty() || ::kill(std::stoi(pid), SIGKILL) != 0) return false;
  for (int i = 0; i < 200; ++i) {
    if (!Pactl({"info"})) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool PulseHarness::StartAgain() { return RunScript("start", dir_); }

void PulseTest::SetUp() {
  PulseHarness* harness = PulseHarness::Get();
  ASSERT_NE(harness, nullptr) << "PulseHarness::Install() was not called in main()";
  if (!harness->BinaryFound()) GTEST_SKIP() << "pulseaudio is not installed: real-sound tests skipped";
  ASSERT_TRUE(harness->Running()) << "the test sound server did not start";
}

ChildProcess Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ChildProcess child;
  if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

bool WaitFor(ChildProcess& child, int timeoutMs) {
  if (child.pid <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.pid = -1;
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Terminate(child);
  return false;
}

void Terminate(ChildProcess& child) {
  if (child.pid <= 0) return;
  kill(child.pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
      child.pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  child.pid = -1;
}

ChildProcess PlayIntoSink(std::span<const int16_t> samples) {
  const std::string path = TempFile("play");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size_bytes()));
  }
  return Spawn({"pacat", "--playback", "--raw", "--format=s16le", "--rate=11025", "--channels=1",
                std::string("--device=") + kHarnessSink, "--latency-msec=50", path});
}

MonitorRecorder::MonitorRecorder() : path_(TempFile("record")) {
  parec_ = Spawn({"parec", "--raw", "--format=s16le", "--rate=11025", "--channels=1",
                  std::string("--device=") + kHarnessSink + ".monitor", "--latency-msec=20", path_});
}

MonitorRecorder::~MonitorRecorder() {
  Terminate(parec_);
  unlink(path_.c_str());
}

size_t MonitorRecorder::RecordedBytes() const {
  struct stat st {};
  return stat(path_.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

bool MonitorRecorder::WaitStarted(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (RecordedBytes() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<int16_t> MonitorRecorder::Finish(size_t samples, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (RecordedBytes() < samples * 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Terminate(parec_);
  const std::string bytes = ReadAll(path_);
  std::vector<int16_t> recorded(std::min(samples, bytes.size() / 2));
  std::copy_n(bytes.data(), recorded.size() * 2, reinterpret_cast<char*>(recorded.data()));
  return recorded;
}

bool Pactl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess p = Spawn(argv);
  return WaitFor(p, 5000);
}

bool KillStream(const std::string& kind, int index) {
  const std::string verb = kind == "sink-inputs" ? "kill-sink-input" : "kill-source-output";
  ChildProcess p = Spawn({"pacmd", verb, std::to_string(index)});
  return WaitFor(p, 5000);
}

std::vector<int> StreamIndices(const std::string& kind, const std::string& app) {
  // "Sink Input #3" / "Source Output #7" heads each block of `pactl list`.
  std::vector<int> found;
  FILE* pipe = popen(("pactl list " + kind + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return found;
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  pclose(pipe);
  std::istringstream lines(text);
  std::string line;
  int current = -1;
  const std::string wanted = "application.name = \"" + app + "\"";
  while (std::getline(lines, line)) {
    const size_t hash = line.find('#');
    if (!line.empty() && line[0] != '\t' && line[0] != ' ' && hash != std::string::npos) {
      current = std::atoi(line.c_str() + hash + 1);
    } else if (current >= 0 && line.find(wanted) != std::string::npos) {
      found.push_back(current);
      current = -1;
    }
  }
  return found;
}

}  // namespace qvr::test
