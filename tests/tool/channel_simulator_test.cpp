// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/channel_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <vector>

#include "tool/audio_reader.h"
#include "tool/tool_commands.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

constexpr double kFs = 11025.0;
constexpr double kPi = std::numbers::pi;

// Power of x at frequency hz over [from, from + n), by a plain DFT sum with a
// Hann window, normalised so that a unit sine gives 1/4.
template <typename T>
double PowerAt(const std::vector<T>& x, size_t from, size_t n, double hz) {
  std::complex<double> sum = 0.0;
  double weights = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * kPi * i / n);
    sum += w * static_cast<double>(x[from + i]) * std::polar(1.0, -2 * kPi * hz * static_cast<double>(from + i) / kFs);
    weights += w;
  }
  return std::norm(sum / weights);
}

// The frequency of the strongest component near `guess`, searched in 0.25 Hz steps.
template <typename T>
double PeakFrequency(const std::vector<T>& x, size_t from, size_t n, double guess, double span) {
  double best = guess;
  double bestPower = -1.0;
  for (double f = guess - span; f <= guess + span; f += 0.25) {
    if (const double p = PowerAt(x, from, n, f); p > bestPower) bestPower = p, best = f;
  }
  return best;
}

TEST(ChannelSimulatorTest, AnalyticSignalOfASineIsTheMatchingComplexTone) {
  const auto tone = test::Tone(1000.0, 8192, 10000.0);
  const auto a = AnalyticSignal(tone);
  ASSERT_EQ(a.size(), tone.size());
  for (size_t i = 2000; i < 6000; i += 97) {
    EXPECT_NEAR(a[i].real(), tone[i], 1e-6);
    // Hilbert transform of sin is -cos; a finite tone adds tails that decay
    // as 1 / (distance from its ends), a few parts in 10^4 this far in.
    EXPECT_NEAR(a[i].imag(), -10000.0 * std::cos(2 * kPi * 1000.0 * i / kFs), 10.0);
  }
}

TEST(ChannelSimulatorTest, OffsetShiftsTheToneWithoutAnImage) {
  ChannelSettings s;
  s.path1.offsetHz = 137.5;
  const auto out = SimulateChannel(test::Tone(1000.0, 22050, 10000.0), s);
  ASSERT_EQ(out.size(), 22050u);
  const double wanted = PowerAt(out, 4000, 8192, 1137.5);
  EXPECT_NEAR(wanted, 0.25 * 1e8, 0.01 * 0.25 * 1e8);
  EXPECT_LT(PowerAt(out, 4000, 8192, 1000.0), 1e-6 * wanted);
  EXPECT_LT(PowerAt(out, 4000, 8192, 862.5), 1e-6 * wanted);
}

TEST(ChannelSimulatorTest, DriftIsCentredAndFoldsAtTheSweepLimit) {
  // 60 s of tone, 5 Hz/s: the shift runs from -150 to +150 Hz, folded at +-100.
  const auto tone = test::Tone(1000.0, static_cast<size_t>(60 * kFs), 8000.0);
  ChannelSettings s;
  s.path1.offsetHz = 20.0;
  s.path1.driftHzPerSecond = 5.0;
  s.sweepLimitHz = 100.0;
  const auto out = SimulateChannel(tone, s);
  const size_t window = 4096;  // 0.37 s: the sweep moves 1.9 Hz within it
  struct Case {
    double t;
    double shift;  // expected, from the folded sweep
  };
  // 20 + fold(5 (t - 30), 100): straight through the middle, folded near the ends.
  for (const Case c :
       {Case{30.0, 20.0}, Case{34.0, 40.0}, Case{44.0, 90.0}, Case{16.0, -50.0}, Case{54.0, 100.0}, Case{6.0, -60.0}}) {
    SCOPED_TRACE(c.t);
    const size_t from = static_cast<size_t>(c.t * kFs) - window / 2;
    EXPECT_NEAR(PeakFrequency(out, from, window, 1000.0 + c.shift, 15.0), 1000.0 + c.shift, 0.5);
  }
  EXPECT_EQ(PathShiftHz(s.path1, s.sweepLimitHz, 30.0, 60.0), 20.0);
}

TEST(ChannelSimulatorTest, PassSwingsAlongATanhCurveFastestAtTheCrossing) {
  // 80 s, +-150 Hz at 7.5 Hz/s, crossing at 30 s: tau = 20 s.
  ChannelSettings s;
  s.path1.offsetHz = 10.0;
  s.path1.passSwingHz = 150.0;
  s.path1.passRateHzPerSecond = 7.5;
  s.path1.passCrossingSeconds = 30.0;
  const auto shift = [&](double t) { return PathShiftHz(s.path1, s.sweepLimitHz, t, 80.0); };
  EXPECT_DOUBLE_EQ(shift(30.0), 10.0);
  EXPECT_NEAR((shift(30.05) - shift(29.95)) / 0.1, 7.5, 1e-3);
  EXPECT_NEAR(shift(50.0), 10.0 + 150.0 * std::tanh(1.0), 1e-9);
  EXPECT_LT((shift(50.05) - shift(49.95)) / 0.1, 7.5 * 0.5);  // slower away from it
  EXPECT_NEAR(shift(-200.0), 10.0 - 150.0, 1e-3);
  // Unset, the crossing is the middle of the recording.
  s.path1.passCrossingSeconds.reset();
  EXPECT_DOUBLE_EQ(shift(40.0), 10.0);

  // The recording follows the curve: 40 s of tone, crossing in the middle.
  ChannelSettings pass;
  pass.path1.passSwingHz = 100.0;
  pass.path1.passRateHzPerSecond = -10.0;
  const auto out = SimulateChannel(test::Tone(1000.0, static_cast<size_t>(40 * kFs), 8000.0), pass);
  const size_t window = 2048;
  for (const double t : {8.0, 20.0, 26.0}) {
    SCOPED_TRACE(t);
    const double wanted = 1000.0 + PathShiftHz(pass.path1, 0.0, t, 40.0);
    const size_t from = static_cast<size_t>(t * kFs) - window / 2;
    EXPECT_NEAR(PeakFrequency(out, from, window, wanted, 15.0), wanted, 0.75);
  }
}

TEST(ChannelSimulatorTest, ReflectionGatesTheSignalWithRaisedCosineEdges) {
  // 40 s around 50 s of 100: silent before 30 s and after 70 s, edges of 4 s.
  ChannelSettings s;
  s.reflectionSeconds = 40.0;
  s.reflectionCentreSeconds = 50.0;
  struct Case {
    double t;
    double gain;
  };
  for (const Case c : {Case{29.0, 0.0}, Case{30.0, 0.0}, Case{32.0, 0.5}, Case{34.0, 1.0}, Case{50.0, 1.0},
                       Case{68.0, 0.5}, Case{71.0, 0.0}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(ChannelEnvelope(s, c.t, 100.0), c.gain, 1e-12);
  }
  // The SNR holds within the reflection: the gate is not averaged in.
  EXPECT_EQ(EnvelopeMeanPower(s), 1.0);
  s.reflectionCentreSeconds.reset();
  EXPECT_NEAR(ChannelEnvelope(s, 12.0, 60.0), 0.5, 1e-12);  // 10 to 50 s
}

TEST(ChannelSimulatorTest, FadeAndFlutterEnvelope) {
  ChannelSettings s;
  s.fadePeriodSeconds = 40.0;
  s.fadeFloorDb = -20.0;
  EXPECT_DOUBLE_EQ(ChannelEnvelope(s, 50.0, 100.0), 1.0);
  EXPECT_NEAR(ChannelEnvelope(s, 30.0, 100.0), 0.1, 1e-12);
  EXPECT_NEAR(ChannelEnvelope(s, 40.0, 100.0), 0.55, 1e-12);
  s = ChannelSettings{};
  s.flutterHz = 2.0;
  s.flutterDepth = 0.6;
  EXPECT_DOUBLE_EQ(ChannelEnvelope(s, 0.0, 100.0), 1.0);
  EXPECT_NEAR(ChannelEnvelope(s, 0.25, 100.0), 0.4, 1e-12);
  EXPECT_NEAR(ChannelEnvelope(s, 0.125, 100.0), 0.7, 1e-12);
}

TEST(ChannelSimulatorTest, NoiseMeetsTheStatedSnrInTwentyFiveHundredHertz) {
  // sigma^2 = (A^2/2) / 10^(snr/10) x 5512.5 / 2500, worked by hand for A = 1.
  EXPECT_NEAR(NoiseSigmaFor(1.0, 0.0), std::sqrt(0.5 * 2.205), 1e-12);
  EXPECT_NEAR(NoiseSigmaFor(2.0, -10.0), std::sqrt(2.0 * 10.0 * 2.205), 1e-12);

  const size_t n = 1 << 17;
  const auto tone = test::Tone(1000.0, n, 30000.0);
  ChannelSettings s;
  s.snrDb = -6.0;
  s.noiseDbfs = -20.0;
  s.seed = 7;
  const auto out = SimulateChannel(tone, s);
  // Noise alone: the same channel on silence.
  const auto noise = SimulateChannel(std::vector<int16_t>(n, 0), s);
  double noisePower = 0.0;
  for (const int16_t v : noise) noisePower += static_cast<double>(v) * v;
  noisePower /= static_cast<double>(n);
  EXPECT_NEAR(std::sqrt(noisePower), 3276.8, 3276.8 * 0.01);
  // The tone's power (A^2/2) from the output, against the noise in 2500 Hz.
  const double tonePower = 2.0 * PowerAt(out, 0, n, 1000.0);
  const double noiseIn2500 = noisePower * 2500.0 / (kFs / 2.0);
  EXPECT_NEAR(10.0 * std::log10(tonePower / noiseIn2500), -6.0, 0.2);
}

TEST(ChannelSimulatorTest, FadingSignalMeetsTheSnrByItsMeanPower) {
  ChannelSettings s;
  s.fadePeriodSeconds = 10.0;
  s.fadeFloorDb = -10.0;
  s.flutterHz = 2.0;
  s.flutterDepth = 0.3;
  // The envelope's mean square, summed over a fine grid of one whole fade
  // period (twenty flutter periods).
  double squares = 0.0;
  const int steps = 200000;
  for (int i = 0; i < steps; ++i) squares += std::pow(ChannelEnvelope(s, 10.0 * i / steps, 20.0), 2);
  EXPECT_NEAR(EnvelopeMeanPower(s), squares / steps, 1e-6);
  EXPECT_EQ(EnvelopeMeanPower(ChannelSettings{}), 1.0);

  // Two whole fades of a tone: the same noise on silence, taken away, leaves
  // the faded tone, whose mean power over the noise in 2500 Hz is the SNR.
  const size_t n = static_cast<size_t>(20.0 * kFs);
  s.snrDb = -6.0;
  s.noiseDbfs = -20.0;
  s.seed = 7;
  const auto out = SimulateChannel(test::Tone(1000.0, n, 30000.0), s);
  const auto noise = SimulateChannel(std::vector<int16_t>(n, 0), s);
  double signalPower = 0.0, noisePower = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(out[i]) - noise[i];
    signalPower += v * v;
    noisePower += static_cast<double>(noise[i]) * noise[i];
  }
  const double noiseIn2500 = noisePower / static_cast<double>(n) * 2500.0 / (kFs / 2.0);
  EXPECT_NEAR(10.0 * std::log10(signalPower / static_cast<double>(n) / noiseIn2500), -6.0, 0.05);
}

TEST(ChannelSimulatorTest, GaussianNoiseIsStandardNormalAndRepeatsForASeed) {
  GaussianNoise a(42);
  GaussianNoise b(42);
  GaussianNoise c(43);
  double sum = 0.0, squares = 0.0, fourth = 0.0;
  int differ = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double x = a.Next();
    ASSERT_EQ(x, b.Next());
    differ += x != c.Next();
    sum += x, squares += x * x, fourth += x * x * x * x;
  }
  EXPECT_GT(differ, n - 10);
  EXPECT_NEAR(sum / n, 0.0, 0.01);
  EXPECT_NEAR(squares / n, 1.0, 0.01);
  EXPECT_NEAR(fourth / n, 3.0, 0.06);
}

TEST(ChannelSimulatorTest, SecondPathAddsItsOwnShiftedCopy) {
  ChannelSettings s;
  s.path1.offsetHz = -100.0;
  s.path2 = ChannelPath{150.0, 0.0, -6.0};
  const auto out = SimulateChannel(test::Tone(1000.0, 22050, 10000.0), s);
  const double one = PowerAt(out, 4000, 8192, 900.0);
  const double two = PowerAt(out, 4000, 8192, 1150.0);
  EXPECT_NEAR(10.0 * std::log10(two / one), -6.0, 0.05);
}

TEST(ChannelSimulatorTest, CommandWritesElevenKiloHertzSixteenBitAndChecksOptions) {
  const test::TempFolder dir = test::ScratchFolder();
  test::WriteWav(dir / "in.wav", test::Tone(1000.0, 30000, 20000.0));
  const std::string in = (dir / "in.wav").string();
  const std::string outPath = (dir / "out.wav").string();
  std::ostringstream out, err;
  ASSERT_EQ(RunSimulate({"--snr", "0", "--seed", "5", "--fade", "10:-12", "--flutter=2:0.3", "--drift", "2",
                         "--path2-gain", "-3", in, outPath},
                        out, err),
            0)
      << err.str();
  AudioReader reader(outPath);
  EXPECT_EQ(reader.SourceRate(), 11025);
  EXPECT_EQ(reader.SourceChannels(), 1);
  EXPECT_EQ(reader.SourceFrames(), 30000);
  std::vector<int16_t> first(30000);
  ASSERT_EQ(reader.Read(first), 30000u);
  // Deterministic for a seed.
  ASSERT_EQ(RunSimulate({"--snr", "0", "--seed", "5", "--fade", "10:-12", "--flutter=2:0.3", "--drift", "2",
                         "--path2-gain", "-3", in, outPath},
                        out, err),
            0);
  AudioReader again(outPath);
  std::vector<int16_t> second(30000);
  again.Read(second);
  EXPECT_EQ(first, second);

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--snr", "x", in, outPath},
                                              {"--fade", "10:5", in, outPath},
                                              {"--flutter", "2:1.5", in, outPath},
                                              {in},
                                              {"--bogus", in, outPath}}) {
    std::ostringstream e;
    EXPECT_EQ(RunSimulate(bad, out, e), 2) << bad[0];
  }

  // A pass heard for one second around 1.5 s: silent outside it.
  ASSERT_EQ(RunSimulate({"--pass", "50:20", "--crossing", "1.5", "--reflection", "1:1.5", in, outPath}, out, err), 0)
      << err.str();
  AudioReader gated(outPath);
  std::vector<int16_t> heard(30000);
  ASSERT_EQ(gated.Read(heard), 30000u);
  const auto loudest = [&](double from, double to) {
    int most = 0;
    for (size_t i = static_cast<size_t>(from * kFs); i < static_cast<size_t>(to * kFs); ++i) {
      most = std::max(most, std::abs(static_cast<int>(heard[i])));
    }
    return most;
  };
  EXPECT_LE(loudest(0.0, 0.99), 2);
  EXPECT_GT(loudest(1.2, 1.8), 19000);
  EXPECT_LE(loudest(2.01, 2.7), 2);
}

}  // namespace
}  // namespace qvr
