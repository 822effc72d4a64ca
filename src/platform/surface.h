// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/colour.h"

namespace qvr {

// A fixed-size picture that the receive displays paint. x = 0 at the left,
// y = 0 at the top.
//
// Contract: SetPixel outside the surface has no effect. CopyRect copies the
// source rectangle onto the destination rectangle of the same size on the
// same surface as if through a temporary copy (overlap is fine); parts outside
// the surface are clipped. FillRectOutlined fills the rectangle with `fill`
// and draws its one-pixel border in `outline`.
class Surface {
 public:
  virtual ~Surface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetPixel(int x, int y, ColorRef colour) = 0;
  virtual ColorRef Pixel(int x, int y) const = 0;
  virtual void CopyRect(const Rect& dest, const Rect& source) = 0;
  virtual void FillRectOutlined(const Rect& rect, ColorRef fill, ColorRef outline) = 0;
};

}  // namespace qvr
