// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "platform/fake/fake_sound.h"

namespace qvr {

bool FakeSoundInput::Open(uint32_t sampleRate, SoundBufferListener& listener) {
  std::lock_guard lock(mutex_);
  ++openCount;
  if (failOpen) return false;
  openedDefaultInstead = !chosenDevice.empty() && chosenDeviceMissing;
  open_ = true;
  started_ = false;
  openRate = sampleRate;
  listener_ = &listener;
  return true;
}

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

std::vector<int> FakeSoundInput::TakeAllHeld() {
  std::vector<int> numbers;
  for (const Held& h : held_) numbers.push_back(h.number);
  held_.clear();
  return numbers;
}

void FakeSoundInput::Reset() {
  std::vector<int> returned;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    ++resetCount;
    started_ = false;
    returned = TakeAllHeld();
    listener = listener_;
  }
  for (int n : returned) listener->BufferDone(n);
}

void FakeSoundInput::Close() {
  if (!IsOpen()) return;
  Reset();
  std::lock_guard lock(mutex_);
  ++closeCount;
  open_ = false;
  listener_ = nullptr;
}

bool FakeSoundInput::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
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
    std::fill(h.samples.begin() + static_cast<std::ptrdiff_t>(n), h.samples.end(), int16_t{0});
    number = h.number;
    listener = listener_;
  }
  listener->BufferDone(number);
  return true;
}

void FakeSoundInput::LoseDevice() {
  std::vector<int> returned;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    started_ = false;
    returned = TakeAllHeld();
    listener = listener_;
  }
  for (int n : returned) listener->BufferDone(n);
  listener->DeviceLost();
}

std::vector<int> FakeSoundInput::QueuedNumbers() const {
  std::lock_guard lock(mutex_);
  std::vector<int> numbers;
  for (const Held& h : held_) numbers.push_back(h.number);
  return numbers;
}

bool FakeSoundOutput::Open(uint32_t sampleRate, SoundBufferListener& listener) {
  std::lock_guard lock(mutex_);
  ++openCount;
  if (failOpen) return false;
  openedDefaultInstead = !chosenDevice.empty() && chosenDeviceMissing;
  open_ = true;
  openRate = sampleRate;
  listener_ = &listener;
  return true;
}

void FakeSoundOutput::Write(int bufferNumber, std::span<const int16_t> samples) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  held_.push_back({bufferNumber, samples});
  writes.emplace_back(samples.begin(), samples.end());
}

std::vector<int> FakeSoundOutput::TakeAllHeld() {
  std::vector<int> numbers;
  for (const Held& h : held_) numbers.push_back(h.number);
  held_.clear();
  return numbers;
}

void FakeSoundOutput::Reset() {
  std::lock_guard notify(notifying_);
  std::vector<int> returned;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    ++resetCount;
    returned = TakeAllHeld();
    listener = listener_;
  }
  for (int n : returned) listener->BufferDone(n);
}

void FakeSoundOutput::Close() {
  std::lock_guard notify(notifying_);
  if (!IsOpen()) return;
  Reset();
  std::lock_guard lock(mutex_);
  ++closeCount;
  open_ = false;
  listener_ = nullptr;
}

bool FakeSoundOutput::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool FakeSoundOutput::Finish() {
  std::lock_guard notify(notifying_);
  int number = -1;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_ || held_.empty()) return false;
    Held h = held_.front();
    held_.pop_front();
    played.insert(played.end(), h.samples.begin(), h.samples.end());
    number = h.number;
    listener = listener_;
  }
  listener->BufferDone(number);
  return true;
}

void FakeSoundOutput::LoseDevice() {
  std::lock_guard notify(notifying_);
  std::vector<int> returned;
  SoundBufferListener* listener = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    returned = TakeAllHeld();
    listener = listener_;
  }
  for (int n : returned) listener->BufferDone(n);
  listener->DeviceLost();
}

std::vector<int> FakeSoundOutput::QueuedNumbers() const {
  std::lock_guard lock(mutex_);
  std::vector<int> numbers;
  for (const Held& h : held_) numbers.push_back(h.number);
  return numbers;
}

}  // namespace qvr
