// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/image_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace qvr {

ImageView::ImageView(int surfaceWidth, int surfaceHeight, QWidget* parent)
    : QWidget(parent), surface_(surfaceWidth, surfaceHeight) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, surface_.Image());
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
