// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace qvr {

// A colour as the program stores it: 0x00BBGGRR.
using ColorRef = uint32_t;

inline constexpr ColorRef kWhite = 0x00FFFFFF;
inline constexpr ColorRef kBlack = 0x00000000;
inline constexpr ColorRef kRed = 0x000000FF;
inline constexpr ColorRef kCyan = 0x00FFFF00;
inline constexpr ColorRef kLime = 0x0000FF00;

// Left, top, right, bottom; right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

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
