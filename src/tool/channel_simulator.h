// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace qvr {

// One propagation path of the simulated channel: the whole signal shifted in
// frequency by offsetHz + driftHzPerSecond x (t - centre), t the time in the
// recording and centre its middle, so the shift at the middle equals the
// offset. With a sweep limit, the drifting part folds back at +-limit Hz
// (a triangle between the two limits) instead of running on.
//
// An aircraft pass adds passSwingHz x tanh(passRateHzPerSecond x (t - crossing)
// / passSwingHz): the Doppler of a reflection swings from -swing to +swing
// (the sign of the rate says which way), fastest, at the rate, where the
// aircraft crosses the path (crossing: passCrossingSeconds, the middle of the
// recording when unset).
struct ChannelPath {
  double offsetHz = 0.0;
  double driftHzPerSecond = 0.0;
  double gainDb = 0.0;
  double passSwingHz = 0.0;  // 0: no pass
  double passRateHzPerSecond = 0.0;
  std::optional<double> passCrossingSeconds = std::nullopt;
};

struct ChannelSettings {
  // White Gaussian noise so that the keyed tone's power over the noise power
  // in 2500 Hz is snrDb (see NoiseSigmaFor); none when unset.
  std::optional<double> snrDb;
  // The noise's RMS relative to full scale (32768), when there is noise.
  double noiseDbfs = -24.0;
  ChannelPath path1;
  std::optional<ChannelPath> path2;
  double sweepLimitHz = 0.0;  // 0: no limit
  // Slow fade: amplitude floor + (1 - floor) x (1 + cos(2pi (t - centre) / period)) / 2,
  // full at the middle of the recording, floor (in dB) half a period away.
  double fadePeriodSeconds = 0.0;  // 0: no fade
  double fadeFloorDb = -30.0;
  // Flutter: amplitude 1 - depth x (1 - cos(2pi f t)) / 2, between 1 - depth and 1.
  double flutterHz = 0.0;  // 0: no flutter
  double flutterDepth = 0.5;
  // A reflection: the signal only for reflectionSeconds, centred on
  // reflectionCentreSeconds (the middle of the recording when unset), rising
  // and falling along a raised cosine over a tenth of that at either end.
  // The SNR is stated for the signal within it, so a reflection at -15 dB
  // is as strong as a steady signal at -15 dB while it lasts.
  double reflectionSeconds = 0.0;  // 0: the signal throughout
  std::optional<double> reflectionCentreSeconds;
  // The sender's sound-card clock error in parts per million, positive for a
  // card that runs fast (see ResampleForClockError): applied first, to the
  // recording as sent, so the shifts, fades and noise above act on the
  // receiver's time. 0: the recording as it is.
  double senderClockPpm = 0.0;
  uint64_t seed = 1;
};

inline constexpr double kSimulatorRate = 11025.0;
inline constexpr double kSnrBandwidthHz = 2500.0;

// The analytic signal of a real recording (real part the samples, imaginary
// part their Hilbert transform), from one transform of the recording padded
// with zeros to at least twice its length.
std::vector<std::complex<double>> AnalyticSignal(std::span<const int16_t> samples);
std::vector<std::complex<double>> AnalyticSignal(std::span<const double> samples);

// Noise standard deviation per sample for a tone of amplitude A (power A^2/2
// while keyed) at snrDb in 2500 Hz, with the noise spread evenly from 0 Hz to
// half the sample rate: sigma^2 = A^2/2 / 10^(snrDb/10) x (fs/2) / 2500.
double NoiseSigmaFor(double toneAmplitude, double snrDb);

// The frequency shift of a path at time t seconds, for a recording of
// `seconds` length (the middle is the centre of the sweep and, unless set,
// the pass's crossing).
double PathShiftHz(const ChannelPath& path, double sweepLimitHz, double t, double seconds);

// Fade, flutter and the reflection's gate together, as an amplitude factor at
// time t.
double ChannelEnvelope(const ChannelSettings& settings, double t, double seconds);

// The mean of the envelope's square over whole periods of the fade and of
// the flutter (1 without either): the signal's mean power relative to its
// peak. A reflection's gate is not averaged in. The SNR of a fading channel is stated for this mean power, as fading
// channel simulators state it, so it does not depend on the recording's
// length or on where the text falls on the fade.
double EnvelopeMeanPower(const ChannelSettings& settings);

// The factor that scales an input whose keyed tone peaks at `peak` so that
// path 1 meets snrDb against noise of standard deviation `sigma`: the keyed
// tone's power A^2/2, averaged over the fade and flutter, over the noise
// power in 2500 Hz.
double SignalScaleFor(const ChannelSettings& settings, double snrDb, double sigma, int peak);

// Standard normal numbers from a fixed generator: std::mt19937_64 and the
// Box-Muller transform, so a seed gives the same noise with any library.
class GaussianNoise {
 public:
  explicit GaussianNoise(uint64_t seed) : engine_(seed) {}
  double Next();

 private:
  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool haveSpare_ = false;
};

// The whole channel on a recording at 11025 samples per second. Without
// noise the input keeps its level; with noise the noise has the RMS of
// noiseDbfs and the signal is scaled so that its tone amplitude (the input's
// largest absolute sample, taken as the keyed tone's peak) meets snrDb for
// path 1, with the power averaged over the fade and flutter (see
// SignalScaleFor). A sender's clock error resamples the input first (the
// tone's amplitude, and so the scale, stays the input's). Rounded to 16 bits
// and clipped.
std::vector<int16_t> SimulateChannel(std::span<const int16_t> samples, const ChannelSettings& settings);

// The signal part alone, before noise and rounding, for a given scale of the
// input; the bench reuses it across noise levels and seeds.
std::vector<double> ChannelSignal(std::span<const std::complex<double>> analytic, const ChannelSettings& settings,
                                  double scale);

// Adds noise of standard deviation sigma from `seed`, rounds and clips.
std::vector<int16_t> AddNoiseAndQuantise(std::span<const double> signal, double sigma, uint64_t seed);

}  // namespace qvr
