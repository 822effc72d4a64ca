// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound_device.h"

namespace qvr {

class AudioThread;
class PlaybackStream;

// Plays to the system's default output through Qt Multimedia (QAudioSink) as
// 16-bit signed mono. All Qt work runs on the AudioThread; every method may be
// called from any other thread and waits until the audio thread has done it.
// The listener is called on the audio thread.
//
// Qt pulls the samples of the written buffers, in the order written, from a
// device of our own. A buffer counts as done (BufferDone) when its last sample
// has gone to the sound server, which keeps about one buffer's worth
// (8192 bytes) queued ahead of the speaker; the server starts a stream once
// that much has arrived. Reset() drops what the server still holds and hands
// every written buffer back at once, in the order written; the stream then
// plays later writes as before.
//
// Open() fails as QtSoundInput's does (no default output, format refused,
// stream not running right after start). Device loss is reported as for
// QtSoundInput: the held buffers are handed back, then DeviceLost() once;
// here the 2 s watch counts only while buffers wait to be played. After a
// loss, writes are refused (no notification) until Close().
class QtSoundOutput final : public SoundOutput {
 public:
  explicit QtSoundOutput(AudioThread& thread);
  ~QtSoundOutput() override;

  QtSoundOutput(const QtSoundOutput&) = delete;
  QtSoundOutput& operator=(const QtSoundOutput&) = delete;

  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override;
  void Write(int bufferNumber, std::span<const int16_t> samples) override;
  void Reset() override;
  void Close() override;
  bool IsOpen() const override;

 private:
  AudioThread& thread_;
  std::unique_ptr<PlaybackStream> stream_;  // touched only on the audio thread
  std::atomic<bool> open_{false};
};

}  // namespace qvr
