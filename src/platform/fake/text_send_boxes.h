// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "tx/send_boxes.h"

namespace qvr {

// Send boxes held as text: the feed takes from `send`, moves into `sent` and
// copies `beacon` into `send`, as the window's boxes do.
struct TextSendBoxes final : SendBoxes {
  std::optional<char32_t> TakeFirstCharacter() override {
    if (send.empty()) return std::nullopt;
    const char32_t c = send.front();
    send.erase(0, 1);
    return c;
  }
  void InsertIntoSentBox(char32_t c) override { sent.push_back(c); }
  size_t CopyBeaconIntoSendBox() override {
    send = beacon;
    return beacon.size();
  }
  void ClearSendBox() override { send.clear(); }
  std::u32string send, sent, beacon;
};

}  // namespace qvr
