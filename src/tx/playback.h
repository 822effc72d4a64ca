// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "common/constants.h"
#include "platform/message_box.h"
#include "platform/sound_device.h"
#include "platform/wakeup.h"
#include "tx/hell_modulator.h"
#include "tx/send_boxes.h"
#include "tx/tx_ring.h"

namespace qvr {

// Keeps the sound output playing while transmitting: two alternating buffers
// of 4096 samples, each refilled when the device has played it, from the
// tune-up carrier, from the transmit ring, or with silence. After every
// refill the text feed tops the ring up from the send box.
//
// Threads: BufferDone() and DeviceLost() arrive on the sound system's thread
// and only set atomic flags; everything else belongs to the window thread.
class Playback final : public SoundBufferListener {
 public:
  static constexpr size_t kBufferSamples = kSlotSamples;
  static constexpr int kBufferCount = 2;
  // Six output buffers (2.2 s): the feed queues a character only at or below it.
  static constexpr uint32_t kFeedThreshold = 24576;

  Playback(SoundOutput& output, MessageBox& messageBox, TxRing& ring);
  ~Playback() override;
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Opens the default output device and queues both buffers with silence. On
  // failure a warning box is shown and nothing is set up or played.
  void OpenPlayback(uint32_t sampleRate);
  // As OpenPlayback, but the sound starts with the text instead of silence:
  // once the device is open, the text feed's steps fill the ring with both
  // buffers' worth (or until a step adds nothing), and both buffers are
  // queued from it, the one the next refill serves first. The first sample
  // the device plays is then the first sample of the first character. A
  // failed open consumes nothing from the send box.
  void OpenPlaybackWithText(uint32_t sampleRate, const ModulatorSettings& settings, SendBoxes& boxes);
  // Stops at once (queued audio is dropped), closes the device and clears both
  // done flags, so no refill can follow until the device plays again.
  void ClosePlayback();

  // Refills the current buffer when the device has finished it and then runs
  // the text feed; returns whether it did. Polled every 10 ms while
  // transmitting, or woken through SetWakeup's wake-up when a buffer is done.
  bool RefillPlayedBuffer(const ModulatorSettings& settings, SendBoxes& boxes);
  // Who to tell, from the sound system's thread, that a buffer was played or
  // the device was lost, so the poll may sleep in between.
  void SetWakeup(SoundWakeup* wakeup) { wakeup_ = wakeup; }

  // Mode flags.
  void SetTransmitting(bool on) { transmitting_.store(on); }
  bool Transmitting() const { return transmitting_.load(); }
  // Starts the carrier at phase 0; refills play it until StopTune().
  void StartTune();
  void StopTune() { tuneOn_.store(false); }
  bool TuneOn() const { return tuneOn_.load(); }
  void SetBeacon(bool on) { beaconOn_.store(on); }
  bool BeaconOn() const { return beaconOn_.load(); }

  // The speed apply's share: carrier off, next refill serves buffer 0, no
  // buffer counts as done.
  void ResetForSpeedApply();

  // True once after the open output device stopped working (polled by the
  // window). A lost device is not refilled until playback is reopened.
  bool TakeDeviceLost() { return deviceLostReport_.exchange(false); }

  int CurrentOutBuffer() const { return currentOutBuffer_; }
  bool OutBufferDone(int buffer) const { return outBufferDone_[buffer].load(); }
  bool IsOpen() const { return open_; }

  // Test hook: place the carrier's sample counter, e.g. near 2^24.
  void SetTuneSampleCountForTest(uint64_t count) { tuneSampleCount_ = count; }

  // SoundBufferListener, called on the sound system's thread.
  void BufferDone(int bufferNumber) override;
  void DeviceLost() override;

 private:
  bool OpenDevice(uint32_t sampleRate);
  void PrimePlayback();
  void PrimeFromRing(float txPhaseStep);
  void RefillPlayback(const ModulatorSettings& settings, SendBoxes& boxes);
  void FillWithCarrier(std::array<int16_t, kBufferSamples>& buffer, float txPhaseStep);
  // Whether the step did anything: took a character, copied the beacon in or
  // queued a space.
  bool FeedStep(const ModulatorSettings& settings, SendBoxes& boxes);

  SoundOutput& output_;
  MessageBox& messageBox_;
  TxRing& ring_;
  SoundWakeup* wakeup_ = nullptr;

  // Owned for the object's whole life, so the memory stays valid whatever the
  // device still holds.
  std::array<std::array<int16_t, kBufferSamples>, kBufferCount> buffers_{};

  std::atomic<bool> transmitting_{false};
  std::atomic<bool> tuneOn_{false};
  std::atomic<bool> beaconOn_{false};
  std::array<std::atomic<bool>, kBufferCount> outBufferDone_{};
  std::atomic<bool> deviceLost_{false};
  std::atomic<bool> deviceLostReport_{false};

  int currentOutBuffer_ = 0;
  bool open_ = false;
  // 64-bit so the carrier stays phase-continuous however long it runs.
  uint64_t tuneSampleCount_ = 0;
};

}  // namespace qvr
