// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/ptt_signal_guard.h"

#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace qvr {

namespace {

// The one piece of program-wide state outside the window: a signal handler
// can reach nothing but globals, and only lock-free atomics are safe to read
// there.
std::atomic<int> gGuardedFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void DropPttLinesAndReraise(int signal) {
  const int savedErrno = errno;
  const int fd = gGuardedFd.load();
  if (fd >= 0) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
  }
  errno = savedErrno;
  // SA_RESETHAND has put the default action back: the program ends exactly
  // as the signal asked, exit status included.
  ::raise(signal);
}

}  // namespace

void InstallPttSignalGuard() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction guard {};
    guard.sa_handler = DropPttLinesAndReraise;
    sigemptyset(&guard.sa_mask);
    guard.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &guard, nullptr);
  }
}

void GuardPttFd(int fd) { gGuardedFd.store(fd); }

void UnguardPttFd(int fd) {
  int expected = fd;
  gGuardedFd.compare_exchange_strong(expected, -1);
}

}  // namespace qvr
