// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_sound_input.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <algorithm>
#include <array>

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_stream_support.h"

namespace qvr {

// Records from a PulseAudio stream into buffers the caller queues. The loop thread reads fragments
// in OnRead(), and Store() copies them into the oldest held buffer and reports each one as it
// fills. The other methods change the queue, the fill position and the recording flag under the
// connection's lock, which the loop thread also holds during its callbacks.
PulseSoundInput::PulseSoundInput() = default;

// Closed here and not in the base class, because Close() calls the virtual HandBackAll(), which
// needs this class still whole.
PulseSoundInput::~PulseSoundInput() { Close(); }

void PulseSoundInput::ForgetProgress() {
  recording_ = false;
  filled_ = 0;
}

pa_stream* PulseSoundInput::ConnectStream(uint32_t sampleRate, const char* device) {
  const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 1};
  pa_stream* stream = pa_stream_new(connection_->Context(), "QuillonVR receive", &format, nullptr);
  if (stream == nullptr) return nullptr;
  pa_stream_set_state_callback(stream, &PulseDevice::OnStreamState, this);
  pa_stream_set_read_callback(stream, &PulseSoundInput::OnRead, this);
  // One fragment per capture buffer; the source's latency follows it, so
  // neither the server nor this process wakes more often than needed.
  pa_buffer_attr attr{};
  // The value -1 leaves a setting to the server; only the fragment size matters to a recording
  // stream.
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = kFragmentBytes;
  stream_ = stream;  // the state callback knows its stream by this
  const bool connected = pa_stream_connect_record(stream, device, &attr, PA_STREAM_ADJUST_LATENCY) >= 0 &&
                         WaitUntilStreamReady(*connection_, stream);
  // Open() stores the returned stream itself; until then, releasing a failed one must not look
  // like a loss.
  stream_ = nullptr;
  if (connected) return stream;
  ReleaseStream(stream);
  return nullptr;
}

void PulseSoundInput::AddBuffer(int bufferNumber, std::span<int16_t> samples) {
  if (!open_ || samples.empty()) return;
  PulseLock lock(*connection_);
  if (lost_ || held_.Holds(bufferNumber)) return;
  held_.Push(bufferNumber, samples);
}

void PulseSoundInput::Start() {
  if (!open_) return;
  PulseLock lock(*connection_);
  recording_ = !lost_;
  connection_->SetWakeGap(kWakeGap);
}

void PulseSoundInput::Stop() {
  if (!open_) return;
  PulseLock lock(*connection_);
  recording_ = false;
  // The oldest buffer stays queued and is filled from its beginning after the next Start().
  filled_ = 0;
}

void PulseSoundInput::Reset() {
  if (!open_) return;
  PulseLock lock(*connection_);
  HandBackAll();
}

void PulseSoundInput::HandBackAll() {
  // Recording ends as well, so buffers added after a Reset() stay empty until Start() is called
  // again.
  recording_ = false;
  filled_ = 0;
  held_.HandBackAll([this](int number) { listener_->BufferDone(number); });
}

void PulseSoundInput::OnRead(pa_stream* stream, size_t, void* self) {
  auto* input = static_cast<PulseSoundInput*>(self);
  const void* data = nullptr;
  size_t bytes = 0;
  // Each peeked fragment must be dropped before the next peek, or the same one comes back. Zero
  // bytes means nothing is left to read.
  while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    if (data != nullptr) {
      input->Store(static_cast<const int16_t*>(data), bytes / sizeof(int16_t));
    } else {
      // A hole: the server lost these samples. Silence keeps the timing.
      static constexpr std::array<int16_t, 512> kSilence{};
      // A hole of 1200 samples is stored as 512, 512 and 176.
      for (size_t left = bytes / sizeof(int16_t); left > 0;) {
        const size_t n = std::min(left, kSilence.size());
        input->Store(kSilence.data(), n);
        left -= n;
      }
    }
    pa_stream_drop(stream);
  }
}

void PulseSoundInput::Store(const int16_t* samples, size_t count) {
  while (count > 0 && recording_ && !held_.Empty()) {
    auto& front = held_.Front();
    // With 3000 of 4096 samples filled and 2000 arriving, 1096 complete this buffer and 904 go
    // into the next, or are dropped if none is queued.
    const size_t n = std::min(count, front.samples.size() - filled_);
    std::copy_n(samples, n, front.samples.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += n;
    samples += n;
    count -= n;
    if (filled_ == front.samples.size()) {
      filled_ = 0;
      listener_->BufferDone(held_.PopFront());
    }
  }
}

}  // namespace qvr
