// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cursor_blink_timeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

#include <utility>

namespace qvr {

// Runs a single-shot timer that each key press, mouse press or input method event restarts through
// an application-wide event filter; when it runs out, the application's cursor flash time is set
// to 0. The previous value waits in stoppedFlashTime_ until Resume, which the destructor also
// calls.
CursorBlinkTimeout::CursorBlinkTimeout(QObject* parent, int timeoutMs) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(timeoutMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Stop(); });
  QCoreApplication::instance()->installEventFilter(this);
  timer_.start();
}

CursorBlinkTimeout::~CursorBlinkTimeout() { Resume(); }

bool CursorBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
      Resume();
      timer_.start();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void CursorBlinkTimeout::Stop() {
  // A second stop would save 0 as the flash time and lose the desktop's value.
  if (!Blinking()) return;
  // Text controls follow a change of the flash time at once; below 2 ms they
  // show the cursor steadily.
  stoppedFlashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
  QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CursorBlinkTimeout::Resume() {
  if (Blinking()) return;
  QGuiApplication::styleHints()->setCursorFlashTime(std::exchange(stoppedFlashTime_, -1));
}

}  // namespace qvr
