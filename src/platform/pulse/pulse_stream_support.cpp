// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_stream_support.h"

#include <chrono>

namespace qvr {
namespace {

// Waits for a stream to settle and takes streams down, in both cases by way of the stream's own
// state and callbacks.
constexpr std::chrono::milliseconds kStreamReadyTimeout{3000};

}  // namespace

bool WaitUntilStreamReady(PulseConnection& connection, pa_stream* stream) {
  return connection.WaitUntil(
             [stream] {
               // A failed or terminated stream ends the wait too, so the state is read again
               // afterwards.
               const pa_stream_state_t s = pa_stream_get_state(stream);
               return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
             },
             kStreamReadyTimeout) &&
         pa_stream_get_state(stream) == PA_STREAM_READY;
}

void ReleaseStream(pa_stream* stream) {
  // Cleared first, because disconnecting changes the state as well.
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

}  // namespace qvr
