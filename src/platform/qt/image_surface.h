// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include "platform/surface.h"

namespace qvr {

// A drawing surface backed by a QImage, which the window shows. Colours are
// converted from the program's 0x00BBGGRR to Qt's 0xAARRGGBB on the way in.
class ImageSurface final : public Surface {
 public:
  ImageSurface(int width, int height);

  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  void SetPixel(int x, int y, ColorRef colour) override;
  ColorRef Pixel(int x, int y) const override;
  void CopyRect(const Rect& dest, const Rect& source) override;
  void FillRectOutlined(const Rect& rect, ColorRef fill, ColorRef outline) override;

  const QImage& Image() const { return image_; }
  // What changed since the last call: the bounding rectangle of every pixel
  // written, so the window repaints that region instead of the picture.
  QRect TakeChanged();

 private:
  void Changed(int left, int top, int right, int bottom);

  QImage image_;
  QRect changed_;
};

QRgb ToQRgb(ColorRef colour);
ColorRef FromQRgb(QRgb rgb);

}  // namespace qvr
