// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include "platform/wakeup.h"

class QSocketNotifier;

namespace qvr {

// Wakes the window's thread from the sound system's thread through an
// eventfd: one write() per notice, no lock and no allocation. The notices are
// counted by the kernel, so none is lost between a check and a wait.
class EventFdWakeup final : public QObject, public SoundWakeup {
  Q_OBJECT
 public:
  explicit EventFdWakeup(QObject* parent);
  ~EventFdWakeup() override;

  void Wake() noexcept override;
  // False when the system gave no eventfd: then nobody may sleep on it.
  bool Usable() const { return fd_ >= 0; }

 signals:
  // On the window's thread, after one or more Wake() calls.
  void Woken();

 private:
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qvr
