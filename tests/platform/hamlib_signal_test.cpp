// SPDX-License-Identifier: GPL-3.0-or-later
// An ending signal with a hamlib keying path: the handler cannot call hamlib,
// so the program ends through its normal path, bounded by a watchdog. The
// rig's PTT is read back from hamlib's rig daemon after the program died.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "rigctld_server.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;

struct Ended {
  bool byWatchedSignal;
  int signal;
  double seconds;  // from the signal to the end
};

// Runs the helper until it says "keyed", sends `signal` (and `then` a moment
// later, unless 0), and waits at most `limit` seconds for it to end.
Ended KeyThenSignal(const test::RigctldServer& rig, const char* onWake, int signal, int limit, int then = 0) {
  int out[2];
  if (pipe(out) != 0) return {false, 0, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    const std::string address = rig.Address();
    execl(QVR_HAMLIB_SIGNAL_HELPER, QVR_HAMLIB_SIGNAL_HELPER, address.c_str(), onWake, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char said[6] = {};
  const bool keyed = read(out[0], said, sizeof said) == 6 && std::string(said, 6) == "keyed\n";
  close(out[0]);
  EXPECT_TRUE(keyed);
  EXPECT_EQ(rig.Ptt(), true) << "keyed before the signal";
  const auto sent = Clock::now();
  kill(pid, signal);
  if (then != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, then);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() - sent > std::chrono::seconds(limit)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return {false, 0, static_cast<double>(limit)};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  return {WIFSIGNALED(status) != 0, WIFSIGNALED(status) ? WTERMSIG(status) : -1, seconds};
}

TEST(HamlibSignalExit, EachEndingSignalReleasesTheRigThroughTheNormalPath) {
  test::RigctldServer rig;
  ASSERT_TRUE(rig.Ready());
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1}) {
    const Ended ended = KeyThenSignal(rig, "release", signal, 10);
    EXPECT_TRUE(ended.byWatchedSignal) << strsignal(signal);
    EXPECT_EQ(ended.signal, signal) << "ends as the signal would have";
    EXPECT_LT(ended.seconds, 2.0) << "well before the watchdog";
    EXPECT_EQ(rig.Ptt(), false) << strsignal(signal);
  }
}

TEST(HamlibSignalExit, WatchdogEndsAProgramWhoseNormalPathHangs) {
  test::RigctldServer rig;
  ASSERT_TRUE(rig.Ready());
  // The second signal waits for the watchdog too.
  const Ended ended = KeyThenSignal(rig, "hang", SIGTERM, 10, SIGINT);
  EXPECT_TRUE(ended.byWatchedSignal);
  EXPECT_EQ(ended.signal, SIGTERM);
  // The helper's watchdog is 2 s; alarm() counts whole seconds.
  EXPECT_GE(ended.seconds, 1.0);
  EXPECT_LT(ended.seconds, 4.0);
  // What is left when the normal path cannot run: the rig's own timeout.
  EXPECT_EQ(rig.Ptt(), true);
}

}  // namespace
}  // namespace qvr
