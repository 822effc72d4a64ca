// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/pulse/held_buffers.h"
#include "platform/pulse/pulse_device.h"
#include "platform/sound_device.h"

struct pa_stream;

namespace qvr {

class PulseConnection;

// Records 16-bit signed mono through the PulseAudio client library, from the
// desktop's default source or a chosen one. Each Open() makes a connection
// of its own (see PulseConnection); its loop thread fills the buffers and
// calls the listener. Every method may be called from any thread but the
// loop thread and returns when done.
//
// The server is asked for fragments of one capture buffer (8192 bytes); a
// source that posts more often than that is read at most five times a
// second (the connection's wake gap of 200 ms, well within one buffer). The
// fragments are copied into the queued buffers, oldest first, and each full
// buffer is reported through BufferDone. Audio that arrives while no buffer
// is queued, or while stopped, is dropped. The stream runs from Open() to
// Close(); Start() and Stop() only decide whether its samples go into the
// buffers. Stop() drops what the oldest buffer already holds.
//
// Open() fails (returns false, nothing stays open) when no server answers
// within 3 s, when the server refuses the stream, or when the stream is not
// ready within 3 s. Open() on an open device fails and changes nothing. A
// chosen source that no longer exists is replaced by the default source
// (OpenedDefaultInstead() is then true).
//
// Device loss is what the server says: the stream failed or was ended (killed
// in a mixer, its source removed with nowhere to move it) or the connection
// failed (server stopped or restarted). Silence is never a loss: a source may
// deliver its first audio seconds late, in bursts, or not at all while
// suspended. On a loss every held buffer is handed back through BufferDone,
// then DeviceLost() is called once; the device stays open but idle (buffers
// added are refused without notification) until Close(). A new Open() then
// connects afresh.
class PulseSoundInput final : public PulseDevice<SoundInput> {
 public:
  static constexpr uint32_t kFragmentBytes = 8192;  // one capture buffer
  static constexpr std::chrono::milliseconds kWakeGap{200};

  PulseSoundInput();
  ~PulseSoundInput() override;

  void AddBuffer(int bufferNumber, std::span<int16_t> samples) override;
  void Start() override;
  void Stop() override;
  void Reset() override;

 private:
  static void OnRead(pa_stream* stream, size_t bytes, void* self);

  // Loop lock held for all of these.
  pa_stream* ConnectStream(uint32_t sampleRate, const char* device) override;
  void ForgetProgress() override;
  void Store(const int16_t* samples, size_t count);
  void HandBackAll() override;

  HeldBuffers<int16_t> held_;
  size_t filled_ = 0;  // samples already in the oldest held buffer
  bool recording_ = false;
};

}  // namespace qvr
