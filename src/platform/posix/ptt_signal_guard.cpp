// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/ptt_signal_guard.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace qvr {

namespace {

// The one piece of program-wide state outside the window: a signal handler
// can reach nothing but globals, and only lock-free atomics are safe to read
// there.
std::atomic<int> gGuardedFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// The deferral of ending signals to the window thread (DeferEndingSignals).
std::atomic<int> gDeferWakeFd{-1};
std::atomic<unsigned> gWatchdogSeconds{0};
std::atomic<int> gDeferredSignal{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

// The standard signals whose default action ends the process (signal(7));
// the real-time ones are added at run time, since SIGRTMIN is not a constant.
// SIGKILL and SIGSTOP cannot be caught.
constexpr int kEndingSignals[] = {
    // Terminate.
    SIGHUP,
    SIGINT,
    SIGPIPE,
    SIGALRM,
    SIGTERM,
    SIGUSR1,
    SIGUSR2,
    SIGPOLL,
    SIGPROF,
    SIGVTALRM,
    SIGSTKFLT,
    SIGPWR,
    // Dump core.
    SIGQUIT,
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGSEGV,
    SIGXCPU,
    SIGXFSZ,
    SIGSYS,
};

// Room for the handler on an overflowed stack: the handler itself needs
// little, but the kernel's signal frame grows with the CPU's vector state,
// and a first call through the dynamic linker needs some too. A static block,
// so that it is never freed while installed.
constexpr std::size_t kAltStackBytes = 64 * 1024;
alignas(64) char gAltStack[kAltStackBytes];

// Raised by a fault in the program itself: the faulting instruction would
// run again, so these cannot wait for the window thread.
bool IsCrash(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL || signal == SIGABRT ||
         signal == SIGTRAP || signal == SIGSYS;
}

extern "C" void DropPttLinesAndReraise(int signal);

void CatchAgain(int signal) {
  struct sigaction guard {};
  guard.sa_handler = DropPttLinesAndReraise;
  sigfillset(&guard.sa_mask);
  guard.sa_flags = SA_RESETHAND | SA_ONSTACK;
  ::sigaction(signal, &guard, nullptr);
}

void EndWithDefaultAction(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(signal, &standard, nullptr);
  ::raise(signal);
}

// Whether the signal was handed to the window thread instead of ending the
// program here. Only async-signal-safe calls: write, alarm, sigaction, raise.
bool DeferToWindowThread(int signal) {
  const int wake = gDeferWakeFd.load();
  if (wake < 0 || IsCrash(signal)) return false;
  int none = 0;
  if (gDeferredSignal.compare_exchange_strong(none, signal)) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake, &byte, 1);
    ::alarm(gWatchdogSeconds.load());
    // SA_RESETHAND took the handler off; a repeat must wait like the rest.
    CatchAgain(signal);
    return true;
  }
  const int first = gDeferredSignal.load();
  if (signal == SIGALRM && first != SIGALRM) {
    // The watchdog: the normal path did not finish in time. The raised
    // signal stays blocked until this handler returns.
    EndWithDefaultAction(first);
    return true;
  }
  if (signal == first && signal == SIGALRM) return false;
  // Already ending: the watchdog bounds the wait.
  CatchAgain(signal);
  return true;
}

extern "C" void DropPttLinesAndReraise(int signal) {
  const int savedErrno = errno;
  const int fd = gGuardedFd.load();
  if (fd >= 0) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
  }
  const bool deferred = DeferToWindowThread(signal);
  errno = savedErrno;
  if (deferred) return;
  // SA_RESETHAND has put the default action back. The signal stays blocked
  // until the handler returns, then the default action ends the program with
  // the interrupted context: a crash dumps core where it faulted.
  ::raise(signal);
}

// An overflowed stack has no room for a signal frame; without a stack of its
// own the handler could not run and the kernel would kill the program
// without it. One already set (a sanitizer's) is kept.
void UseAlternateSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  const long needed = ::sysconf(_SC_SIGSTKSZ);
  if (needed > 0 && static_cast<unsigned long>(needed) > kAltStackBytes) return;
  stack_t ours{};
  ours.ss_sp = gAltStack;
  ours.ss_size = kAltStackBytes;
  ::sigaltstack(&ours, nullptr);
}

void GuardSignal(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction guard {};
  guard.sa_handler = DropPttLinesAndReraise;
  // Nothing interrupts the handler; a second signal waits and finds the
  // program ending anyway.
  sigfillset(&guard.sa_mask);
  guard.sa_flags = SA_RESETHAND | SA_ONSTACK;
  ::sigaction(signal, &guard, nullptr);
}

}  // namespace

void InstallPttSignalGuard() {
  UseAlternateSignalStack();
  for (int signal : kEndingSignals) GuardSignal(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) GuardSignal(signal);
}

void GuardPttFd(int fd) { gGuardedFd.store(fd); }

void DeferEndingSignals(int wakeFd, unsigned watchdogSeconds) {
  // At least one second: alarm(0) would arm nothing.
  gWatchdogSeconds.store(watchdogSeconds > 0 ? watchdogSeconds : 1);
  gDeferWakeFd.store(wakeFd);
}

int DeferredEndingSignal() { return gDeferredSignal.load(); }

void EndAsDeferredSignal() {
  const int signal = gDeferredSignal.load();
  if (signal == 0) return;
  ::alarm(0);
  sigset_t just{};
  sigemptyset(&just);
  sigaddset(&just, signal);
  EndWithDefaultAction(signal);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

void UnguardPttFd(int fd) {
  int expected = fd;
  gGuardedFd.compare_exchange_strong(expected, -1);
}

}  // namespace qvr
