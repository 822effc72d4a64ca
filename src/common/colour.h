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

}  // namespace qvr
