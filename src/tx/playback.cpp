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

bool Playback::OpenDevice(uint32_t sampleRate) {
  if (!output_.Open(sampleRate, *this)) {
    messageBox_.Show(kProgramCaption, kOutputFailedText, MessageIcon::Warning);
    return false;
  }
  open_ = true;
  deviceLost_.store(false);
  return true;
}

void Playback::OpenPlayback(uint32_t sampleRate) {
  if (OpenDevice(sampleRate)) PrimePlayback();
}

void Playback::OpenPlaybackWithText(uint32_t sampleRate, const ModulatorSettings& settings, SendBoxes& boxes) {
  if (!OpenDevice(sampleRate)) return;
  // Bounded: a beacon text of nothing but characters without a glyph would
  // otherwise be copied in and moved on for ever.
  constexpr int kMostSteps = 1000;
  for (int step = 0; step < kMostSteps && ring_.Queued() < kBufferCount * kBufferSamples; ++step) {
    if (!FeedStep(settings, boxes)) break;
  }
  PrimeFromRing(settings.tuning.txPhaseStep);
}

void Playback::PrimePlayback() {
  for (int i = 0; i < kBufferCount; ++i) {
    buffers_[i].fill(0);
    output_.Write(i, buffers_[i]);
  }
}

void Playback::PrimeFromRing(float txPhaseStep) {
  // The buffer the next refill serves goes first, so the refills carry on
  // from the ring without a gap.
  for (int i = 0; i < kBufferCount; ++i) {
    const int b = (currentOutBuffer_ + i) % kBufferCount;
    auto& buffer = buffers_[b];
    if (tuneOn_.load()) {
      FillWithCarrier(buffer, txPhaseStep);
    } else {
      const size_t taken = ring_.Take(buffer);
      std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(taken), buffer.end(), int16_t{0});
    }
    output_.Write(b, buffer);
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

bool Playback::FeedStep(const ModulatorSettings& settings, SendBoxes& boxes) {
  // Take a character only when the ring can hold any glyph whole, so a
  // character never leaves the send box without its samples. Below the feed
  // threshold the ring always has that room; this only guards odd states.
  const uint32_t widest =
      kWidestGlyphColumns * static_cast<uint32_t>(kGlyphRows) * (TraitsOf(settings.speed).fftSize / 2);
  if (ring_.Free() < std::max(widest, ModulatedLength(kSpaceCode, settings.speed))) return false;

  if (const std::optional<char32_t> c = boxes.TakeFirstCharacter()) {
    // Characters without a glyph (line breaks, tabs, codes above 126 and
    // anything outside 8 bits) add no samples but move all the same.
    if (const std::optional<uint8_t> code = CodeForCharacter(*c)) ModulateChar(*code, settings, ring_);
    boxes.InsertIntoSentBox(*c);
    return true;
  }
  if (beaconOn_.load()) return boxes.CopyBeaconIntoSendBox() > 0;
  ModulateChar(kSpaceCode, settings, ring_);
  return true;
}

}  // namespace qvr
