// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct pa_context;
struct pa_mainloop;
struct pollfd;

namespace qvr {

// One connection to the sound server: a libpulse main loop on a thread of its
// own (which runs every stream callback, holding the connection's lock) and a
// context named "QuillonVR". Each opened device has its own connection, so a
// device opened after the server restarted simply connects to the new server.
//
// The loop thread may be told to wake at most once per wake gap: the server
// passes recorded audio on as its source produces it, which for many sources
// is every 10 to 50 ms whatever fragment size was asked for. Holding off the
// next poll gathers those deliveries into one wake-up. Only waiting for the
// server (WaitUntil, Disconnect) cuts a held-off wait short, so operations
// that need an answer are not slowed.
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
  // From any thread: the least time between two wake-ups of the loop thread
  // (zero: wake for every event).
  void SetWakeGap(std::chrono::milliseconds gap) { wakeGap_.store(gap.count(), std::memory_order_relaxed); }

 private:
  static void OnContextState(pa_context* context, void* self);
  static int Poll(pollfd* fds, unsigned long count, int timeout, void* self);
  // Loop thread, lock released: how long the next poll may still block after
  // holding off for the wake gap, or -1 for as long as the loop asks.
  int HoldOff(int timeout);
  void StopLoopThread();

  pa_mainloop* loop_ = nullptr;
  std::thread thread_;
  // The connection's lock: held by the loop thread except while it polls, and
  // by other threads around every call into the context or its streams.
  std::recursive_mutex mutex_;
  std::condition_variable_any answered_;  // Signal() -> WaitUntil
  std::atomic<long> wakeGap_{0};          // milliseconds
  std::chrono::steady_clock::time_point lastWake_;
  std::mutex holdMutex_;
  std::condition_variable holdCut_;  // a waiter or Disconnect ends a hold-off
  int waiters_ = 0;                  // guarded by holdMutex_
  bool stopping_ = false;            // guarded by holdMutex_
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
