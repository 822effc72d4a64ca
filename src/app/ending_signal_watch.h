// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace qvr {

// The window thread's end of the signal guard's deferral: a pipe whose write
// end the handler writes one byte to, watched here. Turned on only while the
// transmitter is keyed by a path the handler cannot release itself.
class EndingSignalWatch final : public QObject {
  Q_OBJECT
 public:
  // Long enough for a CAT release with the rig's timeout and retries; short
  // enough that a stuck program does not hold a session open.
  static constexpr unsigned kWatchdogSeconds = 5;

  explicit EndingSignalWatch(QObject* parent);
  ~EndingSignalWatch() override;

  // Hands ending signals to this watch (true) or lets the handler end the
  // program itself (false).
  void Defer(bool on);

 signals:
  // On the window thread: a signal asked the program to end.
  void EndRequested();

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qvr
