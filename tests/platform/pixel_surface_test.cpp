// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory/pixel_surface.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

// Every pixel is checked because a missing range check could hit a valid one: stored row by row at
// width 4, (4, 0) would land on (0, 1).
TEST(PixelSurface, PixelsOutsideAreIgnored) {
  PixelSurface s(4, 3);
  s.SetPixel(-1, 0, kBlack);
  s.SetPixel(4, 0, kBlack);
  s.SetPixel(0, 3, kBlack);
  for (ColorRef c : s.Pixels()) EXPECT_EQ(c, kWhite);
  s.SetPixel(3, 2, kRed);
  EXPECT_EQ(s.Pixel(3, 2), kRed);
}

TEST(PixelSurface, OverlappingCopyMovesLikeABlit) {
  PixelSurface s(5, 1);
  for (int x = 0; x < 5; ++x) s.SetPixel(x, 0, static_cast<ColorRef>(x));
  // The row 0 1 2 3 4 becomes 2 3 4 3 4.
  s.CopyRect({0, 0, 3, 1}, {2, 0, 5, 1});  // two to the left
  EXPECT_EQ(s.Pixel(0, 0), 2u);
  EXPECT_EQ(s.Pixel(2, 0), 4u);
  EXPECT_EQ(s.Pixel(3, 0), 3u);  // outside the destination: unchanged
  EXPECT_EQ(s.Pixel(4, 0), 4u);
}

TEST(PixelSurface, OutlinedFill) {
  PixelSurface s(4, 4, kRed);
  // Right and bottom are exclusive: columns 0 to 3 and rows 1 to 3 are painted, with the outline
  // inside them.
  s.FillRectOutlined({0, 1, 4, 4}, kWhite, kBlack);
  EXPECT_EQ(s.Pixel(0, 0), kRed);
  EXPECT_EQ(s.Pixel(1, 1), kBlack);
  EXPECT_EQ(s.Pixel(1, 2), kWhite);
  EXPECT_EQ(s.Pixel(3, 2), kBlack);
  EXPECT_EQ(s.Pixel(2, 3), kBlack);
}

}  // namespace
}  // namespace qvr
