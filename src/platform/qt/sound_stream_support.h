// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace qvr {

// 16-bit signed mono at `sampleRate`: the only format the program records and plays.
QAudioFormat MonoInt16Format(uint32_t sampleRate);

// True for the errors after which a Qt stream no longer moves samples.
bool IsDeviceLossError(QAudio::Error error);

// Qt 6.4 does not report a stream that the sound server killed (a mixer's
// "kill", a removed device): it logs a warning and then simply moves no more
// samples. StallWatch notices that: it checks every kCheckMs whether the
// stream moved samples since the last check, and calls `onStall` once after
// kCheckCount checks in a row without any, counting only checks at which
// `expecting()` says samples should be moving. Lives on the audio thread.
class StallWatch {
 public:
  static constexpr int kCheckMs = 250;
  static constexpr int kCheckCount = 8;  // 2 s: a running stream moves samples every 20-50 ms

  StallWatch(std::function<bool()> expecting, std::function<void()> onStall);

  void Start();
  void Stop();
  // The stream moved samples.
  void Progress() { progress_ = true; }

 private:
  void Check();

  QTimer timer_;
  std::function<bool()> expecting_;
  std::function<void()> onStall_;
  bool progress_ = false;
  int quietChecks_ = 0;
};

}  // namespace qvr
