// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/tx_ring.h"

#include <algorithm>

namespace qvr {

// Not zeroed: a page of the ring is touched only once samples reach it, so a
// station that only receives keeps none of its two megabytes resident. Only
// written samples are ever read.
TxRing::TxRing() : samples_(std::make_unique_for_overwrite<std::array<int16_t, kCapacity>>()) {}

bool TxRing::Append(std::span<const int16_t> samples) {
  if (samples.size() > Free()) return false;
  const uint32_t count = static_cast<uint32_t>(samples.size());
  const uint32_t start = TxWriteCount_ & kIndexMask;
  const uint32_t firstPart = std::min(count, kCapacity - start);
  std::copy_n(samples.begin(), firstPart, samples_->begin() + start);
  std::copy(samples.begin() + firstPart, samples.end(), samples_->begin());
  TxWriteCount_ += count;
  return true;
}

bool TxRing::AppendZeros(uint32_t count) {
  if (count > Free()) return false;
  const uint32_t start = TxWriteCount_ & kIndexMask;
  const uint32_t firstPart = std::min(count, kCapacity - start);
  std::fill_n(samples_->begin() + start, firstPart, int16_t{0});
  std::fill_n(samples_->begin(), count - firstPart, int16_t{0});
  TxWriteCount_ += count;
  return true;
}

size_t TxRing::Take(std::span<int16_t> out) {
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>({out.size(), Queued(), kCapacity}));
  const uint32_t start = TxReadCount_ & kIndexMask;
  const uint32_t firstPart = std::min(count, kCapacity - start);
  std::copy_n(samples_->begin() + start, firstPart, out.begin());
  std::copy_n(samples_->begin(), count - firstPart, out.begin() + firstPart);
  TxReadCount_ += count;
  return count;
}

void TxRing::Clear() {
  TxReadCount_ = 0;
  TxWriteCount_ = 0;
}

}  // namespace qvr
