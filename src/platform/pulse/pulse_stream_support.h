// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <string>

#include "platform/pulse/pulse_connection.h"

namespace qvr {

// What recording and playback streams share. Every function is called with
// the connection's loop lock held.

// Waits until a stream that is connecting is ready, or failed, or a few
// seconds passed; true when it is ready.
bool WaitUntilStreamReady(PulseConnection& connection, pa_stream* stream);

// Silences every callback of the stream, then disconnects and releases it:
// no callback reaches its owner once the lock is released.
void ReleaseStream(pa_stream* stream);

struct ConnectedStream {
  pa_stream* stream = nullptr;  // null when it could not be connected
  bool defaultInstead = false;  // the chosen device is gone: the default was taken
};

// Connects through `connect(deviceOrNull)`; a chosen device that the server
// no longer knows falls back to the desktop default.
template <typename Connect>
ConnectedStream ConnectWithFallback(PulseConnection& connection, const std::string& device, Connect connect) {
  ConnectedStream result;
  result.stream = connect(device.empty() ? nullptr : device.c_str());
  if (result.stream == nullptr && !device.empty() && pa_context_errno(connection.Context()) == PA_ERR_NOENTITY) {
    result.stream = connect(nullptr);
    result.defaultInstead = result.stream != nullptr;
  }
  return result;
}

}  // namespace qvr
