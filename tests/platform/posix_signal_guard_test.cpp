// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/temp_folder.h"

extern char** environ;

#ifndef __has_feature
#define __has_feature(x) 0
#endif

namespace {

namespace fs = std::filesystem;

// AddressSanitizer keeps SIGSEGV, SIGBUS and SIGFPE for its own reports
// (handle_segv and friends) and turns core dumps off; in its build those
// cases show nothing about the guard and are left out.
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
constexpr bool kSanitizerOwnsCrashes = true;
#else
constexpr bool kSanitizerOwnsCrashes = false;
#endif

// The helper's line log: opened released, keyed, and (when the guard acts)
// released again as the program ends.
const std::string kKeyedOnly = "BIC 6\nBIS 6\n";
const std::string kReleased = kKeyedOnly + "BIC 6\n";

struct HelperRun {
  std::vector<std::string> args;  // after the helper's name
  int sendSignal = 0;             // sent by the test once the helper has keyed
  std::vector<int> ignored;       // set to SIG_IGN before the helper starts
  bool allowCore = false;         // core dumps allowed, into a scratch folder
};

struct Ending {
  int status = 0;
  std::string output;
  std::string lineLog;
};

// Runs the keying helper with the ioctl shim preloaded, from every signal's
// default action and nothing blocked, as a program started from a shell.
Ending RunKeyedHelper(const HelperRun& run) {
  const qvr::test::TempFolder folder("qvr-guard");
  const fs::path log = folder / "lines.log";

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
  std::vector<std::string> words = {QVR_SIGNAL_HELPER};
  words.insert(words.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const rlimit core{run.allowCore ? RLIM_INFINITY : 0, RLIM_INFINITY};

  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // Ignored signals and the signal mask survive exec; so would whatever
    // the test runner set.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int s = 1; s <= SIGRTMAX; ++s) ::sigaction(s, &fallback, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int s : run.ignored) ::sigaction(s, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setrlimit(RLIMIT_CORE, &core);
    if (::chdir(folder.Path().c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Ending ending;
  char buffer[64];
  bool sent = false;
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    ending.output.append(buffer, static_cast<std::size_t>(n));
    if (run.sendSignal != 0 && !sent && ending.output.find("keyed\n") != std::string::npos) {
      ::kill(pid, run.sendSignal);
      sent = true;
    }
  }
  ::waitpid(pid, &ending.status, 0);
  ::close(out[0]);

  std::ifstream in(log);
  ending.lineLog.assign(std::istreambuf_iterator<char>(in), {});
  return ending;
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

bool SanitizerOwns(int signal) {
  return kSanitizerOwnsCrashes && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE);
}

// Every signal whose default action ends the process (terminate or dump
// core), as signal(7) lists them for Linux; SIGKILL cannot be caught.
std::vector<int> SignalsThatEndTheProgram() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                              SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

TEST(PttSignalGuard, EverySignalThatEndsTheProgramReleasesTheTransmitter) {
  for (const bool raiseItself : {true, false}) {
    for (const int signal : SignalsThatEndTheProgram()) {
      SCOPED_TRACE(std::string(raiseItself ? "raised, " : "sent, ") + ::strsignal(signal) + " (" +
                   std::to_string(signal) + ")");
      if (SanitizerOwns(signal)) continue;
      HelperRun run;
      if (raiseItself) {
        run.args = {"raise", std::to_string(signal)};
      } else {
        run.args = {"wait"};
        run.sendSignal = signal;
      }
      const Ending ending = RunKeyedHelper(run);
      EXPECT_EQ(ending.output, "keyed\n");
      EXPECT_EQ(ending.lineLog, kReleased);
      ASSERT_TRUE(WIFSIGNALED(ending.status)) << Describe(ending.status);
      EXPECT_EQ(WTERMSIG(ending.status), signal);
    }
  }
}

// A real crash still ends in the crash: the same signal, and a core dump
// where the system writes one into the working folder.
TEST(PttSignalGuard, CrashesReleaseTheTransmitterAndStillDumpCore) {
  std::string corePattern;
  std::getline(std::ifstream("/proc/sys/kernel/core_pattern"), corePattern);
  const bool coreVisible =
      !kSanitizerOwnsCrashes && !corePattern.empty() && corePattern.find_first_of("|/") == std::string::npos;
  if (kSanitizerOwnsCrashes) {
    std::cout << "core dumps not checked: the sanitizer turns them off\n";
  } else if (!coreVisible) {
    std::cout << "core dumps not checked: core_pattern '" << corePattern << "' writes them elsewhere\n";
  }

  struct Case {
    const char* how;
    int signal;
  };
  // A stack overflow can only be reported from the alternate signal stack.
  const Case cases[] = {{"fault", SIGSEGV}, {"overflow", SIGSEGV}, {"abort", SIGABRT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (SanitizerOwns(c.signal)) continue;
    const Ending ending = RunKeyedHelper(HelperRun{{c.how}, 0, {}, true});
    EXPECT_EQ(ending.output, "keyed\n");
    EXPECT_EQ(ending.lineLog, kReleased);
    ASSERT_TRUE(WIFSIGNALED(ending.status)) << Describe(ending.status);
    EXPECT_EQ(WTERMSIG(ending.status), c.signal);
    if (coreVisible) {
      EXPECT_TRUE(WCOREDUMP(ending.status));
    }
  }
}

// A signal ignored by whoever started the program (nohup, a parent that
// ignores SIGPIPE) stays ignored: it ends nothing, so nothing is released.
// Signals that do not end the program are not touched either.
TEST(PttSignalGuard, IgnoredAndHarmlessSignalsLeaveTheTransmitterKeyed) {
  struct Case {
    int signal;
    bool ignoredAtStart;
  };
  const Case cases[] = {{SIGPIPE, true},  {SIGHUP, true},  {SIGUSR1, true},   {SIGRTMIN + 1, true},
                        {SIGCHLD, false}, {SIGURG, false}, {SIGWINCH, false}, {SIGCONT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::strsignal(c.signal));
    HelperRun run{{"raise", std::to_string(c.signal)}, 0, {}, false};
    if (c.ignoredAtStart) run.ignored = {c.signal};
    const Ending ending = RunKeyedHelper(run);
    EXPECT_EQ(ending.output, "keyed\nsurvived\n");
    EXPECT_EQ(ending.lineLog, kKeyedOnly);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << Describe(ending.status);
  }
}

}  // namespace
