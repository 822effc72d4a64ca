// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound_device.h"

namespace qvr {

class AudioThread;
class CaptureStream;

// Records from the system's default input through Qt Multimedia (QAudioSource)
// as 16-bit signed mono. All Qt work runs on the AudioThread; every method may
// be called from any other thread and waits until the audio thread has done
// it. The listener is called on the audio thread.
//
// Qt hands over audio in chunks of any size; they are regrouped into the
// queued buffers, oldest first, and each full buffer is reported through
// BufferDone. Audio that arrives while no buffer is queued, or while stopped,
// is dropped.
//
// The stream runs from Open() to Close(); Start() and Stop() only decide
// whether its samples go into the buffers, so recording resumes at once and a
// stop and restart never opens the device again. Stop() drops the samples
// already in the oldest buffer: after Start() it fills from its beginning.
//
// Open() fails (returns false, nothing stays open) when Qt knows no default
// input device (for Qt 6.4 on PulseAudio also: no sound server was reachable
// when Qt's sound engine first connected; a server started later is not
// found), when the device refuses the format, or when the stream is not
// running right after it was started. Open() on an open device fails and
// changes nothing.
//
// Device loss: when Qt reports an I/O or fatal error while open (the sound
// server went away), or the stream moves no samples for about 2 s (how a
// stream killed by the server shows in Qt 6.4), every held buffer is handed
// back through BufferDone and then DeviceLost() is called, once. The device
// then stays open but idle (buffers added are refused) until Close().
class QtSoundInput final : public SoundInput {
 public:
  explicit QtSoundInput(AudioThread& thread);
  ~QtSoundInput() override;

  QtSoundInput(const QtSoundInput&) = delete;
  QtSoundInput& operator=(const QtSoundInput&) = delete;

  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override;
  void AddBuffer(int bufferNumber, std::span<int16_t> samples) override;
  void Start() override;
  void Stop() override;
  void Reset() override;
  void Close() override;
  bool IsOpen() const override;

 private:
  AudioThread& thread_;
  std::unique_ptr<CaptureStream> stream_;  // touched only on the audio thread
  std::atomic<bool> open_{false};
};

}  // namespace qvr
