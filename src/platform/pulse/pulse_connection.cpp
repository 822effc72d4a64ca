// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_connection.h"

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>

namespace qvr {

namespace {

struct WaitTimer {
  bool expired = false;
  PulseConnection* connection = nullptr;
};

void OnWaitTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
  auto* timer = static_cast<WaitTimer*>(userdata);
  timer->expired = true;
  timer->connection->Signal();
}

}  // namespace

PulseConnection::~PulseConnection() { Disconnect(); }

bool PulseConnection::Connect(std::function<void()> onLost) {
  if (loop_ != nullptr) return false;
  onLost_ = std::move(onLost);
  ready_ = false;
  failed_ = false;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) return false;
  pa_threaded_mainloop_set_name(loop_, "QuillonVR sound");

  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "QuillonVR");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "quillonvr");
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "QuillonVR", props);
  pa_proplist_free(props);
  if (context_ == nullptr) {
    Disconnect();
    return false;
  }
  pa_context_set_state_callback(context_, &PulseConnection::OnContextState, this);
  // A desktop without a running server is reported, not papered over by
  // starting a server of our own on every retry.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(loop_) < 0) {
    Disconnect();
    return false;
  }
  bool connected = false;
  {
    PulseLock lock(*this);
    connected = WaitUntil([this] { return ready_ || failed_; }, kConnectTimeout) && ready_;
  }
  if (!connected) Disconnect();
  return connected;
}

void PulseConnection::Disconnect() {
  if (loop_ == nullptr) return;
  if (context_ != nullptr) {
    Lock();
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    Unlock();
  }
  // Stopping joins the loop thread; nothing may hold the loop's lock then.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  onLost_ = nullptr;
}

void PulseConnection::Lock() { pa_threaded_mainloop_lock(loop_); }

void PulseConnection::Unlock() { pa_threaded_mainloop_unlock(loop_); }

bool PulseConnection::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (done()) return true;
  WaitTimer timer{false, this};
  const auto usec = static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
  pa_time_event* event = pa_context_rttime_new(context_, pa_rtclock_now() + usec, &OnWaitTimer, &timer);
  while (!done() && !timer.expired) pa_threaded_mainloop_wait(loop_);
  if (event != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(event);
  return done();
}

void PulseConnection::Signal() { pa_threaded_mainloop_signal(loop_, 0); }

void PulseConnection::OnContextState(pa_context* context, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: connection->ready_ = true; break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      connection->failed_ = true;
      // The server went away (stopped, restarted, crashed): the devices of
      // this connection are gone for good.
      if (connection->ready_ && connection->onLost_) connection->onLost_();
      break;
    default: break;
  }
  connection->Signal();
}

}  // namespace qvr
