// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qvr {

// The transmit sample queue between the writers (Hell modulator, CW
// identification) and the one reader (the playback refill). Sample number n
// lives at index n AND 0xFFFFF; the counts are free-running 32-bit values and
// the queued amount is their unsigned difference, so it stays right when the
// counts wrap past 2^32.
//
// Every append is all or nothing: samples that do not fit whole are refused,
// so unplayed samples are never overwritten. All calls belong to the window
// thread; there is no lock.
class TxRing {
 public:
  static constexpr uint32_t kCapacity = 1u << 20;  // 1,048,576 samples
  static constexpr uint32_t kIndexMask = kCapacity - 1;

  TxRing();

  // Appends all samples, or none (returns false) when they do not fit.
  bool Append(std::span<const int16_t> samples);
  // Appends `count` zero samples, or none (returns false) when they do not fit.
  bool AppendZeros(uint32_t count);
  // Appends one sample without a room check; the caller must have made sure
  // of the room with Free() first. Lets a generator write straight into the
  // ring without a temporary buffer.
  void PushUnchecked(int16_t sample) {
    (*samples_)[TxWriteCount_ & kIndexMask] = sample;
    ++TxWriteCount_;
  }

  // Moves up to out.size() of the oldest samples into `out`; never reads past
  // what was written. Returns how many were taken.
  size_t Take(std::span<int16_t> out);

  uint32_t Queued() const { return TxWriteCount_ - TxReadCount_; }
  uint32_t Free() const { return Queued() >= kCapacity ? 0 : kCapacity - Queued(); }
  bool Empty() const { return TxWriteCount_ == TxReadCount_; }

  // Drops everything queued: both counts back to 0 (done when transmit starts).
  void Clear();

  uint32_t TxWriteCount() const { return TxWriteCount_; }
  uint32_t TxReadCount() const { return TxReadCount_; }

  // Test hook: place the counts anywhere, e.g. just below 2^32, to exercise
  // the wrap. Sample contents are left as they are.
  void SetCountsForTest(uint32_t readCount, uint32_t writeCount) {
    TxReadCount_ = readCount;
    TxWriteCount_ = writeCount;
  }

 private:
  // Held on the heap once, so that a ring may live on any stack in tests.
  std::unique_ptr<std::array<int16_t, kCapacity>> samples_;
  uint32_t TxWriteCount_ = 0;
  uint32_t TxReadCount_ = 0;
};

}  // namespace qvr
