// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>

#include "tx/send_boxes.h"

namespace qvr {

// The send boxes as the text feed sees them with "Beacon repeats on period
// boundaries": the beacon text is copied into the send box only by an own
// period's first feed step, and only when the send box is empty then, so each
// repeat begins on a period's boundary and no second one starts within the
// period. What of the repeat the period could not send leaves the send box
// at its end, so the next period sends the text from its first character
// again. Text the operator typed is left alone: waiting at a period's start,
// it is sent instead of that period's repeat. Off, everything passes through.
class BoundaryBeacon final : public SendBoxes {
 public:
  explicit BoundaryBeacon(SendBoxes& boxes) : boxes_(boxes) {}

  void SetOn(bool on) {
    on_ = on;
    Forget();
  }
  bool On() const { return on_; }
  // An own period starts: its first feed step may copy the beacon in.
  void PeriodStarted() { due_ = on_; }
  // The period ended: the repeat's unsent characters, which stand at the
  // send box's start, are dropped.
  void PeriodEnded() {
    for (; unsent_ > 0; --unsent_) boxes_.TakeFirstCharacter();
    due_ = false;
  }

  std::optional<char32_t> TakeFirstCharacter() override {
    const std::optional<char32_t> c = boxes_.TakeFirstCharacter();
    if (on_) {
      mayCopy_ = due_ && !c;
      due_ = false;
      if (c && unsent_ > 0) --unsent_;
    }
    return c;
  }
  void InsertIntoSentBox(char32_t c) override { boxes_.InsertIntoSentBox(c); }
  size_t CopyBeaconIntoSendBox() override {
    if (!on_) return boxes_.CopyBeaconIntoSendBox();
    // The feed copies only after finding the send box empty, so the repeat
    // is all the box holds.
    size_t copied = 0;
    if (mayCopy_) copied = unsent_ = boxes_.CopyBeaconIntoSendBox();
    mayCopy_ = false;
    return copied;
  }
  void ClearSendBox() override {
    boxes_.ClearSendBox();
    Forget();
  }

 private:
  void Forget() {
    due_ = false;
    mayCopy_ = false;
    unsent_ = 0;
  }

  SendBoxes& boxes_;
  bool on_ = false;
  bool due_ = false;
  bool mayCopy_ = false;
  // Characters of this period's repeat still in the send box.
  size_t unsent_ = 0;
};

}  // namespace qvr
