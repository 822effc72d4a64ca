// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ending_signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "platform/posix/ptt_signal_guard.h"

namespace qvr {

// Carries an ending signal from the handler to the Qt event loop through a pipe, where it becomes
// EndRequested. If the pipe cannot be made, both descriptors stay -1.
EndingSignalWatch::EndingSignalWatch(QObject* parent) : QObject(parent) {
  int ends[2];
  // Non-blocking: the handler must never wait on a full pipe.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = ends[0];
  writeFd_ = ends[1];
  notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Emptying the pipe turns several waiting bytes into one EndRequested; leftovers would
    // activate the notifier again.
    while (::read(readFd_, bytes, sizeof bytes) > 0) {
    }
    emit EndRequested();
  });
}

EndingSignalWatch::~EndingSignalWatch() {
  if (writeFd_ < 0) return;
  // Deferral ends before the descriptors it uses are closed.
  DeferEndingSignals(-1, kWatchdogSeconds);
  ::close(readFd_);
  ::close(writeFd_);
}

void EndingSignalWatch::Defer(bool on) { DeferEndingSignals(on ? writeFd_ : -1, kWatchdogSeconds); }

}  // namespace qvr
