// SPDX-License-Identifier: GPL-3.0-or-later
// Keys a pseudo-terminal through the real serial line with the signal guard
// installed, prints "keyed", then ends in the way its argument asks:
//   raise SIG  sends SIG to itself; if it lives on, prints "survived" and
//              leaves without closing the line, so that the log shows only
//              what the signal did
//   wait       waits for the test to send a signal
//   fault      writes to an inaccessible page (a real SIGSEGV)
//   overflow   recurses until the stack runs out
//   abort      calls abort()
// Needs the ioctl shim preloaded, since pseudo-terminals refuse the
// modem-control calls.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/posix_serial_line.h"
#include "platform/posix/ptt_signal_guard.h"

namespace {

bool Say(const char* text) {
  const auto n = static_cast<ssize_t>(std::strlen(text));
  return write(STDOUT_FILENO, text, static_cast<size_t>(n)) == n;
}

// Never reached; it only keeps the compiler from calling the recursion endless.
volatile int gDeepest = 1 << 30;

// Each frame holds a page the compiler cannot drop, and the call is not the
// last thing the frame does, so it cannot become a loop.
__attribute__((noinline)) int Recurse(int depth) {
  if (depth == gDeepest) return 0;
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + page[0];
}

}  // namespace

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
  if (!Say("keyed\n")) return 67;

  const std::string how = argv[1];
  if (how == "raise" && argc > 2) {
    raise(std::atoi(argv[2]));
    _exit(Say("survived\n") ? 0 : 67);
  }
  if (how == "fault") {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 65;
    *static_cast<volatile int*>(page) = 1;
  } else if (how == "overflow") {
    return Recurse(0);
  } else if (how == "abort") {
    abort();
  } else if (how == "wait") {
    for (;;) pause();
  }
  return 68;  // the signal should have ended the program
}
