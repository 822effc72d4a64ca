// SPDX-License-Identifier: GPL-3.0-or-later
// Two stations in one process over a real sound server: A transmits, B's
// Hell plot prints what A sent.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/image_view.h"
#include "app/main_window.h"
#include "app/radio_group.h"
#include "over_the_air/station_fixture.h"
#include "station/station.h"
#include "tx/glyph_table.h"

namespace qvr {
namespace {

// The plot strip read back as the frame sequence it was painted from: the
// upper copy's dot of every completed column, oldest column first, bottom
// row first. True where the dot is darker than mid-grey.
std::vector<bool> ReceivedFrames(const MainWindowProbe& form) {
  ImageSurface& plot = form.Image("plot")->Surface();
  const int width = plot.Width();
  std::vector<bool> frames;
  const int columns = (width - 1) / 2 - 1;
  for (int j = columns - 1; j >= 0; --j) {
    const int x = width - 6 - 2 * j;
    for (int row = 27; row >= 0; --row) {
      const int level = 255 - static_cast<int>(plot.Pixel(x, 377 + row) & 0xFF);
      frames.push_back(level > 127);
    }
  }
  return frames;
}

// What the font says the frames of `text` are: two frames per Hell pixel,
// columns left to right, rows bottom to top; a space is four blank columns.
std::vector<bool> ExpectedFrames(const std::string& text) {
  std::vector<bool> frames;
  for (char c : text) {
    if (c == ' ') {
      frames.insert(frames.end(), 4 * 28, false);
      continue;
    }
    const GlyphRecord& glyph = GlyphFor(static_cast<uint8_t>(c));
    for (uint32_t col = 0; col < glyph.columnCount; ++col) {
      for (int row = 0; row < 14; ++row) {
        const bool on = (glyph.columns[col] >> row) & 1u;
        frames.push_back(on);
        frames.push_back(on);
      }
    }
  }
  return frames;
}

// The best agreement of `expected` anywhere in `received`, as a fraction.
// The analysis window spans four Hell pixels, so the receiver smears every
// edge over a few frames: only frames two or more away from an edge count.
double BestMatch(const std::vector<bool>& received, const std::vector<bool>& expected) {
  std::vector<size_t> steady;
  for (size_t i = 2; i + 2 < expected.size(); ++i) {
    if (std::all_of(expected.begin() + static_cast<long>(i) - 2, expected.begin() + static_cast<long>(i) + 3,
                    [&](bool v) { return v == expected[i]; })) {
      steady.push_back(i);
    }
  }
  double best = 0.0;
  if (received.size() < expected.size() || steady.empty()) return best;
  for (size_t offset = 0; offset + expected.size() <= received.size(); ++offset) {
    size_t same = 0;
    for (size_t i : steady) same += received[offset + i] == expected[i];
    best = std::max(best, static_cast<double>(same) / static_cast<double>(steady.size()));
  }
  return best;
}

class TwoStationTest : public RealStationTest {
 protected:
  // Both stations at 12 characters per minute, tuned to 1000 Hz. The
  // receiver's sensitivity and threshold make the plot nearly black and white.
  static void PrepareStations(TestStation& a, TestStation& b) {
    for (TestStation* s : {&a, &b}) {
      ASSERT_TRUE(s->activated);
      s->Window().ChooseSpeed(2);
    }
    b.Window().Find<QSlider>("sensitivitySlider")->setValue(14);
    b.Window().Find<QSlider>("thresholdSlider")->setValue(100);
    ASSERT_TRUE(a.messages.shown.empty() && b.messages.shown.empty());
  }
};

TEST_F(TwoStationTest, TypedTextPrintsOnTheOtherStation) {
  TestStation a;
  TestStation b;
  PrepareStations(a, b);
  const std::string text = "HI";
  a.Window().Box("sendBox")->setPlainText(QString::fromStdString(text));
  a.Window().Click("txButton");
  // 1.1 s of primed silence, two 3.9 s glyphs, then the analysis delay:
  // wait until B's plot shows the text, with a generous limit.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return BestMatch(ReceivedFrames(b.Window()), ExpectedFrames(text)) > 0.95; }, 40000));
  a.Window().Click("txButton");
  EXPECT_EQ(a.Window().Box("sentBox")->toPlainText().left(2), "HI");

  const std::vector<bool> received = ReceivedFrames(b.Window());
  const double match = BestMatch(received, ExpectedFrames(text));
  EXPECT_GT(match, 0.95) << "agreement of B's plot with the font";
  // Other glyphs of the same width fit clearly worse: the plot shows "HI".
  for (const char* other : {"IH", "NV", "EL"}) {
    EXPECT_LT(BestMatch(received, ExpectedFrames(other)), match - 0.05) << other;
  }

  // The waterfall's darkest column of the newest rows is the tuned one.
  ImageSurface& waterfall = b.Window().Image("waterfall")->Surface();
  int darkest = -1;
  int darkestLevel = -1;
  for (int x = 0; x < 512; ++x) {
    int level = 0;
    for (int y = 40; y < 80; ++y) level += 255 - static_cast<int>(waterfall.Pixel(x, y) & 0xFF);
    if (x != 186 && x != 171 && x != 201 && level > darkestLevel) {  // skip the marker columns
      darkestLevel = level;
      darkest = x;
    }
  }
  EXPECT_NEAR(darkest, 186, 2);
}

TEST_F(TwoStationTest, BeaconIsPrintedTwice) {
  TestStation a;
  TestStation b;
  PrepareStations(a, b);
  a.Window().Box("beaconBox")->setPlainText("HI");
  a.Window().Click("beaconButton");
  a.Window().Click("txButton");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return a.Window().Box("sentBox")->toPlainText().startsWith("HIHI") &&
               BestMatch(ReceivedFrames(b.Window()), ExpectedFrames("HIHI")) > 0.95;
      },
      60000));
  a.Window().Click("txButton");
  ASSERT_GE(a.Window().Box("sentBox")->toPlainText().size(), 4);
  EXPECT_EQ(a.Window().Box("sentBox")->toPlainText().left(4), "HIHI");
  EXPECT_GT(BestMatch(ReceivedFrames(b.Window()), ExpectedFrames("HIHI")), 0.95);
}

}  // namespace
}  // namespace qvr
