// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tx/send_boxes.h"

class QPlainTextEdit;

namespace qvr {

// The text feed's view of the window's three text boxes. Works on the boxes'
// documents directly: the system clipboard is never touched, so whatever the
// operator copied survives a transmission.
class SendBoxFeed final : public SendBoxes {
 public:
  SendBoxFeed(QPlainTextEdit& sendBox, QPlainTextEdit& sentBox, QPlainTextEdit& beaconBox)
      : sendBox_(sendBox), sentBox_(sentBox), beaconBox_(beaconBox) {}

  std::optional<char32_t> TakeFirstCharacter() override;
  void InsertIntoSentBox(char32_t c) override;
  size_t CopyBeaconIntoSendBox() override;
  void ClearSendBox() override;

 private:
  QPlainTextEdit& sendBox_;
  QPlainTextEdit& sentBox_;
  QPlainTextEdit& beaconBox_;
};

}  // namespace qvr
