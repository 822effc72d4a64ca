// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/sound_stream_support.h"

#include <utility>

namespace qvr {

// Gives the Qt streams their sample format and loss test, and turns a run of timer checks without
// progress into one stall call, until Start() re-arms it.
QAudioFormat MonoInt16Format(uint32_t sampleRate) {
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(sampleRate));
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

bool IsDeviceLossError(QAudio::Error error) {
  return error == QAudio::IOError || error == QAudio::FatalError;
}

StallWatch::StallWatch(std::function<bool()> expecting, std::function<void()> onStall)
    : expecting_(std::move(expecting)), onStall_(std::move(onStall)) {
  timer_.setInterval(kCheckMs);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Check(); });
}

void StallWatch::Start() {
  progress_ = false;
  quietChecks_ = 0;
  timer_.start();
}

void StallWatch::Stop() { timer_.stop(); }

void StallWatch::Check() {
  const bool moved = progress_;
  progress_ = false;
  // Movement seen here clears the count, so a stall is reported 2 to 2.25 s after the last samples
  // moved.
  if (moved || !expecting_()) {
    quietChecks_ = 0;
    return;
  }
  if (++quietChecks_ >= kCheckCount) {
    // Stopped first, so a Start() made from within onStall_ stays in force.
    timer_.stop();
    onStall_();
  }
}

}  // namespace qvr
