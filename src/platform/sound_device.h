// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qvr {

// Receives the notifications of a sound device. Called on the sound system's
// own thread: an implementation must do the least possible work (set a flag,
// append an index) and must never block, allocate or call back into the device.
class SoundBufferListener {
 public:
  virtual ~SoundBufferListener() = default;
  // The device is done with the buffer queued under this number: filled
  // (input) or played (output). Also called for every buffer that Reset()
  // hands back.
  virtual void BufferDone(int bufferNumber) = 0;
  // The device stopped working while open (unplugged, stream killed, sound
  // server gone), as the sound system reported it: silence alone is no loss.
  // Called at most once per Open(); buffers it held are handed back through
  // BufferDone before this call. The device stays open, but idle, until
  // Close(); a new Open() may then succeed.
  virtual void DeviceLost() {}
};

// Sound input, 16-bit signed mono samples.
//
// Contract: Open() opens the system's default recording device (or the one
// chosen with ChooseDevice) at the given rate and returns false when it
// cannot. Buffers are queued with AddBuffer();
// while started, the device fills them in the order they were queued and
// reports each one through the listener with its number. A buffer belongs to
// the device from AddBuffer() until its BufferDone(); adding a buffer the
// device still holds is refused without harm. Stop() pauses recording and
// keeps the queued buffers; Reset() stops and hands every held buffer back.
// Close() resets and closes; after Close() no more notifications arrive.
// Calls on a device that is not open do nothing.
class SoundInput {
 public:
  virtual ~SoundInput() = default;
  virtual bool Open(uint32_t sampleRate, SoundBufferListener& listener) = 0;
  virtual void AddBuffer(int bufferNumber, std::span<int16_t> samples) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // The device that later Open() calls open, by the name a SoundDeviceCatalog
  // lists; empty (the start) means the desktop's default. A chosen device
  // that has disappeared is replaced by the default, and then
  // OpenedDefaultInstead() says so until the next Open().
  virtual void ChooseDevice(const std::string& name) = 0;
  virtual bool OpenedDefaultInstead() const = 0;
};

// Sound output, 16-bit signed mono samples.
//
// Contract: Open() opens the system's default playback device (or the chosen
// one) at the given rate and returns false when it cannot. Write() queues a buffer for playing;
// buffers play in the order written and without gaps while the queue is fed.
// The samples must stay valid until the buffer's BufferDone(). Reset() stops
// at once and hands every held buffer back. Close() resets and closes; after
// Close() no more notifications arrive. Calls on a closed device do nothing.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual bool Open(uint32_t sampleRate, SoundBufferListener& listener) = 0;
  virtual void Write(int bufferNumber, std::span<const int16_t> samples) = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // As for SoundInput.
  virtual void ChooseDevice(const std::string& name) = 0;
  virtual bool OpenedDefaultInstead() const = 0;
};

}  // namespace qvr
