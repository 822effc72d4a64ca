// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "platform/fake/fake_sound.h"

namespace qvr {

// Plays the sound card's part: buffers queue in held_, and Deliver or Finish takes the oldest,
// moves its samples and reports its number on the calling thread. Calls on a closed device do
// nothing. mutex_ is released before the listener runs, so its callback can queue a buffer again
// without deadlock.
void FakeSoundInput::AddBuffer(int bufferNumber, std::span<int16_t> samples) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  for (const Held& h : held_) {
    if (h.number == bufferNumber) {
      ++refusedAdds;
      return;
    }
  }
  held_.push_back({bufferNumber, samples});
}

void FakeSoundInput::Start() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  ++startCount;
  started_ = true;
}

void FakeSoundInput::Stop() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  ++stopCount;
  started_ = false;
}

bool FakeSoundInput::Deliver(std::span<const int16_t> samples) {
  int number = -1;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_ || !started_ || held_.empty()) return false;
    Held h = held_.front();
    held_.pop_front();
    const size_t n = std::min(samples.size(), h.samples.size());
    std::copy_n(samples.begin(), n, h.samples.begin());
    // With 100 samples for a 256-sample buffer, the last 156 become zero; samples beyond the
    // buffer's size are dropped.
    std::fill(h.samples.begin() + static_cast<std::ptrdiff_t>(n), h.samples.end(), int16_t{0});
    number = h.number;
    listener = listener_;
  }
  listener->BufferDone(number);
  return true;
}

void FakeSoundOutput::Write(int bufferNumber, std::span<const int16_t> samples) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  held_.push_back({bufferNumber, samples});
  writes.emplace_back(samples.begin(), samples.end());
}

bool FakeSoundOutput::Finish() {
  // Held through the callback, so Reset or Close on another thread waits for it; being recursive,
  // it lets the listener call them itself.
  std::lock_guard notify(notifying_);
  int number = -1;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_ || held_.empty()) return false;
    Held h = held_.front();
    held_.pop_front();
    // Reads the caller's memory only now, so it must stay valid until then.
    played.insert(played.end(), h.samples.begin(), h.samples.end());
    number = h.number;
    listener = listener_;
  }
  listener->BufferDone(number);
  return true;
}

}  // namespace qvr
