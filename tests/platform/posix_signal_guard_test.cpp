// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Ending {
  int status = 0;
  std::string output;
  std::string lineLog;
};

// Runs the keying helper with the ioctl shim preloaded and ends it by `signal`,
// sent by itself or by us once it has keyed.
Ending RunKeyedHelper(bool raiseItself, int signal) {
  std::string pattern = (fs::temp_directory_path() / "qvr-guard-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path log = fs::path(pattern) / "lines.log";

  std::vector<std::string> env = {std::string("LD_PRELOAD=") + QVR_IOCTL_SHIM, "QVR_IOCTL_LOG=" + log.string(),
                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("QVR_IOCTL_LOG=", 0) != 0 &&
        entry.rfind("ASAN_OPTIONS=", 0) != 0) {
      env.push_back(entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string helper = QVR_SIGNAL_HELPER;
  const std::string signalText = std::to_string(signal);
  std::vector<char*> argv = {const_cast<char*>(helper.c_str()), const_cast<char*>(raiseItself ? "raise" : "wait"),
                             const_cast<char*>(signalText.c_str()), nullptr};

  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // Ignored signals survive exec; the helper must start from the defaults.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    ::execve(helper.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Ending ending;
  char buffer[64];
  while (ending.output.find("keyed\n") == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    ending.output.append(buffer, static_cast<std::size_t>(n));
  }
  if (!raiseItself && ending.output == "keyed\n") ::kill(pid, signal);
  ::waitpid(pid, &ending.status, 0);
  ::close(out[0]);

  std::ifstream in(log);
  ending.lineLog.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove_all(pattern);
  return ending;
}

TEST(PttSignalGuard, EverySignalThatEndsTheProgramReleasesTheTransmitter) {
  for (const bool raiseItself : {true, false}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(raiseItself ? "raised, " : "sent, ") + ::strsignal(signal));
      const Ending ending = RunKeyedHelper(raiseItself, signal);
      EXPECT_EQ(ending.output, "keyed\n");
      // Opened released, keyed, and released by the handler as it went.
      EXPECT_EQ(ending.lineLog, "BIC 6\nBIS 6\nBIC 6\n");
      ASSERT_TRUE(WIFSIGNALED(ending.status)) << "status " << ending.status;
      EXPECT_EQ(WTERMSIG(ending.status), signal);
    }
  }
}

}  // namespace
