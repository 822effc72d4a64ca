// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/image_surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qvr {

// Keeps the picture as 32-bit rows, with one bounding rectangle of what was written since
// TakeChanged() last ran. SetPixel() and CopyRect() write the rows and report the area to
// Changed(), while FillRectOutlined() goes through SetPixel(). Colours swap red and blue on the
// way in and back on the way out: 0x00FF8000 is stored as 0xFF0080FF.
QRgb ToQRgb(ColorRef c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

ColorRef FromQRgb(QRgb rgb) {
  return static_cast<ColorRef>(qRed(rgb)) | (static_cast<ColorRef>(qGreen(rgb)) << 8) |
         (static_cast<ColorRef>(qBlue(rgb)) << 16);
}

ImageSurface::ImageSurface(int width, int height) : image_(width, height, QImage::Format_RGB32) {
  image_.fill(ToQRgb(kWhite));
}

void ImageSurface::SetPixel(int x, int y, ColorRef colour) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToQRgb(colour);
  Changed(x, y, x + 1, y + 1);
}

void ImageSurface::Changed(int left, int top, int right, int bottom) {
  // Painting goes row by row; extend the rectangle without building a QRect
  // for every pixel.
  if (changed_.isNull()) {
    // QRect edges are inclusive while the arguments end one past the area, hence the - 1: pixel
    // (5, 7) arrives as 5, 7, 6, 8 and is kept as a 1 by 1 rectangle.
    changed_.setCoords(left, top, right - 1, bottom - 1);
    return;
  }
  if (left < changed_.left()) changed_.setLeft(left);
  if (top < changed_.top()) changed_.setTop(top);
  if (right - 1 > changed_.right()) changed_.setRight(right - 1);
  if (bottom - 1 > changed_.bottom()) changed_.setBottom(bottom - 1);
}

QRect ImageSurface::TakeChanged() { return std::exchange(changed_, QRect()); }

ColorRef ImageSurface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return kWhite;
  return FromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void ImageSurface::CopyRect(const Rect& dest, const Rect& source) {
  // Clip both rectangles together so that every copied pixel is inside.
  int w = std::min(dest.right - dest.left, source.right - source.left);
  int h = std::min(dest.bottom - dest.top, source.bottom - source.top);
  int sx = source.left, sy = source.top, dx = dest.left, dy = dest.top;
  // A negative start on either side moves both rectangles by the larger overhang: sx = -3, dx = 2,
  // w = 10 becomes sx = 0, dx = 5, w = 7.
  const int shiftX = std::max({0, -sx, -dx});
  const int shiftY = std::max({0, -sy, -dy});
  sx += shiftX;
  dx += shiftX;
  w -= shiftX;
  sy += shiftY;
  dy += shiftY;
  h -= shiftY;
  w = std::min({w, image_.width() - sx, image_.width() - dx});
  h = std::min({h, image_.height() - sy, image_.height() - dy});
  if (w <= 0 || h <= 0) return;
  Changed(dx, dy, dx + w, dy + h);
  const size_t bytes = static_cast<size_t>(w) * sizeof(QRgb);
  // Rows in the order that never overwrites a row before it is read.
  if (dy <= sy) {
    for (int r = 0; r < h; ++r) {
      std::memmove(image_.scanLine(dy + r) + dx * 4, image_.constScanLine(sy + r) + sx * 4, bytes);
    }
  } else {
    // Moving down, the last row goes first; memmove handles overlap within a row.
    for (int r = h - 1; r >= 0; --r) {
      std::memmove(image_.scanLine(dy + r) + dx * 4, image_.constScanLine(sy + r) + sx * 4, bytes);
    }
  }
}

// The outline takes the rectangle's own edge pixels, right and bottom being exclusive; SetPixel()
// skips whatever lies outside the image.
void ImageSurface::FillRectOutlined(const Rect& rect, ColorRef fill, ColorRef outline) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const bool edge = y == rect.top || y == rect.bottom - 1 || x == rect.left || x == rect.right - 1;
      SetPixel(x, y, edge ? outline : fill);
    }
  }
}

}  // namespace qvr
