// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_sound_output.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/stream.h>

#include <algorithm>

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_stream_support.h"

namespace qvr {

PulseSoundOutput::PulseSoundOutput() = default;

PulseSoundOutput::~PulseSoundOutput() { Close(); }

void PulseSoundOutput::ForgetProgress() { taken_ = 0; }

pa_stream* PulseSoundOutput::ConnectStream(uint32_t sampleRate, const char* device) {
  const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 1};
  pa_stream* stream = pa_stream_new(connection_->Context(), "QuillonVR transmit", &format, nullptr);
  if (stream == nullptr) return nullptr;
  pa_stream_set_state_callback(stream, &PulseDevice::OnStreamState, this);
  pa_stream_set_write_callback(stream, &PulseSoundOutput::OnWrite, this);
  // The whole path to the speaker holds about two buffers: what goes to the
  // air follows the send box closely, and "Tx OFF" cuts little. The server
  // asks for half a buffer at a time and starts once both primed buffers are
  // there: asking for whole buffers made the server itself wake many times
  // more often (about 9 % of a core more while transmitting, measured).
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = kServerQueueBytes;
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = kRequestBytes;
  attr.fragsize = static_cast<uint32_t>(-1);
  stream_ = stream;
  const bool connected =
      pa_stream_connect_playback(stream, device, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0 &&
      WaitUntilStreamReady(*connection_, stream);
  stream_ = nullptr;
  if (connected) return stream;
  ReleaseStream(stream);
  return nullptr;
}

void PulseSoundOutput::Write(int bufferNumber, std::span<const int16_t> samples) {
  if (!open_ || samples.empty()) return;
  PulseLock lock(*connection_);
  if (lost_) return;
  held_.Push(bufferNumber, samples);
  // The server asks once for what it misses; what it asked for while
  // nothing was held is sent now.
  const size_t writable = pa_stream_writable_size(stream_);
  if (writable != static_cast<size_t>(-1)) Feed(writable);
}

void PulseSoundOutput::Reset() {
  if (!open_) return;
  PulseLock lock(*connection_);
  if (lost_) return;
  if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
  HandBackAll();
}

void PulseSoundOutput::Feed(size_t bytes) {
  while (bytes >= sizeof(int16_t) && !held_.Empty()) {
    auto& front = held_.Front();
    const size_t n = std::min(front.samples.size() - taken_, bytes / sizeof(int16_t));
    // No free callback: the server's copy is taken at once, so the program
    // may refill the buffer as soon as it is reported done.
    if (pa_stream_write(stream_, front.samples.data() + taken_, n * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) <
        0) {
      return;
    }
    taken_ += n;
    bytes -= n * sizeof(int16_t);
    if (taken_ == front.samples.size()) {
      taken_ = 0;
      listener_->BufferDone(held_.PopFront());
    }
  }
}

void PulseSoundOutput::HandBackAll() {
  taken_ = 0;
  held_.HandBackAll([this](int number) { listener_->BufferDone(number); });
}

void PulseSoundOutput::OnWrite(pa_stream*, size_t bytes, void* self) {
  static_cast<PulseSoundOutput*>(self)->Feed(bytes);
}

}  // namespace qvr
