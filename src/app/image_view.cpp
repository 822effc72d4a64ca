// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/image_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace qvr {

// Copies an off-screen surface to the widget unscaled, so a pointer position is also a surface
// position. Qt skips the background fill for opaque painting, so the widget must not outgrow its
// surface.
ImageView::ImageView(int surfaceWidth, int surfaceHeight, QWidget* parent)
    : QWidget(parent), surface_(surfaceWidth, surfaceHeight) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::ShowChanges() {
  const QRect changed = surface_.TakeChanged();
  // Null means nothing was painted, so no repaint is queued.
  if (!changed.isNull()) update(changed);
}

void ImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  // Source and target use the same rectangle, which keeps partial repaints aligned.
  painter.drawImage(area.topLeft(), surface_.Image(), area);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit MouseMovedAt(p.x(), p.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  // A press released beyond the edge still reports here, with its column.
  const QPoint p = event->position().toPoint();
  emit MouseReleasedAt(p.x(), p.y());
}

}  // namespace qvr
