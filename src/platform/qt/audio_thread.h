// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace qvr {

// The thread that owns every Qt sound object. The device notifications arrive
// here, so a busy or modal window thread never starves the sound card.
//
// Create one AudioThread when the program starts, before anything touches Qt
// Multimedia, and keep it until every sound adapter is gone: Qt's sound engine
// is created on the thread that first uses it and lives as long as the
// process. The constructor also names the program to the sound server
// ("QuillonVR" in the desktop mixer); see NameSoundClient().
class AudioThread final : public QThread {
 public:
  AudioThread();
  ~AudioThread() override;

  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Runs `fn` on the audio thread and returns when it has finished. Called on
  // the audio thread itself, it runs at once (a blocking hand-over to our own
  // thread would wait for ever).
  template <typename Fn>
  void Run(Fn&& fn) {
    if (QThread::currentThread() == this || !isRunning()) {
      fn();
      return;
    }
    QMetaObject::invokeMethod(anchor_, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
  }

 private:
  QObject* anchor_;  // lives on the audio thread; receives the handed-over calls
};

// Qt 6.4's PulseAudio backend ignores QCoreApplication::applicationName(): it
// names its connection "QtPulseAudio:<pid>" and each stream
// "QtmPulseStream-<pid>-<address>". The sound server takes the program's name
// from PULSE_PROP_OVERRIDE instead, which this sets (unless the user already
// did) so the mixer lists the streams under `name`. It must run before Qt's
// sound engine first connects; AudioThread's constructor calls it.
void NameSoundClient(const char* name);

}  // namespace qvr
