// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace qvr {

// Passes message boxes through, except between Hold() and Release(), when it
// keeps them and shows them at Release(). Lets a sequence finish a step that
// must not wait for the operator (releasing the transmitter) before a box
// from an earlier step is shown.
class DeferredMessageBox final : public MessageBox {
 public:
  explicit DeferredMessageBox(MessageBox& target) : target_(target) {}

  void Show(const std::string& caption, const std::string& text, MessageIcon icon) override {
    if (holding_) {
      held_.push_back({caption, text, icon});
      return;
    }
    target_.Show(caption, text, icon);
  }
  void Hold() { holding_ = true; }
  void Release() {
    holding_ = false;
    std::vector<Held> held;
    held.swap(held_);
    for (const Held& h : held) target_.Show(h.caption, h.text, h.icon);
  }

 private:
  struct Held {
    std::string caption;
    std::string text;
    MessageIcon icon;
  };
  MessageBox& target_;
  bool holding_ = false;
  std::vector<Held> held_;
};

}  // namespace qvr
