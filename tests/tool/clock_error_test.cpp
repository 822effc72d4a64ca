// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's sender clock error: tones scale by (1 + ppm x 1e-6) and
// stay clean, the keyed text starts, ends and lasts as the sender's card
// plays it, and 0 leaves the simulator as it was.
#include "tool/clock_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <vector>

#include "tool/channel_simulator.h"
#include "tool/hell_encoder.h"
#include "tool/tool_commands.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

constexpr double kFs = 11025.0;
constexpr double kPi = std::numbers::pi;

// The frequency from the upward zero crossings in [from, to), each placed
// between its two samples by a straight line.
double ZeroCrossingHz(const std::vector<int16_t>& x, size_t from, size_t to) {
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double at = static_cast<double>(i - 1) + static_cast<double>(-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  return (crossings - 1) * kFs / (last - first);
}

// Where the keying starts and ends: the first and the last sample whose
// magnitude reaches `level`.
struct Keyed {
  size_t first;
  size_t last;
};
Keyed KeyedSpan(const std::vector<int16_t>& x, int level) {
  const auto loud = [level](int16_t s) { return std::abs(static_cast<int>(s)) >= level; };
  const auto first = std::find_if(x.begin(), x.end(), loud);
  const auto last = std::find_if(x.rbegin(), x.rend(), loud);
  return {static_cast<size_t>(first - x.begin()), static_cast<size_t>(x.rend() - last) - 1};
}

std::vector<int16_t> WithClockError(const std::vector<int16_t>& in, double ppm) {
  ChannelSettings s;
  s.senderClockPpm = ppm;
  return SimulateChannel(in, s);
}

TEST(ClockErrorTest, ToneScalesByTheClockAndStaysAPureSine) {
  struct Case {
    double ppm;
    double hz;
  };
  // Both limits, small errors, and tones near the ends of the band.
  const Case cases[] = {{-10000.0, 1000.0}, {-1000.0, 1000.0}, {-100.0, 2000.0},  {20.0, 1000.0},    {100.0, 1000.0},
                        {1000.0, 300.0},    {10000.0, 1000.0}, {10000.0, 4500.0}, {-10000.0, 4800.0}};
  const size_t n = 2 * 11025;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ppm << " ppm, " << c.hz << " Hz");
    const std::vector<int16_t> out = WithClockError(test::Tone(c.hz, n, 20000.0), c.ppm);
    const double ratio = 1.0 + c.ppm * 1e-6;
    ASSERT_EQ(out.size(), static_cast<size_t>(std::ceil(n / ratio)));
    // Away from the ends, where the interpolation reaches past the recording.
    const size_t from = 200, to = out.size() - 200;
    // Straight-line crossings of a sampled sine are good to about 1 ppm.
    EXPECT_NEAR(ZeroCrossingHz(out, from, to) / c.hz, ratio, 3e-6);
    // The sine the receiving card would take, sample for sample: only the
    // input's and the output's rounding are left (a straight-line
    // interpolation would be hundreds off at 1000 Hz).
    double squares = 0.0, worst = 0.0;
    for (size_t m = from; m < to; ++m) {
      const double wanted = 20000.0 * std::sin(2 * kPi * c.hz * ratio * static_cast<double>(m) / kFs);
      const double error = out[m] - wanted;
      squares += error * error;
      worst = std::max(worst, std::abs(error));
    }
    EXPECT_LT(std::sqrt(squares / static_cast<double>(to - from)), 0.6);
    EXPECT_LT(worst, 2.5);
  }
}

TEST(ClockErrorTest, KeyedTextStartsEndsAndLastsAsTheSendersCardPlaysIt) {
  // 17 s of keying: 100 ppm moves its end by 19 samples.
  std::vector<int16_t> text(2000, 0);
  const std::vector<int16_t> keyed = EncodeTextToSamples(U"CQ DE", EncodeSettings{Speed::Cpm12, 1000.0f, {}});
  text.insert(text.end(), keyed.begin(), keyed.end());
  text.resize(text.size() + 2000, 0);
  const Keyed sent = KeyedSpan(text, 15000);
  ASSERT_GT(sent.last - sent.first, 17u * 11025);
  for (const double ppm : {-10000.0, -1000.0, -100.0, 100.0, 1000.0, 10000.0}) {
    SCOPED_TRACE(testing::Message() << ppm << " ppm");
    const double ratio = 1.0 + ppm * 1e-6;
    const std::vector<int16_t> out = WithClockError(text, ppm);
    EXPECT_EQ(out.size(), static_cast<size_t>(std::ceil(text.size() / ratio)));
    const Keyed heard = KeyedSpan(out, 15000);
    EXPECT_NEAR(static_cast<double>(heard.first), sent.first / ratio, 2.0);
    EXPECT_NEAR(static_cast<double>(heard.last), sent.last / ratio, 2.0);
    EXPECT_NEAR(static_cast<double>(heard.last - heard.first), (sent.last - sent.first) / ratio, 3.0);
  }
}

TEST(ClockErrorTest, ZeroPpmLeavesTheCommandsOutputByteForByte) {
  const test::TempFolder dir = test::ScratchFolder();
  test::WriteWav(dir / "in.wav", EncodeTextToSamples(U"TEST", EncodeSettings{Speed::Cpm12, 1000.0f, {}}));
  const std::string in = (dir / "in.wav").string();
  const auto run = [&](std::vector<std::string> args, const std::string& name) {
    std::ostringstream out, err;
    args.insert(args.end(), {"--snr", "-10", "--drift", "1.5", in, (dir / name).string()});
    EXPECT_EQ(RunSimulate(args, out, err), 0) << err.str();
    std::ifstream file(dir / name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
  };
  const std::vector<char> plain = run({}, "plain.wav");
  ASSERT_GT(plain.size(), 44u);
  EXPECT_EQ(run({"--ppm", "0"}, "zero.wav"), plain);
  EXPECT_EQ(run({"--ppm=-0"}, "minus-zero.wav"), plain);
  EXPECT_NE(run({"--ppm", "1"}, "one.wav"), plain);
}

}  // namespace
}  // namespace qvr
