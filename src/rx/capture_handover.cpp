// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/capture_handover.h"

#include <algorithm>

namespace qvr {

CaptureHandover::CaptureHandover(SoundInput& input, MessageBox& messageBox) : input_(input), messageBox_(messageBox) {
  owner_.fill(Owner::Program);
}

void CaptureHandover::StartNewEpochLocked() {
  queue_.fill(0);
  queueCount_ = 0;
  for (Owner& o : owner_) {
    if (o == Owner::Queued) o = Owner::Program;
  }
  ++epoch_;
}

void CaptureHandover::AppendLocked(int bufferNumber) {
  queue_[static_cast<size_t>(queueCount_)] = bufferNumber + 1;
  ++queueCount_;
}

void CaptureHandover::HandToDevice(int bufferNumber) {
  {
    std::lock_guard lock(mutex_);
    owner_[static_cast<size_t>(bufferNumber)] = Owner::Device;
    handedInEpoch_[static_cast<size_t>(bufferNumber)] = epoch_;
  }
  input_.AddBuffer(bufferNumber, deviceBuffers_[static_cast<size_t>(bufferNumber)]);
}

void CaptureHandover::ForgetDevice() {
  if (open_) input_.Close();
  open_ = false;
  std::lock_guard lock(mutex_);
  // A closed device hands nothing back any more: every buffer is ours.
  for (Owner& o : owner_) {
    if (o == Owner::Device) o = Owner::Program;
  }
  ++epoch_;
}

void CaptureHandover::OpenCapture(uint32_t sampleRate) {
  wanted_ = true;
  if (IsOpen()) return;
  if (!TryOpen(sampleRate)) {
    messageBox_.Show(kProgramCaption, "Cannot Open Audio Input Device", MessageIcon::Warning);
  }
}

bool CaptureHandover::TryOpen(uint32_t sampleRate) {
  if (open_) ForgetDevice();  // lost, but the window has not taken the loss yet
  deviceLost_.store(false, std::memory_order_release);
  {
    // Entries left by the last close describe buffers of a closed session.
    std::lock_guard lock(mutex_);
    StartNewEpochLocked();
  }
  if (!input_.Open(sampleRate, *this)) return false;
  open_ = true;
  QueueCaptureBuffers();
  input_.Start();
  return true;
}

bool CaptureHandover::WaitingToReopen() const {
  return wanted_ && !open_ && !deviceLost_.load(std::memory_order_acquire);
}

bool CaptureHandover::RetryOpenCapture(uint32_t sampleRate) {
  if (WaitingToReopen()) TryOpen(sampleRate);
  return IsOpen();
}

void CaptureHandover::CloseCapture() {
  wanted_ = false;
  if (!open_) return;
  if (deviceLost_.load(std::memory_order_acquire)) {
    ForgetDevice();
    return;
  }
  input_.Stop();
  input_.Reset();
  ForgetDevice();
}

void CaptureHandover::QueueCaptureBuffers() {
  if (!IsOpen()) return;
  for (int i = 0; i < kBufferCount; ++i) {
    bool ours = false;
    {
      std::lock_guard lock(mutex_);
      ours = owner_[static_cast<size_t>(i)] == Owner::Program;
    }
    if (ours) HandToDevice(i);
  }
}

void CaptureHandover::BufferDone(int bufferNumber) {
  if (bufferNumber < 0 || bufferNumber >= kBufferCount) return;
  const auto b = static_cast<size_t>(bufferNumber);
  {
    std::lock_guard lock(mutex_);
    if (owner_[b] != Owner::Device) return;  // not given out: a duplicate notice
    if (handedInEpoch_[b] != epoch_ || queueCount_ >= kQueuePlaces) {
      // Audio from before the last emptying (or no room): not new audio. The
      // buffer is ours again and DrainOneCaptureBuffer gives it back to the device.
      owner_[b] = Owner::Program;
    } else {
      newAudio_.store(true, std::memory_order_release);
      owner_[b] = Owner::Queued;
      AppendLocked(bufferNumber);
    }
  }
  if (wakeup_ != nullptr) wakeup_->Wake();
}

void CaptureHandover::DeviceLost() {
  deviceLost_.store(true, std::memory_order_release);
  if (wakeup_ != nullptr) wakeup_->Wake();
}

bool CaptureHandover::TakeDeviceLost() {
  if (!deviceLost_.exchange(false, std::memory_order_acq_rel)) return false;
  ForgetDevice();
  return true;
}

bool CaptureHandover::DrainOneCaptureBuffer() {
  if (!IsOpen()) return false;
  // Normally none: only buffers returned stale or dropped are ours here.
  QueueCaptureBuffers();

  int b = 0;
  {
    std::lock_guard lock(mutex_);
    if (queue_[0] == 0) return false;
    b = queue_[0] - 1;
  }
  // The buffer is ours until it is added again, so the copy needs no lock.
  const auto& source = deviceBuffers_[static_cast<size_t>(b)];
  std::copy(source.begin(), source.end(), ring_[writeCount_ % kBufferCount].begin());
  ++writeCount_;
  HandToDevice(b);
  {
    std::lock_guard lock(mutex_);
    std::move(queue_.begin() + 1, queue_.end(), queue_.begin());
    queue_[kQueuePlaces - 1] = 0;
    --queueCount_;
  }
  return true;
}

void CaptureHandover::StopForSpeedChange() {
  if (!IsOpen()) return;
  // Stop alone would leave buffers half-filled with old audio in the device;
  // the reset hands them all back so that all eight start afresh.
  input_.Stop();
  input_.Reset();
}

void CaptureHandover::ResetForSpeedChange() {
  {
    std::lock_guard lock(mutex_);
    StartNewEpochLocked();
  }
  writeCount_ = 0;
  readCount_ = 0;
  newAudio_.store(false, std::memory_order_release);
}

void CaptureHandover::RestartAfterSpeedChange() {
  if (!IsOpen()) return;
  QueueCaptureBuffers();
  input_.Start();
}

void CaptureHandover::EmptyQueue() {
  std::lock_guard lock(mutex_);
  StartNewEpochLocked();
}

std::span<const int16_t> CaptureHandover::Slot(uint32_t index) const { return ring_[index % kBufferCount]; }

int CaptureHandover::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queueCount_;
}

}  // namespace qvr
