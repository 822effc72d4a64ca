// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace qvr {

// Records every box instead of showing it. A test may set `whileShown` to run
// code while the "modal" box is up (for example, timer ticks).
class FakeMessageBox final : public MessageBox {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    MessageIcon icon;
  };

  void Show(const std::string& caption, const std::string& text, MessageIcon icon) override {
    shown.push_back({caption, text, icon});
    if (whileShown) whileShown();
  }

  std::vector<Shown> shown;
  std::function<void()> whileShown;
};

}  // namespace qvr
