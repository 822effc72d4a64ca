// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/playback.h"

#include <algorithm>
#include <cmath>

#include "tx/glyph_table.h"

namespace qvr {

namespace {

constexpr const char* kOutputFailedText = "Cannot Open Audio Output Device";

}  // namespace

Playback::Playback(SoundOutput& output, MessageBox& messageBox, TxRing& ring)
    : output_(output), messageBox_(messageBox), ring_(ring) {}

Playback::~Playback() {
  // The device must not keep pointers into our buffers.
  if (open_) output_.Close();
}

void Playback::OpenPlayback(uint32_t sampleRate) {
  if (!output_.Open(sampleRate, *this)) {
    messageBox_.Show(kProgramCaption, kOutputFailedText, MessageIcon::Warning);
    return;
  }
  open_ = true;
  deviceLost_.store(false);
  PrimePlayback();
}

void Playback::PrimePlayback() {
  for (int i = 0; i < kBufferCount; ++i) {
    buffers_[i].fill(0);
    output_.Write(i, buffers_[i]);
  }
}

void Playback::ClosePlayback() {
  output_.Close();
  open_ = false;
  // A flag left set would start a refill of a buffer that no open device
  // holds, for example after the next open has failed.
  for (auto& done : outBufferDone_) done.store(false);
}

void Playback::BufferDone(int bufferNumber) {
  if (!transmitting_.load()) return;
  if (bufferNumber < 0 || bufferNumber >= kBufferCount) return;
  outBufferDone_[bufferNumber].store(true);
  if (wakeup_ != nullptr) wakeup_->Wake();
}

void Playback::DeviceLost() {
  deviceLost_.store(true);
  deviceLostReport_.store(true);
  if (wakeup_ != nullptr) wakeup_->Wake();
}

void Playback::StartTune() {
  tuneSampleCount_ = 0;
  tuneOn_.store(true);
}

void Playback::ResetForSpeedApply() {
  tuneOn_.store(false);
  currentOutBuffer_ = 0;
  for (auto& done : outBufferDone_) done.store(false);
}

bool Playback::RefillPlayedBuffer(const ModulatorSettings& settings, SendBoxes& boxes) {
  if (!open_ || deviceLost_.load()) return false;
  if (!outBufferDone_[currentOutBuffer_].load()) return false;
  RefillPlayback(settings, boxes);
  return true;
}

void Playback::RefillPlayback(const ModulatorSettings& settings, SendBoxes& boxes) {
  const int c = currentOutBuffer_;
  auto& buffer = buffers_[c];
  // Cleared before the buffer goes back to the device: a device that plays
  // it before this refill ends reports it done again, and clearing the flag
  // afterwards would lose that report and stall transmit for good.
  outBufferDone_[c].store(false);
  if (tuneOn_.load()) {
    // The ring is left alone: its samples wait until the carrier stops.
    FillWithCarrier(buffer, settings.tuning.txPhaseStep);
  } else {
    const size_t taken = ring_.Take(buffer);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(taken), buffer.end(), int16_t{0});
  }
  output_.Write(c, buffer);

  if (ring_.Queued() <= kFeedThreshold) FeedStep(settings, boxes);

  currentOutBuffer_ = 1 - c;
}

void Playback::FillWithCarrier(std::array<int16_t, kBufferSamples>& buffer, float txPhaseStep) {
  const double step = static_cast<double>(txPhaseStep);
  for (int16_t& sample : buffer) {
    const double value = std::sin(static_cast<double>(tuneSampleCount_) * step) * kToneAmplitude;
    sample = static_cast<int16_t>(static_cast<int32_t>(value));
    ++tuneSampleCount_;
  }
}

void Playback::FeedStep(const ModulatorSettings& settings, SendBoxes& boxes) {
  // Take a character only when the ring can hold any glyph whole, so a
  // character never leaves the send box without its samples. Below the feed
  // threshold the ring always has that room; this only guards odd states.
  const uint32_t widest =
      kWidestGlyphColumns * static_cast<uint32_t>(kGlyphRows) * (TraitsOf(settings.speed).fftSize / 2);
  if (ring_.Free() < std::max(widest, ModulatedLength(kSpaceCode, settings.speed))) return;

  if (const std::optional<char32_t> c = boxes.TakeFirstCharacter()) {
    // Characters without a glyph (line breaks, tabs, codes above 126 and
    // anything outside 8 bits) add no samples but move all the same.
    if (const std::optional<uint8_t> code = CodeForCharacter(*c)) ModulateChar(*code, settings, ring_);
    boxes.InsertIntoSentBox(*c);
  } else if (beaconOn_.load()) {
    boxes.CopyBeaconIntoSendBox();
  } else {
    ModulateChar(kSpaceCode, settings, ring_);
  }
}

}  // namespace qvr
