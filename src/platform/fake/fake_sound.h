// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/sound_device.h"
#include "platform/sound_device_catalog.h"

namespace qvr {

// What the fake recording and playback devices share: opening (with a chosen
// device that may have gone), the buffers held in order, and the hand-back
// of Reset(), Close() and a lost device, each notification on the calling
// thread. Reset() and Close() return only after a notification in progress
// on another thread has been delivered, and none arrives after Close().
template <typename Interface, typename Sample>
class FakeSoundDevice : public Interface {
 public:
  void Reset() override {
    std::lock_guard notify(notifying_);
    std::vector<int> returned;
    SoundBufferListener* listener = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!open_) return;
      ++resetCount;
      Halt();
      returned = TakeAllHeld();
      listener = listener_;
    }
    for (int n : returned) listener->BufferDone(n);
  }
  void Close() override {
    std::lock_guard notify(notifying_);
    if (!IsOpen()) return;
    Reset();
    std::lock_guard lock(mutex_);
    ++closeCount;
    open_ = false;
    listener_ = nullptr;
  }
  bool IsOpen() const override {
    std::lock_guard lock(mutex_);
    return open_;
  }
  void ChooseDevice(const std::string& name) override { chosenDevice = name; }
  bool OpenedDefaultInstead() const override { return openedDefaultInstead; }

  // Reports a lost device: every held buffer is handed back, then DeviceLost().
  void LoseDevice() {
    std::lock_guard notify(notifying_);
    std::vector<int> returned;
    SoundBufferListener* listener = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!open_) return;
      Halt();
      returned = TakeAllHeld();
      listener = listener_;
    }
    for (int n : returned) listener->BufferDone(n);
    listener->DeviceLost();
  }
  // Buffers held now, oldest first.
  std::vector<int> QueuedNumbers() const {
    std::lock_guard lock(mutex_);
    std::vector<int> numbers;
    for (const Held& h : held_) numbers.push_back(h.number);
    return numbers;
  }

  bool failOpen = false;
  // The chosen device has gone: Open() falls back to the default.
  bool chosenDeviceMissing = false;
  std::string chosenDevice;
  bool openedDefaultInstead = false;
  uint32_t openRate = 0;
  int openCount = 0;
  int resetCount = 0;
  int closeCount = 0;

 protected:
  struct Held {
    int number;
    std::span<Sample> samples;
  };

  bool OpenDevice(uint32_t sampleRate, SoundBufferListener& listener) {
    std::lock_guard lock(mutex_);
    ++openCount;
    if (failOpen) return false;
    openedDefaultInstead = !chosenDevice.empty() && chosenDeviceMissing;
    open_ = true;
    Halt();
    openRate = sampleRate;
    listener_ = &listener;
    return true;
  }
  // What else stops when the buffers are handed back (mutex_ held).
  virtual void Halt() {}

  std::vector<int> TakeAllHeld() {
    std::vector<int> numbers;
    for (const Held& h : held_) numbers.push_back(h.number);
    held_.clear();
    return numbers;
  }

  mutable std::mutex mutex_;
  std::recursive_mutex notifying_;
  SoundBufferListener* listener_ = nullptr;
  bool open_ = false;
  std::deque<Held> held_;
};

// A scriptable recording device. Deliver() plays the part of the sound card:
// it fills the oldest queued buffer and notifies the listener on the calling
// thread, so a test chooses the thread and the moment of every notification.
class FakeSoundInput final : public FakeSoundDevice<SoundInput, int16_t> {
 public:
  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override { return OpenDevice(sampleRate, listener); }
  void AddBuffer(int bufferNumber, std::span<int16_t> samples) override;
  void Start() override;
  void Stop() override;

  // Fills the oldest queued buffer with `samples` (zero-padded) and reports it.
  // Returns false when the device is not started or holds no buffer.
  bool Deliver(std::span<const int16_t> samples);

  int startCount = 0;
  int stopCount = 0;
  int refusedAdds = 0;

 private:
  void Halt() override { started_ = false; }

  bool started_ = false;
};

// A scriptable playback device. Finish() plays the part of the sound card: it
// "plays" the oldest written buffer, keeps a copy of its samples, and notifies
// the listener on the calling thread.
class FakeSoundOutput final : public FakeSoundDevice<SoundOutput, const int16_t> {
 public:
  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override { return OpenDevice(sampleRate, listener); }
  void Write(int bufferNumber, std::span<const int16_t> samples) override;

  // Plays the oldest written buffer; false when none is held.
  bool Finish();

  std::vector<int16_t> played;               // every sample played, in order
  std::vector<std::vector<int16_t>> writes;  // a copy of each buffer as written
};

// A device list that a test sets.
class FakeSoundDeviceCatalog final : public SoundDeviceCatalog {
 public:
  std::vector<SoundDeviceInfo> Inputs() override { return inputs; }
  std::vector<SoundDeviceInfo> Outputs() override { return outputs; }

  std::vector<SoundDeviceInfo> inputs;
  std::vector<SoundDeviceInfo> outputs;
};

}  // namespace qvr
