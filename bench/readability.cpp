// SPDX-License-Identifier: GPL-3.0-or-later
// Readability bench: how many characters of "CQ DE PA0XYZ" each receiver
// prints readably through simulated aircraft-scatter channels. For every
// speed, channel, SNR and seed the encoded text goes through the channel
// simulator, then through each receiver; the plot is scored against the font
// (tool/readability_scorer.h). Prints one table per receiver and speed: rows
// channel, columns SNR, mean readable characters of 10.
//
// Each row ends with the SNR at which half the characters read, interpolated
// linearly between the two grid points around 5 of 10.
//
// The aircraft-pass channels: a tanh Doppler curve, its crossing (fastest
// rate) at the middle of the recording, with 2 Hz flutter. "pass" rows run
// the curve over the whole recording, so every character is sent somewhere
// on it (at 3 cpm the text lasts three minutes and sees the whole swing; at
// 12 cpm it lasts 44 s around the crossing). "reflection" rows hear the
// signal only for 40 s around the crossing (raised-cosine edges of 4 s), as
// a real pass is heard; the reflection and the crossing are centred between
// two letters near the middle of the text, and only the letters sent wholly
// within those 40 s count (2 at 3 cpm, 8 at 12 cpm), so those rows read
// "of N" and their half point is half of N. The 432 MHz rows swing three times as far and fast,
// and the tracking receiver then looks +-500 Hz around the tuning.
//
//   quillon_readability [--seeds N] [--threads N] [--speeds 3,12]
//                       [--snrs -5,-10,...] [--channels 0,4] [--text on|off|only]
//   quillon_readability --noise-hours H [--speeds 3,12] [--threads N]
//   quillon_readability --stack 1,2,4,8,4+1 [--clock-snrs -18,-24,...|none]
//                       [--stack-noise-hours H] [--stack-doppler 40,1]
//                       [--seeds N] [--threads N]
//                       [--speeds 3,12] [--snrs ...]
//
// The text reader's row counts the characters read exactly where they were
// sent (CharactersReadCorrectly). --noise-hours runs noise alone instead and
// counts the characters read from it, all false. --stack runs the stacking
// rows instead (readability_stacking.h): a table per repeat count ("4+1":
// four repeats and one of noise alone), the clock error estimated from two
// repeats, and noise alone stacked (--stack-noise-hours, 1 unless given; 0
// leaves it out); --stack-doppler gives the bounds of each repeat's Doppler
// offset (Hz) and drift (Hz/s), 40,1 unless given.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/tuning.h"
#include "readability_grid.h"
#include "readability_receivers.h"
#include "readability_stacking.h"
#include "tool/channel_simulator.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool/readability_scorer.h"

namespace qvr {
namespace {

constexpr const char* kText = "CQ DE PA0XYZ";
constexpr float kTune = 1000.0f;
const std::vector<double> kDefaultSnrs = {-5.0, -10.0, -15.0, -20.0, -25.0};

struct Channel {
  const char* name;
  ChannelSettings settings;  // without noise and seed
  float captureHz = kDefaultCaptureHalfRangeHz;
};

// A pass through +-swing Hz, fastest (rate Hz/s) at the middle, with the
// flutter of the fade channel; heard for `reflection` seconds, or throughout.
ChannelSettings Pass(double swing, double rate, double reflection) {
  ChannelSettings s;
  s.path1.passSwingHz = swing;
  s.path1.passRateHzPerSecond = rate;
  s.flutterHz = 2.0;
  s.flutterDepth = 0.3;
  s.reflectionSeconds = reflection;
  return s;
}

std::vector<Channel> Channels() {
  std::vector<Channel> channels;
  channels.push_back({"steady", {}});
  for (double drift : {1.0, 3.0, 5.0}) {
    ChannelSettings s;
    s.path1.driftHzPerSecond = drift;
    s.sweepLimitHz = 300.0;
    static std::array<std::string, 3> names;
    const size_t i = drift == 1.0 ? 0 : drift == 3.0 ? 1 : 2;
    names[i] = "drift " + std::to_string(static_cast<int>(drift)) + " Hz/s";
    channels.push_back({names[i].c_str(), s});
  }
  {
    ChannelSettings s;
    s.fadePeriodSeconds = 60.0;
    s.fadeFloorDb = -10.0;
    s.flutterHz = 2.0;
    s.flutterDepth = 0.3;
    channels.push_back({"fade 60 s to -10 dB, 2 Hz flutter 0.3", s});
  }
  {
    ChannelSettings s;
    s.path1.driftHzPerSecond = 1.0;
    s.path2 = ChannelPath{-80.0, -2.0, -3.0};
    s.sweepLimitHz = 300.0;
    channels.push_back({"two paths", s});
  }
  channels.push_back({"pass +-150 Hz, 7.5 Hz/s", Pass(150.0, 7.5, 0.0)});
  channels.push_back({"reflection 40 s, +-150 Hz, 7.5 Hz/s", Pass(150.0, 7.5, 40.0)});
  channels.push_back({"pass +-450 Hz, 22.5 Hz/s (capture 500)", Pass(450.0, 22.5, 0.0), 500.0f});
  channels.push_back({"reflection 40 s, +-450 Hz, 22.5 Hz/s (capture 500)", Pass(450.0, 22.5, 40.0), 500.0f});
  return channels;
}

struct Job {
  int speedMode;
  size_t channel;
};

constexpr size_t kLeadColumns = 1;

// When each letter of the text (spaces left out) is sent: seconds from the
// start of the recording to its start and end.
std::vector<std::pair<double, double>> CharacterTimes(int speedMode) {
  std::vector<std::pair<double, double>> times;
  const uint32_t fft = TraitsOf(SpeedFromIndex(speedMode)).fftSize;
  const double frameSeconds = fft / 4.0 / kSimulatorRate;
  double at = static_cast<double>(kLeadColumns * fft * 7) / kSimulatorRate;
  for (const char ch : std::string_view(kText)) {
    const double length = static_cast<double>(SentFramePattern(std::string(1, ch)).size()) * frameSeconds;
    if (ch != ' ') times.emplace_back(at, at + length);
    at += length;
  }
  return times;
}

// Which characters of the text count: all of them, or on a reflection those
// sent wholly within it.
std::vector<bool> CountedCharacters(const ChannelSettings& settings, int speedMode) {
  std::vector<bool> counted;
  const double centre = settings.reflectionCentreSeconds.value_or(0.0);
  for (const auto& [from, to] : CharacterTimes(speedMode)) {
    counted.push_back(settings.reflectionSeconds <= 0.0 || (from >= centre - settings.reflectionSeconds / 2.0 &&
                                                            to <= centre + settings.reflectionSeconds / 2.0));
  }
  return counted;
}

// A reflection and its crossing are centred between two neighbouring
// letters near the middle of the text, so that at 3 cpm two whole letters
// fit in 40 s (a letter lasts about 16 s there).
double ReflectionCentre(int speedMode, size_t recordingSamples) {
  const std::vector<std::pair<double, double>> times = CharacterTimes(speedMode);
  const double middle = static_cast<double>(recordingSamples) / kSimulatorRate / 2.0;
  double best = middle;
  double bestDistance = 1e30;
  for (size_t i = 0; i + 1 < times.size(); ++i) {
    const double centre = (times[i].first + times[i + 1].second) / 2.0;
    if (times[i + 1].second - times[i].first < 34.0 && std::abs(centre - middle) < bestDistance) {
      best = centre;
      bestDistance = std::abs(centre - middle);
    }
  }
  return best;
}

int CountReadable(std::span<const int> levels, const std::vector<bool>& counted) {
  const std::vector<CharacterScore> scores = ScoreReadability(levels, kText);
  int n = 0;
  for (size_t i = 0; i < scores.size() && i < counted.size(); ++i) n += scores[i].readable && counted[i];
  return n;
}

std::vector<int16_t> EncodedText(int speedMode) {
  const uint32_t fft = TraitsOf(SpeedFromIndex(speedMode)).fftSize;
  // One column of silence before the text and three after, so that the
  // peak-scan receiver's delay has passed when the recording ends (the
  // tracking receiver is finished as the tool finishes it).
  std::vector<int16_t> samples(kLeadColumns * fft * 7, 0);
  const auto text =
      EncodeTextToSamples(DecodeUtf8(kText), EncodeSettings{SpeedFromIndex(speedMode), kTune, std::nullopt});
  samples.insert(samples.end(), text.begin(), text.end());
  samples.insert(samples.end(), 3 * fft * 7, 0);
  return samples;
}

// Where the encoded text starts in EncodedText's recording.
uint64_t TextStart(int speedMode) { return kLeadColumns * TraitsOf(SpeedFromIndex(speedMode)).fftSize * 7ull; }

// Noise alone through the text reader: `hours` of it at each speed, in
// pieces of ten minutes on the threads; every character read is false.
int NoiseOnly(double hours, const std::vector<int>& speeds, int threads) {
  constexpr double kPieceSeconds = 600.0;
  const size_t pieces = static_cast<size_t>(std::ceil(hours * 3600.0 / kPieceSeconds));
  const double sigma = 32768.0 * std::pow(10.0, -24.0 / 20.0);
  const std::vector<double> silence(static_cast<size_t>(kPieceSeconds * kSimulatorRate), 0.0);
  for (const int mode : speeds) {
    std::atomic<size_t> next{0};
    std::atomic<int> falseCharacters{0};
    std::atomic<int> falseMarks{0};
    std::mutex lock;
    auto worker = [&]() {
      for (size_t p; (p = next.fetch_add(1)) < pieces;) {
        const std::vector<int16_t> heard = AddNoiseAndQuantise(silence, sigma, 77777ull + 131ull * p);
        for (const ReadCharacter& c : ReadText(heard, mode, kTune, kDefaultCaptureHalfRangeHz)) {
          if (c.character == U' ') continue;
          ++falseCharacters;
          if (c.character == kNoMatchMark) ++falseMarks;
          const std::lock_guard<std::mutex> guard(lock);
          std::fprintf(stderr, "  false: %d cpm piece %zu at %.1f s: U+%04X confidence %.3f\n", CpmOf(mode), p,
                       static_cast<double>(c.startSample) / kSimulatorRate, static_cast<unsigned>(c.character),
                       static_cast<double>(c.confidence));
        }
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    std::printf("noise alone, %d cpm, %.2f h: %d false characters (%d of them no-match marks)\n", CpmOf(mode),
                static_cast<double>(pieces) * kPieceSeconds / 3600.0, falseCharacters.load(), falseMarks.load());
  }
  return 0;
}

int Run(int argc, char** argv) {
  int seeds = 10;
  int threads = 2;
  std::vector<int> speeds = {0, 2};
  std::vector<double> kSnrs = kDefaultSnrs;
  std::vector<size_t> only;
  bool readText = true;
  bool textOnly = false;
  double noiseHours = 0.0;
  bool stack = false;
  bool snrsGiven = false;
  StackingBenchOptions stacking;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--stack")) {
      stack = true;
      for (const char* p = argv[i + 1]; *p;) {
        RepeatCount count{std::atoi(p), 0};
        while (*p && *p != ',' && *p != '+') ++p;
        if (*p == '+') count.noise = std::atoi(++p);
        while (*p && *p != ',') ++p;
        if (*p) ++p;
        if (count.signal > 0) stacking.counts.push_back(count);
      }
    }
    if (!std::strcmp(argv[i], "--clock-snrs")) {
      stacking.clock = std::strcmp(argv[i + 1], "none") != 0;
      if (stacking.clock) stacking.clockSnrs = NumberList(argv[i + 1]);
    }
    if (!std::strcmp(argv[i], "--stack-noise-hours")) stacking.noiseHours = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--stack-doppler")) {
      const std::vector<double> bounds = NumberList(argv[i + 1]);
      stacking.offsetHz = bounds.empty() ? 0.0 : bounds[0];
      stacking.driftHzPerSecond = bounds.size() < 2 ? 0.0 : bounds[1];
    }
    if (!std::strcmp(argv[i], "--seeds")) seeds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--snrs")) {
      kSnrs = NumberList(argv[i + 1]);
      snrsGiven = true;
    }
    if (!std::strcmp(argv[i], "--text")) {
      readText = std::strcmp(argv[i + 1], "off") != 0;
      textOnly = std::strcmp(argv[i + 1], "only") == 0;
    }
    if (!std::strcmp(argv[i], "--noise-hours")) noiseHours = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--channels")) {
      for (const double c : NumberList(argv[i + 1])) only.push_back(static_cast<size_t>(c));
    }
    if (!std::strcmp(argv[i], "--speeds")) {
      speeds.clear();
      for (const char* p = argv[i + 1]; *p;) {
        const int cpm = std::atoi(p);
        speeds.push_back(cpm <= 3 ? 0 : cpm <= 6 ? 1 : 2);
        while (*p && *p != ',') ++p;
        if (*p) ++p;
      }
    }
  }

  if (stack) {
    stacking.seeds = seeds;
    stacking.threads = threads;
    stacking.speeds = speeds;
    if (snrsGiven) stacking.snrs = kSnrs;
    return RunStackingBench(stacking);
  }
  if (noiseHours > 0.0) return NoiseOnly(noiseHours, speeds, threads);
  std::sort(kSnrs.begin(), kSnrs.end(), std::greater<double>());
  const std::vector<Channel> channels = Channels();
  const std::vector<ReadabilityReceiver> receivers = ReadabilityReceivers();
  // sums[receiver][speed][channel][snr]
  using Row = std::vector<int>;
  std::vector<std::vector<std::vector<Row>>> sums(
      receivers.size(), std::vector<std::vector<Row>>(3, std::vector<Row>(channels.size(), Row(kSnrs.size(), 0))));
  // settings[speed][channel]: a reflection centred for the speed (see
  // ReflectionCentre); counted[speed][channel]: the characters that count.
  std::vector<std::vector<ChannelSettings>> settingsFor(3);
  std::vector<std::vector<std::vector<bool>>> counted(3);
  for (int mode : speeds) {
    const double centre = ReflectionCentre(mode, EncodedText(mode).size());
    for (const Channel& channel : channels) {
      ChannelSettings s = channel.settings;
      if (s.reflectionSeconds > 0.0) {
        s.reflectionCentreSeconds = centre;
        s.path1.passCrossingSeconds = centre;
      }
      settingsFor[static_cast<size_t>(mode)].push_back(s);
      counted[static_cast<size_t>(mode)].push_back(CountedCharacters(s, mode));
    }
  }
  std::vector<std::vector<Row>> textSums(3, std::vector<Row>(channels.size(), Row(kSnrs.size(), 0)));
  std::vector<Job> jobs;
  // Slow speeds first: their jobs are the longest.
  for (int mode : speeds) {
    for (size_t c = 0; c < channels.size(); ++c) {
      if (only.empty() || std::find(only.begin(), only.end(), c) != only.end()) jobs.push_back({mode, c});
    }
  }

  const auto start = std::chrono::steady_clock::now();
  std::atomic<size_t> next{0};
  std::mutex lock;
  auto worker = [&]() {
    for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
      const Job job = jobs[j];
      const std::vector<int16_t> clean = EncodedText(job.speedMode);
      int peak = 0;
      for (const int16_t s : clean) peak = std::max(peak, std::abs(static_cast<int>(s)));
      const ChannelSettings& settings = settingsFor[static_cast<size_t>(job.speedMode)][job.channel];
      const double sigma = 32768.0 * std::pow(10.0, settings.noiseDbfs / 20.0);
      const auto analytic = AnalyticSignal(clean);
      for (size_t k = 0; k < kSnrs.size(); ++k) {
        // The same scale rule as the simulate command.
        const double scale = SignalScaleFor(settings, kSnrs[k], sigma, peak);
        const std::vector<double> signal = ChannelSignal(analytic, settings, scale);
        for (int seed = 1; seed <= seeds; ++seed) {
          const uint64_t noiseSeed = 1000003ull * (k + 1) + 7919ull * static_cast<uint64_t>(seed) + job.channel;
          const std::vector<int16_t> heard = AddNoiseAndQuantise(signal, sigma, noiseSeed);
          const std::vector<bool>& countedHere = counted[static_cast<size_t>(job.speedMode)][job.channel];
          if (readText) {
            const std::vector<ReadCharacter> read =
                ReadText(heard, job.speedMode, kTune, channels[job.channel].captureHz);
            const int correct =
                CharactersReadCorrectly(read, kText, job.speedMode, TextStart(job.speedMode), countedHere);
            const std::lock_guard<std::mutex> guard(lock);
            textSums[static_cast<size_t>(job.speedMode)][job.channel][k] += correct;
          }
          for (size_t r = 0; r < receivers.size() && !textOnly; ++r) {
            const std::vector<int> levels =
                receivers[r].decode(heard, job.speedMode, kTune, channels[job.channel].captureHz);
            const int read = CountReadable(levels, countedHere);
            const std::lock_guard<std::mutex> guard(lock);
            sums[r][static_cast<size_t>(job.speedMode)][job.channel][k] += read;
          }
        }
      }
      const std::lock_guard<std::mutex> guard(lock);
      std::fprintf(stderr, "done: %d cpm, %s\n",
                   job.speedMode == 0   ? 3
                   : job.speedMode == 1 ? 6
                                        : 12,
                   channels[job.channel].name);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // One table: rows channel, columns SNR, the mean count of the characters
  // that count, and the SNR where half of them read.
  const auto printTable = [&](const std::string& title, const char* what, int mode, const std::vector<Row>& rows) {
    std::printf("\n%s, %d cpm: mean %s of those counted (%d seeds)\n\n", title.c_str(), CpmOf(mode), what, seeds);
    std::printf("| channel |");
    for (double snr : kSnrs) std::printf(" %g dB |", snr);
    std::printf(" half read |\n|---|");
    for (size_t k = 0; k <= kSnrs.size(); ++k) std::printf("---|");
    std::printf("\n");
    for (size_t c = 0; c < channels.size(); ++c) {
      if (!only.empty() && std::find(only.begin(), only.end(), c) == only.end()) continue;
      const std::vector<bool>& chars = counted[static_cast<size_t>(mode)][c];
      const auto of = std::count(chars.begin(), chars.end(), true);
      if (of == 10) {
        std::printf("| %s |", channels[c].name);
      } else {
        std::printf("| %s (of %d) |", channels[c].name, static_cast<int>(of));
      }
      std::vector<double> read;
      for (size_t k = 0; k < kSnrs.size(); ++k) {
        read.push_back(rows[c][k] / static_cast<double>(seeds));
        std::printf(" %.1f |", read.back());
      }
      std::printf(" %.1f dB |\n", HalfReadSnr(kSnrs, read, static_cast<double>(of) / 2.0));
    }
  };
  for (size_t r = 0; r < receivers.size() && !textOnly; ++r) {
    for (int mode : speeds) {
      printTable(std::string(receivers[r].name) + " receiver", "readable characters", mode,
                 sums[r][static_cast<size_t>(mode)]);
    }
  }
  for (int mode : speeds) {
    if (readText) printTable("Text reader", "characters read correctly", mode, textSums[static_cast<size_t>(mode)]);
  }
  std::printf("\nrun time %.0f s with %d threads\n", seconds, threads);
  return 0;
}

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) { return qvr::Run(argc, argv); }
