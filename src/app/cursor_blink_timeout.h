// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

namespace qvr {

// Text cursors stop blinking after a while without a key or a click, as on
// the GNOME desktop: a focused send box otherwise repaints twice a second
// for as long as the station runs, more often than the receiver itself
// paints. The cursor stays shown; the next key or click anywhere in the
// program brings the desktop's blinking back.
class CursorBlinkTimeout final : public QObject {
 public:
  static constexpr int kDefaultTimeoutMs = 10000;

  explicit CursorBlinkTimeout(QObject* parent, int timeoutMs = kDefaultTimeoutMs);
  ~CursorBlinkTimeout() override;

  bool Blinking() const { return stoppedFlashTime_ < 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Stop();
  void Resume();

  QTimer timer_;
  int stoppedFlashTime_ = -1;  // the desktop's flash time while stopped
};

}  // namespace qvr
