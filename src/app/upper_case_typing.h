// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace qvr {

// Upper-cases typed letters a to z in the text boxes it is installed on.
// Nothing else changes: digits, punctuation, control keys and characters above
// code 127 pass as they are (no locale-aware case mapping), and pasted text
// keeps its case because it never arrives as a key press.
class UpperCaseTyping final : public QObject {
 public:
  explicit UpperCaseTyping(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The one character rule, exposed for tests.
char16_t UpperCaseTypedCharacter(char16_t c);

}  // namespace qvr
