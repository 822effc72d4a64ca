// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/send_box_feed.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace qvr {

std::optional<char32_t> SendBoxFeed::TakeFirstCharacter() {
  const QString text = sendBox_.toPlainText();
  std::optional<char32_t> taken;
  if (!text.isEmpty()) {
    // One whole character: a character beyond U+FFFF is two UTF-16 units.
    const int units = (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) ? 2 : 1;
    taken = units == 2 ? QChar::surrogateToUcs4(text.at(0), text.at(1)) : text.at(0).unicode();
    QTextCursor cursor(sendBox_.document());
    cursor.setPosition(0);
    cursor.setPosition(units, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  // The caret goes to the end of what the operator has typed, every step.
  QTextCursor caret = sendBox_.textCursor();
  caret.movePosition(QTextCursor::End);
  sendBox_.setTextCursor(caret);
  return taken;
}

void SendBoxFeed::InsertIntoSentBox(char32_t c) {
  // At the sent box's caret, replacing a selection there as a paste would.
  QTextCursor caret = sentBox_.textCursor();
  caret.insertText(QString::fromUcs4(&c, 1));
  sentBox_.setTextCursor(caret);
}

size_t SendBoxFeed::CopyBeaconIntoSendBox() {
  const QString beacon = beaconBox_.toPlainText();
  QTextCursor caret = sendBox_.textCursor();
  caret.insertText(beacon);
  sendBox_.setTextCursor(caret);
  // Counted as the feed takes them: a character beyond U+FFFF is one.
  return static_cast<size_t>(beacon.toUcs4().size());
}

void SendBoxFeed::ClearSendBox() { sendBox_.clear(); }

}  // namespace qvr
