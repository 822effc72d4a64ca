// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/audio_thread.h"

#include <cstdlib>
#include <string>

namespace qvr {

// Runs an event loop on its own thread, with an anchor object moved there to receive the calls
// from Run().
AudioThread::AudioThread() : anchor_(new QObject) {
  NameSoundClient("QuillonVR");
  setObjectName(QStringLiteral("QuillonVR audio"));
  anchor_->moveToThread(this);
  start();
}

AudioThread::~AudioThread() {
  // The anchor is deleted only after wait(), when its thread has finished.
  quit();
  wait();
  delete anchor_;
}

void NameSoundClient(const char* name) {
  if (std::getenv("PULSE_PROP_OVERRIDE") != nullptr) return;
  const std::string props = std::string("application.name='") + name + "'";
  setenv("PULSE_PROP_OVERRIDE", props.c_str(), 0);
}

}  // namespace qvr
