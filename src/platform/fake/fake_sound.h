// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/sound_device_catalog.h"

#include "platform/sound_device.h"

namespace qvr {

// A scriptable recording device. Deliver() plays the part of the sound card:
// it fills the oldest queued buffer and notifies the listener on the calling
// thread, so a test chooses the thread and the moment of every notification.
class FakeSoundInput final : public SoundInput {
 public:
  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override;
  void AddBuffer(int bufferNumber, std::span<int16_t> samples) override;
  void Start() override;
  void Stop() override;
  void Reset() override;
  void Close() override;
  bool IsOpen() const override;
  void ChooseDevice(const std::string& name) override { chosenDevice = name; }
  bool OpenedDefaultInstead() const override { return openedDefaultInstead; }

  // Fills the oldest queued buffer with `samples` (zero-padded) and reports it.
  // Returns false when the device is not started or holds no buffer.
  bool Deliver(std::span<const int16_t> samples);
  // Reports a lost device: every held buffer is handed back, then DeviceLost().
  void LoseDevice();

  // Buffers queued now, oldest first.
  std::vector<int> QueuedNumbers() const;

  bool failOpen = false;
  // The chosen device has gone: Open() falls back to the default.
  bool chosenDeviceMissing = false;
  std::string chosenDevice;
  bool openedDefaultInstead = false;
  uint32_t openRate = 0;
  int openCount = 0;
  int startCount = 0;
  int stopCount = 0;
  int resetCount = 0;
  int closeCount = 0;
  int refusedAdds = 0;

 private:
  struct Held {
    int number;
    std::span<int16_t> samples;
  };
  std::vector<int> TakeAllHeld();

  mutable std::mutex mutex_;
  SoundBufferListener* listener_ = nullptr;
  bool open_ = false;
  bool started_ = false;
  std::deque<Held> held_;
};

// A scriptable playback device. Finish() plays the part of the sound card: it
// "plays" the oldest written buffer, keeps a copy of its samples, and notifies
// the listener on the calling thread.
class FakeSoundOutput final : public SoundOutput {
 public:
  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override;
  void Write(int bufferNumber, std::span<const int16_t> samples) override;
  void Reset() override;
  void Close() override;
  bool IsOpen() const override;
  void ChooseDevice(const std::string& name) override { chosenDevice = name; }
  bool OpenedDefaultInstead() const override { return openedDefaultInstead; }

  // Plays the oldest written buffer; false when none is held.
  bool Finish();
  void LoseDevice();
  std::vector<int> QueuedNumbers() const;

  bool failOpen = false;
  bool chosenDeviceMissing = false;
  std::string chosenDevice;
  bool openedDefaultInstead = false;
  uint32_t openRate = 0;
  int openCount = 0;
  int resetCount = 0;
  int closeCount = 0;
  std::vector<int16_t> played;               // every sample played, in order
  std::vector<std::vector<int16_t>> writes;  // a copy of each buffer as written

 private:
  struct Held {
    int number;
    std::span<const int16_t> samples;
  };
  std::vector<int> TakeAllHeld();

  mutable std::mutex mutex_;
  // Held while a notification runs, so Reset() and Close() return only after
  // a Finish() on another thread has delivered its BufferDone, and no
  // notification of a closed device arrives afterwards (the contract).
  std::recursive_mutex notifying_;
  SoundBufferListener* listener_ = nullptr;
  bool open_ = false;
  std::deque<Held> held_;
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
