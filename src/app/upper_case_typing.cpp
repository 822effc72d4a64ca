// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/upper_case_typing.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace qvr {

char16_t UpperCaseTypedCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool UpperCaseTyping::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  if (text.size() != 1) return false;
  const char16_t c = text.at(0).unicode();
  const char16_t upper = UpperCaseTypedCharacter(c);
  if (upper == c) return false;
  // Deliver the same key with the capital as its text; the box inserts that.
  QKeyEvent replacement(QEvent::KeyPress, key->key(), key->modifiers(), QString(QChar(upper)), key->isAutoRepeat(),
                        static_cast<ushort>(key->count()));
  QCoreApplication::sendEvent(watched, &replacement);
  return true;
}

}  // namespace qvr
