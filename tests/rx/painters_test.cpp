// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "common/display_tables.h"
#include "platform/memory/pixel_surface.h"
#include "rx/hell_plot_painter.h"
#include "rx/waterfall_painter.h"

namespace qvr {
namespace {

// Paints on in-memory surfaces and reads single pixels back to pin down the geometry and shades of
// both receive displays. The waterfall painter writes each spectrum into the bottom row, and a
// separate Scroll call moves the picture up. The plot painter draws each dot into two copies of
// the text line while PlotRow counts from 27 down to 0, then shifts the strip two pixels left, and
// after 260 columns it feeds a line. The surfaces must have the sizes given to ComputeScrollRects
// here, as both painters take their rectangles from it.
const ScrollRects kRects = ComputeScrollRects(600, 81, 521, 433);
using Magnitudes = std::array<float, kWaterfallColumns>;

// The columns come back in ascending order, so the result can be compared directly with a list.
std::vector<int> ColumnsOf(const Surface& s, int y, ColorRef colour) {
  std::vector<int> xs;
  for (int x = 0; x < s.Width(); ++x) {
    if (s.Pixel(x, y) == colour) xs.push_back(x);
  }
  return xs;
}

TEST(WaterfallPainter, GreyLevelsOfGainTimesMagnitude) {
  struct Case {
    float magnitude;
    ColorRef colour;
  };
  // With a gain of 4 the shade is 255 minus the product, cut to a whole number and limited to 255:
  // 10 gives 40 and so 215 (D7), 63.7 gives 254 and so 1, and 0.2 gives 0 and stays white.
  const std::array cases{Case{10.0f, 0x00D7D7D7}, Case{63.9f, 0x00000000}, Case{63.7f, 0x00010101},
                         Case{0.2f, 0x00FFFFFF},  Case{0.0f, 0x00FFFFFF},  Case{1.0e30f, 0x00000000}};
  PixelSurface surface(600, 81, kRed);
  WaterfallPainter painter(kRects);
  Magnitudes m{};
  for (size_t i = 0; i < cases.size(); ++i) m[300 + i] = cases[i].magnitude;
  // A tune bin of -1000 keeps the coloured markers off the picture, which leaves the grey levels
  // alone in the row.
  painter.PaintSpectrumLine(surface, m, Speed::Cpm3, 4.0f, -1000);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(surface.Pixel(300 + static_cast<int>(i), 80), cases[i].colour) << cases[i].magnitude;
  }
  EXPECT_EQ(ColumnsOf(surface, 80, kRed).size(), 0u);    // every column painted
  EXPECT_EQ(ColumnsOf(surface, 79, kRed).size(), 600u);  // only the bottom row
}

TEST(WaterfallPainter, MarkersAtTuneBinAndScanEdgesOnlyWhereOnThePicture) {
  struct Case {
    int mode;
    int32_t tuneBin;
    std::vector<int> cyan;
    std::vector<int> red;
  };
  // The red edges lie 40 columns from the tune bin, or 15 in mode 2: 223 gives 183 and 263, 186
  // gives 171 and 201. Each marker is clipped by itself, so bin 600 is off the picture while its
  // left edge at 560 shows. At the INT32 limits, adding the distance in 32 bits would overflow.
  const std::vector<Case> cases{
      {0, 223, {223}, {183, 263}}, {2, 186, {186}, {171, 201}}, {0, 600, {}, {560}},    {0, -319, {}, {}},
      {1, 20, {20}, {60}},         {0, INT32_MAX, {}, {}},      {0, INT32_MIN, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tuneBin);
    PixelSurface surface(600, 81);
    WaterfallPainter(kRects).PaintSpectrumLine(surface, Magnitudes{}, SpeedFromIndex(c.mode), 4.0f, c.tuneBin);
    EXPECT_EQ(ColumnsOf(surface, 80, kCyan), c.cyan);
    EXPECT_EQ(ColumnsOf(surface, 80, kRed), c.red);
  }
}

TEST(WaterfallPainter, At12CharsColumnZeroKeepsItsPixel) {
  PixelSurface surface(600, 81);
  // Columns 0 and 513 sit just outside the range 1 to 512 painted at this speed; the lime pixels
  // show that they are left alone.
  surface.SetPixel(0, 80, kLime);
  surface.SetPixel(513, 80, kLime);
  Magnitudes m{};
  // 100 times the gain of 4 exceeds 255, so each painted column is black and easy to find.
  m.fill(100.0f);
  WaterfallPainter(kRects).PaintSpectrumLine(surface, m, Speed::Cpm12, 4.0f, -1000);
  EXPECT_EQ(surface.Pixel(0, 80), kLime);
  EXPECT_EQ(surface.Pixel(513, 80), kLime);
  EXPECT_EQ(ColumnsOf(surface, 80, kBlack), [] {
    std::vector<int> xs;
    for (int x = 1; x <= 512; ++x) xs.push_back(x);
    return xs;
  }());
}

TEST(WaterfallPainter, OverloadLineAndScroll) {
  PixelSurface surface(600, 81);
  WaterfallPainter painter(kRects);
  // One scroll should bring this pixel from row 1 to row 0, which shows that the move includes the
  // last column and the top row.
  surface.SetPixel(599, 1, kLime);
  painter.PaintOverloadLine(surface);
  EXPECT_EQ(ColumnsOf(surface, 80, kRed).size(), 600u);
  painter.Scroll(surface);
  EXPECT_EQ(ColumnsOf(surface, 79, kRed).size(), 600u);
  EXPECT_EQ(ColumnsOf(surface, 80, kRed).size(), 600u);  // kept until painted over
  EXPECT_EQ(surface.Pixel(599, 0), kLime);
}

// The dot for PlotRow r has level 28 - r. Returns the lines completed.
int PlotFrames(HellPlotPainter& plot, Surface& surface, int frames) {
  int lines = 0;
  // The level is worked out from PlotRow before PaintDot moves it on: row 27 gets level 1 and row
  // 0 gets level 28, so each row has a level of its own.
  for (int f = 0; f < frames; ++f) lines += plot.PaintDot(surface, 28 - plot.PlotRow());
  return lines;
}
ColorRef RowColour(int plotRow) { return kGreyMap[255 - (28 - plotRow)]; }

TEST(HellPlotPainter, FirstDotAndFullColumnPositions) {
  PixelSurface surface(521, 433);
  HellPlotPainter plot(kRects);
  plot.Activate();
  PlotFrames(plot, surface, 1);  // PlotRow 27: rows 404 and 432
  int painted = 0;
  for (ColorRef c : surface.Pixels()) painted += c != kWhite;
  // A single dot covers four pixels: two side by side in the upper copy and two in the lower,
  // which lies 28 rows down and two columns to the right.
  EXPECT_EQ(painted, 4);
  for (auto [x, y] : {std::pair{517, 404}, {518, 404}, {519, 432}, {520, 432}}) {
    EXPECT_EQ(surface.Pixel(x, y), RowColour(27)) << x << "," << y;
  }
  EXPECT_EQ(plot.PlotRow(), 26);

  // With the first dot this makes 27 frames; the shift waits for the 28th, so the first dot is
  // still where it was painted.
  PlotFrames(plot, surface, 26);  // up to PlotRow 1: no shift yet
  EXPECT_EQ(plot.PlotRow(), 0);
  EXPECT_EQ(plot.PlotColumn(), 0);
  EXPECT_EQ(surface.Pixel(517, 404), RowColour(27));

  PlotFrames(plot, surface, 1);  // PlotRow 0 (rows 377 and 405), then the shift
  EXPECT_EQ(plot.PlotRow(), 27);
  EXPECT_EQ(plot.PlotColumn(), 1);
  for (int r = 0; r <= 27; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(surface.Pixel(515, 377 + r), RowColour(r));  // upper copy, two to the left
    EXPECT_EQ(surface.Pixel(516, 377 + r), RowColour(r));
    EXPECT_EQ(surface.Pixel(517, 377 + r), kWhite);        // took the empty right edge
    EXPECT_EQ(surface.Pixel(517, 405 + r), RowColour(r));  // lower copy, two to the left
    EXPECT_EQ(surface.Pixel(520, 405 + r), RowColour(r));  // rightmost columns keep theirs
  }
}

TEST(HellPlotPainter, LineFeedAfter260ColumnsClearsTheStrip) {
  PixelSurface surface(521, 433);
  HellPlotPainter plot(kRects);
  plot.Activate();
  // 260 columns of 28 dots are 7280 frames; stopping one short leaves the last dot of the last
  // column to be painted.
  EXPECT_EQ(PlotFrames(plot, surface, 260 * 28 - 1), 0);
  EXPECT_EQ(plot.PlotColumn(), 259);
  EXPECT_EQ(plot.PlotRow(), 0);
  // After 259 shifts of two pixels, what was painted at x = 518 has moved 518 pixels and reached
  // the left edge.
  EXPECT_EQ(surface.Pixel(0, 377), RowColour(0)) << "no line feed yet: the text fills the strip";
  // Row 321 is 56 rows above the strip's top row 377. Sampling it now shows that the text found
  // there later arrived with the line feed.
  const ColorRef aboveBefore = surface.Pixel(515, 321);

  EXPECT_EQ(PlotFrames(plot, surface, 1), 1);  // 7280th frame: shift, line feed and clearing
  EXPECT_EQ(plot.PlotColumn(), 0);
  EXPECT_EQ(plot.PlotRow(), 27);
  EXPECT_EQ(aboveBefore, kWhite);
  for (int r = 0; r <= 27; ++r) EXPECT_EQ(surface.Pixel(515, 321 + r), RowColour(r)) << r;  // moved up 56 rows
  // Clearing leaves a black frame on the strip's outermost pixels, rows 377 and 432 and columns 0
  // and 520; the next loop checks white just inside it.
  for (auto [x, y] : {std::pair{0, 377}, {0, 432}, {520, 400}, {260, 377}, {260, 432}}) {
    EXPECT_EQ(surface.Pixel(x, y), kBlack) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{1, 378}, {519, 431}, {517, 404}, {260, 400}}) {
    EXPECT_EQ(surface.Pixel(x, y), kWhite) << x << "," << y;
  }
}

TEST(HellPlotPainter, ThresholdActsAtEverySpeed) {
  struct Case {
    float peak;
    ColorRef colour;
  };
  for (int mode : {0, 1, 2}) {
    // The threshold of 10 is taken off before the gain of 4 applies: 12.5 leaves 2.5, level 10 and
    // shade 245 (F5); 9 lies below it and stays white; 73.75 leaves 63.75, which is level 255 and
    // black.
    for (const Case& c : {Case{12.5f, 0x00F5F5F5}, Case{9.0f, kWhite}, Case{73.75f, kBlack}}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " peak " << c.peak);
      PixelSurface surface(521, 433, kRed);
      HellPlotPainter plot(kRects);
      Magnitudes m{};
      m[200] = c.peak;
      plot.PaintDot(surface, PeakScanLevel(m, SpeedFromIndex(mode), 200, 4.0f, 10.0f));
      EXPECT_EQ(surface.Pixel(517, 404), c.colour);
    }
  }
}

TEST(HellPlotPainter, PeakScanStaysInsideTheComputedColumns) {
  // Guards on both sides: reading past either end would find them.
  std::array<float, kWaterfallColumns + 2 * 64> guarded{};
  // The scan returns a maximum, so one read in the 64 floats on either side would bring back 1e9
  // and fail the comparison.
  guarded.fill(1.0e9f);
  std::span<float, kWaterfallColumns> m(guarded.data() + 64, kWaterfallColumns);
  std::fill(m.begin(), m.end(), 0.0f);
  m[0] = 7.0f;
  m[1] = 3.0f;
  // Column 259 lies just outside the first case's range of 260 to 340, so a scan starting one
  // column early would return 500 instead of 100.
  m[259] = 500.0f;
  m[260] = 100.0f;
  m[512] = 4.0f;
  m[513] = 50.0f;
  m[599] = 9.0f;
  struct Case {
    int mode;
    int32_t tuneBin;
    float peak;
  };
  // The cases around the edges differ by one bin: -40 still reaches column 0 and finds 7, while
  // -41 ends at -1 and finds nothing; 639 starts at 599, and 640 is past it. In mode 2, bin 5
  // covers -10 to 20, but the scan begins at column 1 and gives 3, not the 7 in column 0.
  const std::array cases{
      Case{0, 300, 100.0f},  // 260..340
      Case{0, 10, 7.0f},     // reaches below 0: the inside part counts
      Case{0, 590, 9.0f},    // reaches past 599
      Case{0, -319, 0.0f},      Case{0, -41, 0.0f},       Case{0, -40, 7.0f}, Case{0, 640, 0.0f}, Case{0, 639, 9.0f},
      Case{0, INT32_MAX, 0.0f}, Case{0, INT32_MIN, 0.0f}, Case{2, 5, 3.0f},  // column 0 is another speed's
      Case{2, 510, 4.0f},                                                    // so are 513 and above
      Case{2, 560, 0.0f},
  };
  for (const Case& c : cases) {
    // Half the width of the scan, the same distances at which the waterfall draws its red edges.
    const int h = c.mode == 2 ? 15 : 40;
    EXPECT_EQ(PeakNearTune(m, SpeedFromIndex(c.mode), c.tuneBin, h), c.peak)
        << "mode " << c.mode << " tuneBin " << c.tuneBin;
  }
}

}  // namespace
}  // namespace qvr
