// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pixel_surface.h"

#include <algorithm>

namespace qvr {

// Negative sizes are clamped before the product is taken, so a width of -5 gives an empty picture
// rather than a huge size_t.
PixelSurface::PixelSurface(int width, int height, ColorRef initial)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), initial),
      scratch_(pixels_.size()) {}

void PixelSurface::SetPixel(int x, int y, ColorRef colour) {
  // Rows lie one after another: on a surface 10 wide, (3, 2) is index 2 * 10 + 3 = 23. A write
  // outside is dropped.
  if (Inside(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = colour;
}

ColorRef PixelSurface::Pixel(int x, int y) const {
  return Inside(x, y) ? pixels_[static_cast<size_t>(y) * width_ + x] : kWhite;
}

void PixelSurface::CopyRect(const Rect& dest, const Rect& source) {
  // The smaller of the two extents counts, so nothing is stretched.
  const int w = std::min(dest.right - dest.left, source.right - source.left);
  const int h = std::min(dest.bottom - dest.top, source.bottom - source.top);
  if (w <= 0 || h <= 0) return;
  // Through a scratch copy, so overlapping rectangles behave like a blit.
  scratch_ = pixels_;
  for (int row = 0; row < h; ++row) {
    const int sy = source.top + row;
    const int dy = dest.top + row;
    for (int col = 0; col < w; ++col) {
      const int sx = source.left + col;
      const int dx = dest.left + col;
      // Tested for each pixel, so a rectangle partly off the surface still copies what fits; a
      // destination pixel whose source lies outside keeps its colour.
      if (Inside(sx, sy) && Inside(dx, dy)) {
        pixels_[static_cast<size_t>(dy) * width_ + dx] = scratch_[static_cast<size_t>(sy) * width_ + sx];
      }
    }
  }
}

void PixelSurface::FillRectOutlined(const Rect& rect, ColorRef fill, ColorRef outline) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      // Right and bottom are exclusive: for left 0 and right 4 the edge columns are 0 and 3.
      const bool edge = y == rect.top || y == rect.bottom - 1 || x == rect.left || x == rect.right - 1;
      SetPixel(x, y, edge ? outline : fill);
    }
  }
}

}  // namespace qvr
