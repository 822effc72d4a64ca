// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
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

// Plays 16-bit signed mono through the PulseAudio client library, to the
// desktop's default sink or a chosen one. Each Open() makes a connection of
// its own; its loop thread feeds the server and calls the listener. Every
// method may be called from any thread but the loop thread.
//
// The server keeps two output buffers (16384 bytes) queued ahead of the
// speaker and asks for more half a buffer (4096 bytes) at a time; the stream
// starts once both primed buffers have arrived. Written buffers are copied to the
// server in the order written, and a buffer counts as done (BufferDone) when
// its last sample has gone to the server. Reset() drops what the server still
// holds and hands every written buffer back at once, in the order written;
// the stream then plays later writes as before.
//
// Open() fails as PulseSoundInput's does (no server within 3 s, stream
// refused or not ready within 3 s); a chosen sink that no longer exists is
// replaced by the default sink. Device loss is what the server says (stream
// failed or ended, connection failed), never silence: the held buffers are
// handed back, then DeviceLost() once. After a loss, writes are refused (no
// notification) until Close(); the next Open() connects afresh.
class PulseSoundOutput final : public PulseDevice<SoundOutput> {
 public:
  static constexpr uint32_t kServerQueueBytes = 16384;  // two output buffers
  static constexpr uint32_t kRequestBytes = 4096;       // half an output buffer

  PulseSoundOutput();
  ~PulseSoundOutput() override;

  void Write(int bufferNumber, std::span<const int16_t> samples) override;
  void Reset() override;

 private:
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);

  // Loop lock held for all of these.
  pa_stream* ConnectStream(uint32_t sampleRate, const char* device) override;
  void ForgetProgress() override;
  void Feed(size_t bytes);
  void HandBackAll() override;

  HeldBuffers<const int16_t> held_;
  size_t taken_ = 0;  // samples of the oldest held buffer already sent
};

}  // namespace qvr
