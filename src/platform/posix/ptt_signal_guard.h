// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qvr {

// Releases the transmitter when the program is stopped by SIGINT, SIGTERM or
// SIGHUP: the handler drops DTR and RTS on the guarded port and lets the
// signal end the program as it would have without the guard. A signal the
// program ignores or handles itself is left alone. Call once at start-up;
// harmless to call again.
void InstallPttSignalGuard();

// The keying port the handler drops the lines on; -1 for none. The serial
// line sets it when it opens and clears it when it closes.
void GuardPttFd(int fd);
// Clears the guarded port, but only if it is still `fd`.
void UnguardPttFd(int fd);

}  // namespace qvr
