// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>

namespace qvr {

// The three text boxes of the transmit side as the text feed sees them. The
// window implements this over its send, sent and beacon boxes. The feed moves
// characters directly and leaves the system clipboard alone.
class SendBoxes {
 public:
  virtual ~SendBoxes() = default;
  // Removes the send box's first character, if any, and puts its caret at the
  // end of its text, also when the box was empty (any selection is dropped).
  virtual std::optional<char32_t> TakeFirstCharacter() = 0;
  // Inserts the character at the sent box's caret, replacing a selection as a
  // paste would.
  virtual void InsertIntoSentBox(char32_t c) = 0;
  // The whole beacon text becomes the send box's content; returns how many
  // characters that put there.
  virtual size_t CopyBeaconIntoSendBox() = 0;
  // Empties the send box (the return to receive drops what was not sent).
  virtual void ClearSendBox() = 0;
};

}  // namespace qvr
