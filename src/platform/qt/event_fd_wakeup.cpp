// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/event_fd_wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cstdint>

namespace qvr {

EventFdWakeup::EventFdWakeup(QObject* parent) : QObject(parent), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    uint64_t count = 0;
    // Resets the counter; a short read cannot happen on an eventfd.
    if (read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) emit Woken();
  });
}

EventFdWakeup::~EventFdWakeup() {
  delete notifier_;
  if (fd_ >= 0) close(fd_);
}

void EventFdWakeup::Wake() noexcept {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // Only fails when the counter is about to overflow: the reader is then
  // already due to wake.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

}  // namespace qvr
