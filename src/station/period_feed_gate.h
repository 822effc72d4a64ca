// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "tx/send_boxes.h"

namespace qvr {

// The send boxes as the text feed sees them near the end of a transmit
// period: while closed, the send box looks empty and the beacon text is not
// copied in, so the feed queues only silence and the text waits in the send
// box for the next period.
class PeriodFeedGate final : public SendBoxes {
 public:
  PeriodFeedGate(SendBoxes& boxes, bool open) : boxes_(boxes), open_(open) {}

  std::optional<char32_t> TakeFirstCharacter() override {
    if (!open_) return std::nullopt;
    return boxes_.TakeFirstCharacter();
  }
  void InsertIntoSentBox(char32_t c) override { boxes_.InsertIntoSentBox(c); }
  size_t CopyBeaconIntoSendBox() override { return open_ ? boxes_.CopyBeaconIntoSendBox() : 0; }
  void ClearSendBox() override { boxes_.ClearSendBox(); }

 private:
  SendBoxes& boxes_;
  bool open_;
};

}  // namespace qvr
