// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qvr {

enum class MessageIcon { None, Warning };

// Contract: shows a modal message box with no owner window, the given caption,
// text (line feeds break lines) and icon, and one OK button. Returns when the
// operator has closed it. While it waits, the window's timers keep ticking, so
// callers must leave the program's state consistent before calling.
class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void Show(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
};

// The program's own captions, used exactly as they stand.
inline constexpr const char* kProgramCaption = "KORVA QuillonVR Program";
inline constexpr const char* kSerialCaption = "KORVA Quillon Program";

}  // namespace qvr
