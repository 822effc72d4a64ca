// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_stream_support.h"
#include "platform/sound_device.h"

namespace qvr {

// What the recording and the playback adapter share: one connection and one
// stream per Open(), the choice of device with its fall-back to the default,
// the order of Close(), and loss as the server reports it. `Interface` is
// SoundInput or SoundOutput; the adapter supplies the stream and its buffers.
template <typename Interface>
class PulseDevice : public Interface {
 public:
  PulseDevice() = default;
  PulseDevice(const PulseDevice&) = delete;
  PulseDevice& operator=(const PulseDevice&) = delete;

  bool Open(uint32_t sampleRate, SoundBufferListener& listener) override {
    if (open_) return false;
    defaultInstead_ = false;
    auto connection = std::make_unique<PulseConnection>();
    if (!connection->Connect([this] { Lose(); })) return false;
    connection_ = std::move(connection);
    {
      PulseLock lock(*connection_);
      listener_ = &listener;
      lost_ = false;
      ForgetProgress();
      const ConnectedStream connected = ConnectWithFallback(
          *connection_, device_, [&](const char* device) { return ConnectStream(sampleRate, device); });
      stream_ = connected.stream;
      defaultInstead_ = connected.defaultInstead;
      // Raised under the lock: from here a failure of the stream is a loss.
      open_ = stream_ != nullptr;
    }
    if (!open_) {
      connection_->Disconnect();
      connection_.reset();
      listener_ = nullptr;
    }
    return open_;
  }

  void Close() override {
    if (!open_) return;
    {
      PulseLock lock(*connection_);
      HandBackAll();
      if (stream_ != nullptr) {
        // No callback may reach us once the lock is released.
        ReleaseStream(stream_);
        stream_ = nullptr;
      }
      open_ = false;
      listener_ = nullptr;
    }
    connection_->Disconnect();
    connection_.reset();
  }

  bool IsOpen() const override { return open_; }
  void ChooseDevice(const std::string& name) override { device_ = name; }
  bool OpenedDefaultInstead() const override { return defaultInstead_; }

 protected:
  // Loop lock held for these.
  virtual pa_stream* ConnectStream(uint32_t sampleRate, const char* device) = 0;
  // Every held buffer back to the listener, progress in the oldest forgotten.
  virtual void HandBackAll() = 0;
  // A fresh stream starts at the beginning of its first buffer.
  virtual void ForgetProgress() = 0;

  void Lose() {
    if (!open_ || lost_) return;
    lost_ = true;
    HandBackAll();
    listener_->DeviceLost();
  }

  static void OnStreamState(pa_stream* stream, void* self) {
    auto* device = static_cast<PulseDevice*>(self);
    if (stream == device->stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) device->Lose();
    device->connection_->Signal();
  }

  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  SoundBufferListener* listener_ = nullptr;
  bool lost_ = false;
  std::atomic<bool> open_{false};

 private:
  std::string device_;
  bool defaultInstead_ = false;
};

}  // namespace qvr
