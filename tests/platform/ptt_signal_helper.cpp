// SPDX-License-Identifier: GPL-3.0-or-later
// Keys a pseudo-terminal through the real serial line with the signal guard
// installed, then is ended by a signal: "raise SIG" sends it to itself,
// "wait" waits for the test to send one. Prints "keyed" once keyed.
// Needs the ioctl shim preloaded, since pseudo-terminals refuse the
// modem-control calls.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/posix_serial_line.h"
#include "platform/posix/ptt_signal_guard.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 65;
  const char* slave = ptsname(master);
  if (slave == nullptr) return 65;

  qvr::PosixSerialLine line;
  if (!line.Open(slave)) return 66;
  qvr::InstallPttSignalGuard();
  line.SetKeyLines(true);
  if (write(STDOUT_FILENO, "keyed\n", 6) != 6) return 67;

  if (std::strcmp(argv[1], "raise") == 0 && argc > 2) {
    raise(std::atoi(argv[2]));
  } else {
    for (;;) pause();
  }
  return 68;  // the signal should have ended the program
}
