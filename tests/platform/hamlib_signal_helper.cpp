// SPDX-License-Identifier: GPL-3.0-or-later
// Keys the rig behind hamlib's rig daemon (argument 1, host:port) through the
// real hamlib path with the signal guard installed and ending signals
// deferred to a wake-up pipe, prints "keyed", then waits. Argument 2 says
// what its "window thread" does when the pipe wakes it:
//   release  releases and closes the rig, then ends as the signal would have
//   hang     nothing, as if a rig call never returned: the watchdog must end
//            the program
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/hamlib/hamlib_ptt_line.h"
#include "platform/posix/ptt_signal_guard.h"

namespace {

constexpr unsigned kWatchdogSeconds = 2;

bool Say(const char* text) {
  const auto n = static_cast<ssize_t>(std::strlen(text));
  return write(STDOUT_FILENO, text, static_cast<size_t>(n)) == n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  qvr::PttSettings settings;
  settings.method = qvr::PttMethod::HamlibCat;
  settings.rigModel = 2;  // hamlib's network rig
  settings.rigPort = argv[1];
  const std::string onWake = argv[2];

  int wake[2];
  if (pipe(wake) != 0) return 65;
  qvr::HamlibPttLine line(settings);
  if (!line.Open() || !line.Key()) return 66;
  qvr::InstallPttSignalGuard();
  qvr::DeferEndingSignals(wake[1], kWatchdogSeconds);
  if (!Say("keyed\n")) return 67;

  pollfd watched{wake[0], POLLIN, 0};
  while (poll(&watched, 1, -1) < 0) {
  }
  if (onWake == "hang") {
    for (;;) pause();
  }
  line.Close();
  qvr::EndAsDeferredSignal();
  return 68;  // no signal was waiting
}
