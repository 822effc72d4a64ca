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
//   quillon_readability [--seeds N] [--threads N] [--speeds 3,12]
//                       [--snrs -5,-10,...] [--channels 0,4] [--text on|off|only]
//   quillon_readability --noise-hours H [--speeds 3,12] [--threads N]
//
// The text reader's row counts the characters read exactly where they were
// sent (CharactersReadCorrectly). --noise-hours runs noise alone instead and
// counts the characters read from it, all false.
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
#include <thread>
#include <vector>

#include "common/tuning.h"
#include "readability_receivers.h"
#include "tool/channel_simulator.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool/readability_scorer.h"

namespace qvr {
namespace {

constexpr const char* kText = "CQ DE PA0XYZ";
constexpr float kTune = 1000.0f;
const std::vector<double> kDefaultSnrs = {-5.0, -10.0, -15.0, -20.0, -25.0};

// A comma-separated list of numbers.
std::vector<double> NumberList(const char* text) {
  std::vector<double> values;
  for (const char* p = text; *p;) {
    values.push_back(std::atof(p));
    while (*p && *p != ',') ++p;
    if (*p) ++p;
  }
  return values;
}

// The SNR at which the mean readable count crosses half the text, from the
// strong end of the grid (SNRs in descending order); NaN when it never does.
double HalfReadSnr(const std::vector<double>& snrs, const std::vector<double>& read, double half) {
  for (size_t k = 0; k + 1 < snrs.size(); ++k) {
    if (read[k] >= half && read[k + 1] < half) {
      return snrs[k] + (snrs[k + 1] - snrs[k]) * (read[k] - half) / (read[k] - read[k + 1]);
    }
  }
  return std::nan("");
}

struct Channel {
  const char* name;
  ChannelSettings settings;  // without noise and seed
};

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
  return channels;
}

struct Job {
  int speedMode;
  size_t channel;
};

std::vector<int16_t> EncodedText(int speedMode) {
  const uint32_t fft = TraitsOf(SpeedFromIndex(speedMode)).fftSize;
  // One column of silence before the text and three after, so that the
  // peak-scan receiver's delay has passed when the recording ends (the
  // tracking receiver is finished as the tool finishes it).
  std::vector<int16_t> samples(fft * 7, 0);
  const auto text =
      EncodeTextToSamples(DecodeUtf8(kText), EncodeSettings{SpeedFromIndex(speedMode), kTune, std::nullopt});
  samples.insert(samples.end(), text.begin(), text.end());
  samples.insert(samples.end(), 3 * fft * 7, 0);
  return samples;
}

int CpmOf(int speedMode) { return speedMode == 0 ? 3 : speedMode == 1 ? 6 : 12; }

// Where the encoded text starts in EncodedText's recording.
uint64_t TextStart(int speedMode) { return TraitsOf(SpeedFromIndex(speedMode)).fftSize * 7ull; }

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
        for (const ReadCharacter& c : ReadText(heard, mode, kTune)) {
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
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seeds")) seeds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--snrs")) kSnrs = NumberList(argv[i + 1]);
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

  if (noiseHours > 0.0) return NoiseOnly(noiseHours, speeds, threads);
  std::sort(kSnrs.begin(), kSnrs.end(), std::greater<double>());
  const std::vector<Channel> channels = Channels();
  const std::vector<ReadabilityReceiver> receivers = ReadabilityReceivers();
  // sums[receiver][speed][channel][snr]
  using Row = std::vector<int>;
  std::vector<std::vector<std::vector<Row>>> sums(
      receivers.size(), std::vector<std::vector<Row>>(3, std::vector<Row>(channels.size(), Row(kSnrs.size(), 0))));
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
      ChannelSettings settings = channels[job.channel].settings;
      const double sigma = 32768.0 * std::pow(10.0, settings.noiseDbfs / 20.0);
      const auto analytic = AnalyticSignal(clean);
      for (size_t k = 0; k < kSnrs.size(); ++k) {
        // The same scale rule as the simulate command.
        const double scale = SignalScaleFor(settings, kSnrs[k], sigma, peak);
        const std::vector<double> signal = ChannelSignal(analytic, settings, scale);
        for (int seed = 1; seed <= seeds; ++seed) {
          const uint64_t noiseSeed = 1000003ull * (k + 1) + 7919ull * static_cast<uint64_t>(seed) + job.channel;
          const std::vector<int16_t> heard = AddNoiseAndQuantise(signal, sigma, noiseSeed);
          if (readText) {
            const std::vector<ReadCharacter> read = ReadText(heard, job.speedMode, kTune);
            const int correct = CharactersReadCorrectly(read, kText, job.speedMode, TextStart(job.speedMode));
            const std::lock_guard<std::mutex> guard(lock);
            textSums[static_cast<size_t>(job.speedMode)][job.channel][k] += correct;
          }
          for (size_t r = 0; r < receivers.size() && !textOnly; ++r) {
            const std::vector<int> levels = receivers[r].decode(heard, job.speedMode, kTune);
            const int read = ReadableCharacters(levels, kText);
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

  for (size_t r = 0; r < receivers.size() && !textOnly; ++r) {
    for (int mode : speeds) {
      std::printf("\n%s receiver, %d cpm: mean readable characters of 10 (%d seeds)\n\n", receivers[r].name,
                  mode == 0   ? 3
                  : mode == 1 ? 6
                              : 12,
                  seeds);
      std::printf("| channel |");
      for (double snr : kSnrs) std::printf(" %g dB |", snr);
      std::printf(" half read |\n|---|");
      for (size_t k = 0; k <= kSnrs.size(); ++k) std::printf("---|");
      std::printf("\n");
      for (size_t c = 0; c < channels.size(); ++c) {
        if (!only.empty() && std::find(only.begin(), only.end(), c) == only.end()) continue;
        std::printf("| %s |", channels[c].name);
        std::vector<double> read;
        for (size_t k = 0; k < kSnrs.size(); ++k) {
          read.push_back(sums[r][static_cast<size_t>(mode)][c][k] / static_cast<double>(seeds));
          std::printf(" %.1f |", read.back());
        }
        std::printf(" %.1f dB |\n", HalfReadSnr(kSnrs, read, 5.0));
      }
    }
  }
  for (int mode : speeds) {
    if (!readText) break;
    std::printf("\nText reader, %d cpm: mean characters read correctly of 10 (%d seeds)\n\n", CpmOf(mode), seeds);
    std::printf("| channel |");
    for (double snr : kSnrs) std::printf(" %g dB |", snr);
    std::printf(" half read |\n|---|");
    for (size_t k = 0; k <= kSnrs.size(); ++k) std::printf("---|");
    std::printf("\n");
    for (size_t c = 0; c < channels.size(); ++c) {
      if (!only.empty() && std::find(only.begin(), only.end(), c) == only.end()) continue;
      std::printf("| %s |", channels[c].name);
      std::vector<double> read;
      for (size_t k = 0; k < kSnrs.size(); ++k) {
        read.push_back(textSums[static_cast<size_t>(mode)][c][k] / static_cast<double>(seeds));
        std::printf(" %.1f |", read.back());
      }
      std::printf(" %.1f dB |\n", HalfReadSnr(kSnrs, read, 5.0));
    }
  }
  std::printf("\nrun time %.0f s with %d threads\n", seconds, threads);
  return 0;
}

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) { return qvr::Run(argc, argv); }
