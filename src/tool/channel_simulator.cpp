// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/channel_simulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rx/complex_fft.h"
#include "tool/clock_error.h"

namespace qvr {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// v folded into -limit..limit as a triangle wave (v itself inside).
double Fold(double v, double limit) {
  if (limit <= 0.0) return v;
  double u = std::fmod(v + limit, 4.0 * limit);
  if (u < 0.0) u += 4.0 * limit;
  return u <= 2.0 * limit ? u - limit : 3.0 * limit - u;
}

double DbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

// A uniform number in (0, 1]: 53 random bits, never 0 (the logarithm of
// Box-Muller needs that).
double UniformOpenZero(std::mt19937_64& engine) { return (static_cast<double>(engine() >> 11) + 1.0) * 0x1.0p-53; }

}  // namespace

std::vector<std::complex<double>> AnalyticSignal(std::span<const int16_t> samples) {
  const std::vector<double> values(samples.begin(), samples.end());
  return AnalyticSignal(values);
}

std::vector<std::complex<double>> AnalyticSignal(std::span<const double> samples) {
  // Padding to twice the length keeps the circular transform's wrap-around
  // of the Hilbert kernel's long tails away from the recording.
  const size_t n = NextPowerOfTwo(std::max<size_t>(2 * samples.size(), 2));
  std::vector<std::complex<double>> data(n);
  for (size_t i = 0; i < samples.size(); ++i) data[i] = samples[i];
  ComplexFft(data, false);
  // Keep DC and Nyquist, double the positive frequencies, drop the negative.
  for (size_t k = 1; k < n / 2; ++k) data[k] *= 2.0;
  for (size_t k = n / 2 + 1; k < n; ++k) data[k] = 0.0;
  ComplexFft(data, true);
  data.resize(samples.size());
  return data;
}

double NoiseSigmaFor(double toneAmplitude, double snrDb) {
  const double tonePower = toneAmplitude * toneAmplitude / 2.0;
  const double noiseIn2500 = tonePower / std::pow(10.0, snrDb / 10.0);
  return std::sqrt(noiseIn2500 * (kSimulatorRate / 2.0) / kSnrBandwidthHz);
}

double PathShiftHz(const ChannelPath& path, double sweepLimitHz, double t, double seconds) {
  double shift = path.offsetHz + Fold(path.driftHzPerSecond * (t - seconds / 2.0), sweepLimitHz);
  if (path.passSwingHz > 0.0) {
    const double crossing = path.passCrossingSeconds.value_or(seconds / 2.0);
    shift += path.passSwingHz * std::tanh(path.passRateHzPerSecond * (t - crossing) / path.passSwingHz);
  }
  return shift;
}

double ChannelEnvelope(const ChannelSettings& settings, double t, double seconds) {
  double gain = 1.0;
  if (settings.fadePeriodSeconds > 0.0) {
    const double floor = DbToAmplitude(settings.fadeFloorDb);
    const double rise = 0.5 * (1.0 + std::cos(kTwoPi * (t - seconds / 2.0) / settings.fadePeriodSeconds));
    gain *= floor + (1.0 - floor) * rise;
  }
  if (settings.flutterHz > 0.0) {
    gain *= 1.0 - settings.flutterDepth * 0.5 * (1.0 - std::cos(kTwoPi * settings.flutterHz * t));
  }
  if (settings.reflectionSeconds > 0.0) {
    const double length = settings.reflectionSeconds;
    const double from = settings.reflectionCentreSeconds.value_or(seconds / 2.0) - length / 2.0;
    const double edge = length / 10.0;
    // Time into the reflection, folded so that both edges rise from 0.
    const double in = std::min(t - from, from + length - t);
    if (in <= 0.0) return 0.0;
    if (in < edge) gain *= 0.5 * (1.0 - std::cos(std::numbers::pi * in / edge));
  }
  return gain;
}

double EnvelopeMeanPower(const ChannelSettings& settings) {
  // Each factor is m + r cos(...), whose square averages m^2 + r^2/2 over a
  // period; the two periods differ, so the mean of the product's square is
  // the product of the means.
  const auto meanSquare = [](double m, double r) { return m * m + 0.5 * r * r; };
  double power = 1.0;
  if (settings.fadePeriodSeconds > 0.0) {
    const double floor = DbToAmplitude(settings.fadeFloorDb);
    power *= meanSquare(0.5 * (1.0 + floor), 0.5 * (1.0 - floor));
  }
  if (settings.flutterHz > 0.0) {
    power *= meanSquare(1.0 - 0.5 * settings.flutterDepth, 0.5 * settings.flutterDepth);
  }
  return power;
}

double SignalScaleFor(const ChannelSettings& settings, double snrDb, double sigma, int peak) {
  if (peak <= 0) return 0.0;
  // The tone amplitude that gives the wanted SNR against that noise, raised
  // so that the fading signal's mean power carries it.
  const double wanted = sigma / NoiseSigmaFor(1.0, snrDb) / std::sqrt(EnvelopeMeanPower(settings));
  return wanted / peak;
}

double GaussianNoise::Next() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  const double u1 = UniformOpenZero(engine_);
  const double u2 = UniformOpenZero(engine_);
  const double r = std::sqrt(-2.0 * std::log(u1));
  spare_ = r * std::sin(kTwoPi * u2);
  haveSpare_ = true;
  return r * std::cos(kTwoPi * u2);
}

std::vector<double> ChannelSignal(std::span<const std::complex<double>> analytic, const ChannelSettings& settings,
                                  double scale) {
  const size_t n = analytic.size();
  const double seconds = static_cast<double>(n) / kSimulatorRate;
  std::vector<double> out(n, 0.0);
  std::vector<const ChannelPath*> paths{&settings.path1};
  if (settings.path2) paths.push_back(&*settings.path2);
  for (const ChannelPath* path : paths) {
    const double gain = scale * DbToAmplitude(path->gainDb);
    // The phase integrates the shift sample by sample (midpoint rule, exact
    // for a linear sweep), so any sweep law stays continuous in phase.
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kSimulatorRate;
      const double mid = (static_cast<double>(i) + 0.5) / kSimulatorRate;
      const std::complex<double> turn(std::cos(phase), std::sin(phase));
      out[i] += gain * ChannelEnvelope(settings, t, seconds) * (analytic[i] * turn).real();
      phase += kTwoPi * PathShiftHz(*path, settings.sweepLimitHz, mid, seconds) / kSimulatorRate;
      if (phase > kTwoPi) phase -= kTwoPi * std::floor(phase / kTwoPi);
    }
  }
  return out;
}

std::vector<int16_t> AddNoiseAndQuantise(std::span<const double> signal, double sigma, uint64_t seed) {
  GaussianNoise noise(seed);
  std::vector<int16_t> out(signal.size());
  for (size_t i = 0; i < signal.size(); ++i) {
    const double v = std::nearbyint(signal[i] + (sigma > 0.0 ? sigma * noise.Next() : 0.0));
    out[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  return out;
}

std::vector<int16_t> SimulateChannel(std::span<const int16_t> samples, const ChannelSettings& settings) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  double scale = 1.0;
  double sigma = 0.0;
  if (settings.snrDb) {
    sigma = 32768.0 * DbToAmplitude(settings.noiseDbfs);
    scale = SignalScaleFor(settings, *settings.snrDb, sigma, peak);
  }
  const auto analytic = settings.senderClockPpm == 0.0
                            ? AnalyticSignal(samples)
                            : AnalyticSignal(ResampleForClockError(samples, settings.senderClockPpm));
  return AddNoiseAndQuantise(ChannelSignal(analytic, settings, scale), sigma, settings.seed);
}

}  // namespace qvr
