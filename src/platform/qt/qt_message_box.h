// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/message_box.h"

namespace qvr {

// Message boxes through QMessageBox: modal, no owner window. Its nested event
// loop keeps the window's timers ticking while the box waits.
class QtMessageBox final : public MessageBox {
 public:
  void Show(const std::string& caption, const std::string& text, MessageIcon icon) override;
};

}  // namespace qvr
