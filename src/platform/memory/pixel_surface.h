// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/surface.h"

namespace qvr {

// An in-memory surface: the reference picture for tests and the offline
// decoder. Starts white.
class PixelSurface final : public Surface {
 public:
  PixelSurface(int width, int height, ColorRef initial = kWhite);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPixel(int x, int y, ColorRef colour) override;
  ColorRef Pixel(int x, int y) const override;
  void CopyRect(const Rect& dest, const Rect& source) override;
  void FillRectOutlined(const Rect& rect, ColorRef fill, ColorRef outline) override;

  const std::vector<ColorRef>& Pixels() const { return pixels_; }

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  int width_;
  int height_;
  std::vector<ColorRef> pixels_;
  std::vector<ColorRef> scratch_;
};

}  // namespace qvr
