// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

struct pa_context;
struct pa_threaded_mainloop;

namespace qvr {

// One connection to the sound server: a libpulse threaded main loop (its own
// thread, which runs every stream callback) and a context named "QuillonVR".
// Each opened device has its own connection, so a device opened after the
// server restarted simply connects to the new server.
//
// Teardown order, also when the server is gone: the owner disconnects and
// unrefs its streams (under Lock()), then Disconnect() disconnects and unrefs
// the context, stops the loop thread and frees the loop, with no lock held.
class PulseConnection {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{3000};

  PulseConnection() = default;
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Starts the loop thread and connects (never spawning a server). False when
  // no server answered in time; nothing is left running then. `onLost` runs
  // on the loop thread, lock held, if the connection fails after it was up.
  bool Connect(std::function<void()> onLost);
  // Must not be called on the loop thread. Streams must be gone already.
  void Disconnect();

  pa_context* Context() const { return context_; }
  void Lock();
  void Unlock();
  // With the lock held, not on the loop thread: sleeps until `done()` is true
  // or `timeout` has passed; the loop's callbacks wake it through Signal().
  // Returns done().
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // On the loop thread: wakes WaitUntil.
  void Signal();

 private:
  static void OnContextState(pa_context* context, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  std::function<void()> onLost_;
  bool ready_ = false;   // the context reached READY
  bool failed_ = false;  // the context failed or ended
};

// Locks the connection's loop for a scope.
class PulseLock {
 public:
  explicit PulseLock(PulseConnection& connection) : connection_(connection) { connection_.Lock(); }
  ~PulseLock() { connection_.Unlock(); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

 private:
  PulseConnection& connection_;
};

}  // namespace qvr
