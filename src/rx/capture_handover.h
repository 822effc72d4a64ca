// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "common/constants.h"
#include "platform/message_box.h"
#include "platform/sound_device.h"
#include "platform/wakeup.h"

namespace qvr {

// Hands recorded audio from the sound system's thread to the window's thread.
//
// The device fills eight fixed buffers in turn. The notification (BufferDone,
// the program's CaptureCallback) only raises NewAudio and appends the buffer's
// number to CaptureQueue; DrainOneCaptureBuffer, on the window's thread, copies the
// oldest queued buffer into the next CaptureRing slot and hands it back.
//
// Every buffer given to the device is stamped with the current epoch. Emptying
// the queue (speed change, return to receive, close, open) starts a new epoch,
// so a buffer that a stop or reset hands back late carries old audio and is
// never queued; it only becomes the program's again and DrainOneCaptureBuffer gives it
// back to the device.
//
// All members except BufferDone and DeviceLost belong to the window's thread.
class CaptureHandover final : public SoundBufferListener {
 public:
  static constexpr int kBufferCount = 8;
  static constexpr size_t kBufferSamples = kSlotSamples;
  static constexpr int kQueuePlaces = 33;

  CaptureHandover(SoundInput& input, MessageBox& messageBox);

  // Opens the default recording device, queues the eight buffers and starts
  // recording. On failure shows "Cannot Open Audio Input Device" and leaves
  // capture closed. Leftover queue entries of an earlier session are dropped.
  // Does nothing while capture is already open.
  void OpenCapture(uint32_t sampleRate);
  // Stops, resets and closes the device. Queue entries that the reset hands
  // back stay until EmptyQueue() (they are never drained while closed).
  void CloseCapture();
  // Gives every buffer that the program holds and that has no queue entry to
  // the device, numbers 0 to 7 in order.
  void QueueCaptureBuffers();

  // The program's CaptureCallback. Sound system's thread: one lock, no copy,
  // no device call, no allocation.
  void BufferDone(int bufferNumber) override;
  // Sound system's thread: only raises a flag.
  void DeviceLost() override;

  // Moves the oldest queued buffer into CaptureRing and hands it back to the
  // device; first gives back any buffer that came back stale. Returns true
  // when it moved a buffer.
  bool DrainOneCaptureBuffer();

  // The speed apply's share: stop recording (all held buffers come back),
  // empty the queue and zero both ring counts, then requeue and restart.
  void StopForSpeedChange();
  void ResetForSpeedChange();
  void RestartAfterSpeedChange();
  // The return to receive: empties the queue, keeps the ring counts.
  void EmptyQueue();

  // Who to tell, from the sound system's thread, that DrainOneCaptureBuffer has work.
  // Set before capture first opens; optional.
  void SetWakeup(SoundWakeup* wakeup) { wakeup_ = wakeup; }

  // True once after a device loss; the loss has then closed capture, so the
  // next OpenCapture tries again.
  bool TakeDeviceLost();

  // Receiving without a device: capture should run (OpenCapture was the last
  // call, not CloseCapture) but the open failed or the device was lost and
  // the loss has been taken. The window then calls RetryOpenCapture every
  // kReopenIntervalMs until it succeeds; a lost input, a removed device or a
  // restarted sound server is picked up again without a box per try.
  static constexpr int kReopenIntervalMs = 3000;
  bool WaitingToReopen() const;
  // One silent try: opens, queues the buffers and starts recording as
  // OpenCapture does, but shows nothing when it fails. Returns IsOpen().
  bool RetryOpenCapture(uint32_t sampleRate);

  bool IsOpen() const { return open_ && !deviceLost_.load(std::memory_order_acquire); }
  bool NewAudio() const { return newAudio_.load(std::memory_order_acquire); }
  uint32_t CaptureWriteCount() const { return writeCount_; }
  uint32_t CaptureReadCount() const { return readCount_; }
  void AdvanceReadCount() { ++readCount_; }
  // Whether a slot waits: NewAudio raised and the ring holds an unread slot.
  bool SlotWaiting() const { return NewAudio() && writeCount_ - readCount_ >= 1u; }
  // Ring slot index mod 8.
  std::span<const int16_t> Slot(uint32_t index) const;
  // The oldest unread slot.
  std::span<const int16_t, kSlotSamples> OldestSlot() const { return Slot(readCount_).first<kSlotSamples>(); }
  // Entries now waiting in CaptureQueue.
  int QueuedCount() const;

 private:
  SoundWakeup* wakeup_ = nullptr;

  enum class Owner : uint8_t { Program, Device, Queued };

  bool TryOpen(uint32_t sampleRate);
  void StartNewEpochLocked();
  void AppendLocked(int bufferNumber);
  void HandToDevice(int bufferNumber);
  void ForgetDevice();

  SoundInput& input_;
  MessageBox& messageBox_;
  bool open_ = false;
  bool wanted_ = false;  // between OpenCapture and CloseCapture

  // Guarded by mutex_: the queue, the owners and the epochs.
  mutable std::mutex mutex_;
  std::array<int32_t, kQueuePlaces> queue_{};
  int32_t queueCount_ = 0;
  std::array<Owner, kBufferCount> owner_{};
  std::array<uint32_t, kBufferCount> handedInEpoch_{};
  uint32_t epoch_ = 0;

  std::atomic<bool> newAudio_{false};
  std::atomic<bool> deviceLost_{false};

  std::array<std::array<int16_t, kBufferSamples>, kBufferCount> deviceBuffers_{};
  std::array<std::array<int16_t, kBufferSamples>, kBufferCount> ring_{};
  uint32_t writeCount_ = 0;
  uint32_t readCount_ = 0;
};

}  // namespace qvr
