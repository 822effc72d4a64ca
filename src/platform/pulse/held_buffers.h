// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace qvr {

// The buffers a sound device holds, oldest first, in fixed storage: the loop
// thread takes them off without freeing memory. `Sample` is int16_t for an
// input (the device writes) and const int16_t for an output.
template <typename Sample>
class HeldBuffers {
 public:
  static constexpr size_t kCapacity = 32;  // the program never gives a device more than 8

  struct Buffer {
    int number = -1;
    std::span<Sample> samples;
  };

  bool Empty() const { return count_ == 0; }
  bool Holds(int number) const {
    for (size_t i = 0; i < count_; ++i) {
      if (At(i).number == number) return true;
    }
    return false;
  }
  // False (nothing changes) when full.
  bool Push(int number, std::span<Sample> samples) {
    if (count_ == kCapacity) return false;
    slots_[(first_ + count_) % kCapacity] = {number, samples};
    ++count_;
    return true;
  }
  Buffer& Front() { return slots_[first_]; }
  int PopFront() {
    const int number = slots_[first_].number;
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return number;
  }
  // Hands every held buffer to `done`, oldest first, and forgets them.
  template <typename Done>
  void HandBackAll(Done&& done) {
    while (!Empty()) done(PopFront());
  }

 private:
  const Buffer& At(size_t i) const { return slots_[(first_ + i) % kCapacity]; }

  std::array<Buffer, kCapacity> slots_{};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace qvr
