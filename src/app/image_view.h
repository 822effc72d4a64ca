// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "platform/qt/image_surface.h"

namespace qvr {

// A fixed drawing surface on the window. The surface keeps its size when the
// control is narrowed: only the visible part is shown. Reports pointer moves
// and button releases with the pointer's column.
class ImageView final : public QWidget {
  Q_OBJECT
 public:
  ImageView(int surfaceWidth, int surfaceHeight, QWidget* parent);
  ImageSurface& Surface() { return surface_; }
  // Repaints only what was painted on the surface since the last call.
  void ShowChanges();

 signals:
  void MouseMovedAt(int x, int y);
  void MouseReleasedAt(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ImageSurface surface_;
};

}  // namespace qvr
