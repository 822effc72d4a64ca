// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse/pulse_connection.h"

#include <poll.h>
#include <pthread.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <system_error>

namespace qvr {

namespace {

// Runs a libpulse main loop on a thread of its own and lets other threads use its context under
// one recursive lock. Connect() builds loop, context and thread in that order, then waits for the
// context's state; Disconnect() also cleans up after a Connect() that failed half way. The loop
// thread holds the lock except inside Poll(), where HoldOff() may first delay the wake-up.
// WaitUntil() sleeps on that lock until a callback signals or its timer expires.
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
  loop_ = pa_mainloop_new();
  if (loop_ == nullptr) return false;
  pa_mainloop_set_poll_func(loop_, &PulseConnection::Poll, this);

  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "QuillonVR");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "quillonvr");
  context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "QuillonVR", props);
  pa_proplist_free(props);
  if (context_ == nullptr) {
    Disconnect();
    return false;
  }
  pa_context_set_state_callback(context_, &PulseConnection::OnContextState, this);
  // A desktop without a running server is reported, not papered over by
  // starting a server of our own on every retry.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    Disconnect();
    return false;
  }
  try {
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "QuillonVR sound");
      // Taken once here, so the single unlock in Poll() really frees the recursive lock while the
      // loop sleeps.
      std::lock_guard lock(mutex_);
      pa_mainloop_run(loop_, nullptr);
    });
  } catch (const std::system_error&) {
    Disconnect();
    return false;
  }
  bool connected = false;
  {
    PulseLock lock(*this);
    // A failure ends the wait too, so ready_ decides. A state reached before the lock was taken is
    // seen by the wait's first check.
    connected = WaitUntil([this] { return ready_ || failed_; }, kConnectTimeout) && ready_;
  }
  if (!connected) Disconnect();
  return connected;
}

void PulseConnection::Disconnect() {
  if (loop_ == nullptr) return;
  if (context_ != nullptr) {
    Lock();
    // Detached first: disconnecting moves the context to TERMINATED, which would otherwise reach
    // OnContextState() and report a wanted end as a loss.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    Unlock();
  }
  StopLoopThread();
  pa_mainloop_free(loop_);
  loop_ = nullptr;
  onLost_ = nullptr;
}

void PulseConnection::StopLoopThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard hold(holdMutex_);
    stopping_ = true;
  }
  holdCut_.notify_all();
  {
    // Quitting wakes a poll in progress; the thread then leaves the loop and
    // gives the lock up for good. Nothing else may hold the lock at the join.
    std::lock_guard lock(mutex_);
    pa_mainloop_quit(loop_, 0);
  }
  thread_.join();
  std::lock_guard hold(holdMutex_);
  stopping_ = false;
}

void PulseConnection::Lock() { mutex_.lock(); }

void PulseConnection::Unlock() { mutex_.unlock(); }

int PulseConnection::Poll(pollfd* fds, unsigned long count, int timeout, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  connection->mutex_.unlock();
  const int left = connection->HoldOff(timeout);
  const int ready = poll(fds, count, left);
  connection->lastWake_ = std::chrono::steady_clock::now();
  connection->mutex_.lock();
  return ready;
}

// With a gap of 200 ms and the last wake-up 50 ms ago, a timeout of 500 sleeps 150 ms here and
// returns 350; a timeout of 30 sleeps 30 ms and returns 0; a timeout of -1 sleeps 150 ms and
// returns -1. Sockets are not watched meanwhile, but what arrives stays pending for the poll that
// follows.
int PulseConnection::HoldOff(int timeout) {
  const long gap = wakeGap_.load(std::memory_order_relaxed);
  if (gap <= 0) return timeout;
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  const auto loopDeadline = now + milliseconds(std::max(timeout, 0));
  auto until = lastWake_ + milliseconds(gap);
  if (timeout >= 0) until = std::min(until, loopDeadline);  // the loop's own timers are not delayed
  if (now < until) {
    std::unique_lock hold(holdMutex_);
    holdCut_.wait_until(hold, until, [this] { return waiters_ > 0 || stopping_; });
  }
  if (timeout < 0) return -1;
  // Rounded up: 0.4 ms left becomes 1, so the poll does not end before the loop's timer is due.
  const auto left = std::chrono::ceil<milliseconds>(loopDeadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::max<long>(left, 0));
}

// The caller must hold the lock exactly once: the wait gives up one level of the recursive mutex,
// and a second level would keep the loop thread from running the callback that is awaited.
bool PulseConnection::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (done()) return true;
  {
    // An answer is awaited: the loop must not hold off meanwhile.
    std::lock_guard hold(holdMutex_);
    ++waiters_;
  }
  holdCut_.notify_all();
  WaitTimer timer{false, this};
  const auto usec = static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
  pa_time_event* event = pa_context_rttime_new(context_, pa_rtclock_now() + usec, &OnWaitTimer, &timer);
  while (!done() && !timer.expired) answered_.wait(mutex_);
  // The event points at the timer on this stack frame, so it must be gone before the return.
  if (event != nullptr) pa_mainloop_get_api(loop_)->time_free(event);
  std::lock_guard hold(holdMutex_);
  --waiters_;
  return done();
}

void PulseConnection::Signal() { answered_.notify_all(); }

void PulseConnection::OnContextState(pa_context* context, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: connection->ready_ = true; break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      // While connecting, ready_ is still false: Connect() then returns false and onLost_ is not
      // called.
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
