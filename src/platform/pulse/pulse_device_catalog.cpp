// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_device_catalog.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include "platform/pulse/pulse_connection.h"

namespace qvr {

namespace {

// Lists the server's sound devices by asking over a short-lived connection. List() sends the
// request and sleeps; the callbacks on the loop thread add one device per call to a Listing on the
// caller's stack, then mark it done and wake the caller.
constexpr std::chrono::milliseconds kListTimeout{3000};

struct Listing {
  PulseConnection* connection = nullptr;
  std::vector<SoundDeviceInfo> devices;
  bool done = false;
};

// A null pointer must not reach the std::string constructor.
std::string Text(const char* s) { return s != nullptr ? s : ""; }

void OnSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* listing = static_cast<Listing*>(userdata);
  // Nonzero marks the end of the list or an error; `info` holds no device then and must not be
  // read.
  if (eol != 0) {
    listing->done = true;
    listing->connection->Signal();
    return;
  }
  // A sink's monitor records what the program itself plays: not an input.
  if (info->monitor_of_sink == PA_INVALID_INDEX) {
    listing->devices.push_back({Text(info->name), Text(info->description)});
  }
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  auto* listing = static_cast<Listing*>(userdata);
  if (eol != 0) {
    listing->done = true;
    listing->connection->Signal();
    return;
  }
  listing->devices.push_back({Text(info->name), Text(info->description)});
}

template <typename Ask>
std::vector<SoundDeviceInfo> List(Ask ask) {
  PulseConnection connection;
  if (!connection.Connect(nullptr)) return {};
  Listing listing;
  listing.connection = &connection;
  {
    PulseLock lock(connection);
    pa_operation* op = ask(connection.Context(), &listing);
    if (op != nullptr) {
      connection.WaitUntil([&] { return listing.done; }, kListTimeout);
      // A listing cut short by the timeout must not call back into it.
      pa_operation_cancel(op);
      pa_operation_unref(op);
    }
  }
  // Joins the loop thread, so the listing can be read below without the lock.
  connection.Disconnect();
  // A list cut short is dropped whole: if three of five devices came before the timeout, the
  // result is empty.
  return listing.done ? listing.devices : std::vector<SoundDeviceInfo>{};
}

}  // namespace

std::vector<SoundDeviceInfo> PulseDeviceCatalog::Inputs() {
  return List([](pa_context* c, Listing* l) { return pa_context_get_source_info_list(c, &OnSource, l); });
}

std::vector<SoundDeviceInfo> PulseDeviceCatalog::Outputs() {
  return List([](pa_context* c, Listing* l) { return pa_context_get_sink_info_list(c, &OnSink, l); });
}

}  // namespace qvr
