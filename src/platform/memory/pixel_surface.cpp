// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory/pixel_surface.h"

#include <algorithm>

namespace qvr {

PixelSurface::PixelSurface(int width, int height, ColorRef initial)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), initial) {}

void PixelSurface::SetPixel(int x, int y, ColorRef colour) {
  if (Inside(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = colour;
}

ColorRef PixelSurface::Pixel(int x, int y) const {
  return Inside(x, y) ? pixels_[static_cast<size_t>(y) * width_ + x] : kWhite;
}

void PixelSurface::CopyRect(const Rect& dest, const Rect& source) {
  const int w = std::min(dest.right - dest.left, source.right - source.left);
  const int h = std::min(dest.bottom - dest.top, source.bottom - source.top);
  if (w <= 0 || h <= 0) return;
  // Only the pixels whose source and destination both lie on the surface move.
  const int c0 = std::max({0, -source.left, -dest.left});
  const int c1 = std::min({w, width_ - source.left, width_ - dest.left});
  const int r0 = std::max({0, -source.top, -dest.top});
  const int r1 = std::min({h, height_ - source.top, height_ - dest.top});
  if (c0 >= c1 || r0 >= r1) return;
  const auto cols = static_cast<size_t>(c1 - c0);
  // Through a scratch copy of just that region, so overlapping rectangles
  // behave like a blit. The scratch grows to the largest region moved, never
  // more than the whole picture, and only once a region is moved at all.
  const size_t cells = cols * static_cast<size_t>(r1 - r0);
  if (scratch_.size() < cells) scratch_.resize(cells);
  auto at = [this](int x, int y) { return pixels_.begin() + (static_cast<std::ptrdiff_t>(y) * width_ + x); };
  auto out = scratch_.begin();
  for (int row = r0; row < r1; ++row) {
    out = std::copy_n(at(source.left + c0, source.top + row), cols, out);
  }
  auto in = scratch_.cbegin();
  for (int row = r0; row < r1; ++row) {
    std::copy_n(in, cols, at(dest.left + c0, dest.top + row));
    in += static_cast<std::ptrdiff_t>(cols);
  }
}

void PixelSurface::FillRectOutlined(const Rect& rect, ColorRef fill, ColorRef outline) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const bool edge = y == rect.top || y == rect.bottom - 1 || x == rect.left || x == rect.right - 1;
      SetPixel(x, y, edge ? outline : fill);
    }
  }
}

}  // namespace qvr
