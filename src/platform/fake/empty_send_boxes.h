// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "tx/send_boxes.h"

namespace qvr {

// Send boxes that stay empty: the text feed finds nothing to send, and what
// it would move or clear goes nowhere.
class EmptySendBoxes final : public SendBoxes {
 public:
  std::optional<char32_t> TakeFirstCharacter() override { return std::nullopt; }
  void InsertIntoSentBox(char32_t) override {}
  size_t CopyBeaconIntoSendBox() override { return 0; }
  void ClearSendBox() override {}
};

}  // namespace qvr
