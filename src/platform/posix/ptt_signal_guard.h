// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qvr {

// Releases the transmitter whenever a signal ends the program: every signal
// whose default action terminates or dumps core (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, the timers and user signals, the crash signals SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, and SIGRTMIN..SIGRTMAX).
// The handler drops DTR and RTS on the guarded port with one ioctl, puts the
// default action back and raises the signal again, so the program ends
// exactly as it would have without the guard: same signal, same exit status,
// a crash still dumps core. It runs on an alternate signal stack, so that a
// stack overflow on the calling thread is caught too.
//
// A signal that is not at its default action when the guard is installed is
// left alone. Ignored (nohup's SIGHUP, SIGPIPE ignored by a parent) it stays
// ignored: it does not end the program, so there is nothing to release, and
// a program must not undo what the one that started it chose. Handled (a
// library's or a sanitizer's own handler) it stays with that handler.
//
// Call once at start-up on the window thread; harmless to call again.
void InstallPttSignalGuard();

// The keying port the handler drops the lines on; -1 for none. The serial
// line sets it when it opens and clears it when it closes.
void GuardPttFd(int fd);
// Clears the guarded port, but only if it is still `fd`.
void UnguardPttFd(int fd);

// For keying paths a signal handler cannot release (hamlib's calls are not
// async-signal-safe). While `wakeFd` is set, the first ending signal that is
// not a crash does not end the program in the handler: the handler still
// drops the guarded port's lines, writes one byte to `wakeFd` so that the
// window thread ends the program its normal way, and arms a watchdog
// (alarm) of `watchdogSeconds`. Ending signals that follow are absorbed; when
// the watchdog fires, the program ends as the first signal would have. The
// crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// cannot wait and still end the program at once. -1 turns this off.
void DeferEndingSignals(int wakeFd, unsigned watchdogSeconds);
// The signal waiting for the normal path to end the program, or 0.
int DeferredEndingSignal();
// The normal path has released the transmitter: ends the program as the
// deferred signal would have (same signal, same exit status). Returns when
// no signal is waiting.
void EndAsDeferredSignal();

}  // namespace qvr
