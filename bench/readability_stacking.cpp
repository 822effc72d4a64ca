// SPDX-License-Identifier: GPL-3.0-or-later
// The readability bench's stacking rows. One recording carries "CQ DE
// PA0XYZ" and two spaces N times back to back, as the encoder sends the
// repeated text; the whole transmission goes through one sender clock
// error (the sender's card), then each repeat through a channel of its own
// (its own aircraft: a Doppler offset and drift), then noise all along.
// The tracking receiver reads it keeping every glyph score, StackRepeats
// stacks the repeats with its default options, and the stacked text is
// scored against one copy of the text.
#include "readability_stacking.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "readability_grid.h"
#include "readability_receivers.h"
#include "rx/receive_settings.h"
#include "rx/text_stacker.h"
#include "tool/channel_simulator.h"
#include "tool/clock_error.h"
#include "tool/hell_encoder.h"
#include "tx/hell_modulator.h"

namespace qvr {
namespace {

// The text as one repeat sends it; the two spaces part it from the next.
constexpr const char* kRepeatText = "CQ DE PA0XYZ  ";
constexpr const char* kScoredText = "CQ DE PA0XYZ";
constexpr double kScoredCharacters = 10.0;
constexpr float kTune = 1000.0f;
constexpr double kNoiseDbfs = -24.0;
constexpr size_t kMostRepeats = 16;  // Doppler drawn for this many, so a seed's repeat k is alike in every row
constexpr double kRowClockPpm = 500.0;
constexpr double kClockTableClockPpm = 1000.0;
constexpr size_t kLeadColumns = 1;
constexpr size_t kTrailColumns = 3;

std::vector<double> DefaultSnrs(int mode) {
  std::vector<double> snrs;
  const double strongest = mode == 0 ? -20.0 : -14.0;
  for (int k = 0; k < 10; ++k) snrs.push_back(strongest - 2.0 * k);
  return snrs;
}

std::vector<double> DefaultClockSnrs(int mode) {
  return mode == 0 ? std::vector<double>{-18.0, -24.0, -28.0} : std::vector<double>{-12.0, -18.0, -22.0};
}

uint64_t ColumnSamples(int mode) { return TraitsOf(SpeedFromIndex(mode)).fftSize * 7ull; }

// One repeat's length as sent, samples.
uint64_t RepeatSamples(int mode) {
  uint64_t n = 0;
  for (const char c : std::string(kRepeatText)) n += ModulatedLength(static_cast<uint8_t>(c), SpeedFromIndex(mode));
  return n;
}

double Sigma() { return 32768.0 * std::pow(10.0, kNoiseDbfs / 20.0); }

// Uniform numbers from a fixed generator, the same with any library.
class Draws {
 public:
  explicit Draws(uint64_t seed) : engine_(seed) {}
  double Uniform(double from, double to) {
    return from + (to - from) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
  }

 private:
  std::mt19937_64 engine_;
};

// What one transmission meets: the sender's clock error and each repeat's
// own Doppler. `stream` parts the tables' draws.
struct Transmission {
  double clockPpm = 0.0;
  std::vector<ChannelPath> paths;
};

Transmission DrawTransmission(const StackingBenchOptions& o, int mode, int seed, double maxPpm, uint64_t stream) {
  Draws draws(0x9E3779B97F4A7C15ull * stream + 1000003ull * static_cast<uint64_t>(mode) + static_cast<uint64_t>(seed));
  Transmission t;
  t.clockPpm = draws.Uniform(-maxPpm, maxPpm);
  for (size_t k = 0; k < kMostRepeats; ++k) {
    ChannelPath path;
    path.offsetHz = draws.Uniform(-o.offsetHz, o.offsetHz);
    path.driftHzPerSecond = draws.Uniform(-o.driftHzPerSecond, o.driftHzPerSecond);
    t.paths.push_back(path);
  }
  return t;
}

// The transmission as heard before noise, the keyed tone at amplitude
// `peak` (the encoder's); where the first repeat begins and a repeat's
// length, in the receiver's samples.
struct Recording {
  std::vector<double> signal;
  int peak = 0;
  double firstRepeat = 0.0;
  double period = 0.0;
};

// A column of silence before the repeats and three after, as the text row
// has. The repeats are cut apart at their starts, in the two spaces'
// silence, and each is shifted along its own path; noise repeats are the
// last and carry nothing.
Recording BuildRecording(int mode, RepeatCount count, const Transmission& t) {
  const size_t repeats = static_cast<size_t>(count.signal + count.noise);
  std::u32string text;
  for (size_t k = 0; k < repeats; ++k) text += DecodeUtf8(kRepeatText);
  const uint64_t lead = kLeadColumns * ColumnSamples(mode);
  std::vector<int16_t> sent(lead, 0);
  const std::vector<int16_t> encoded =
      EncodeTextToSamples(text, EncodeSettings{SpeedFromIndex(mode), kTune, std::nullopt});
  if (encoded.size() != repeats * RepeatSamples(mode)) {
    std::fprintf(stderr, "the encoder's repeats are %zu samples, not %zu x %llu\n", encoded.size(), repeats,
                 static_cast<unsigned long long>(RepeatSamples(mode)));
  }
  sent.insert(sent.end(), encoded.begin(), encoded.end());
  sent.insert(sent.end(), kTrailColumns * ColumnSamples(mode), 0);

  Recording r;
  for (const int16_t s : sent) r.peak = std::max(r.peak, std::abs(static_cast<int>(s)));
  const std::vector<double> heard = ResampleForClockError(sent, t.clockPpm);
  const double rate = 1.0 + t.clockPpm * 1e-6;
  r.firstRepeat = static_cast<double>(lead) / rate;
  r.period = static_cast<double>(RepeatSamples(mode)) / rate;
  std::vector<size_t> cuts{0};
  for (size_t k = 1; k < repeats; ++k) cuts.push_back(static_cast<size_t>(std::llround(r.firstRepeat + k * r.period)));
  cuts.push_back(heard.size());
  r.signal.assign(heard.size(), 0.0);
  for (size_t k = 0; k < static_cast<size_t>(count.signal); ++k) {
    const std::span<const double> piece(heard.data() + cuts[k], cuts[k + 1] - cuts[k]);
    ChannelSettings settings;
    settings.path1 = t.paths[k];
    const std::vector<double> shifted = ChannelSignal(AnalyticSignal(piece), settings, 1.0);
    std::copy(shifted.begin(), shifted.end(), r.signal.begin() + static_cast<std::ptrdiff_t>(cuts[k]));
  }
  return r;
}

// The recording at an SNR as the bench states it (the same scale rule as
// the simulate command), with noise from `noiseSeed` all along.
std::vector<int16_t> Heard(const Recording& r, double snr, uint64_t noiseSeed) {
  const double scale = SignalScaleFor(ChannelSettings{}, snr, Sigma(), r.peak);
  std::vector<double> scaled(r.signal.size());
  for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = r.signal[i] * scale;
  return AddNoiseAndQuantise(scaled, Sigma(), noiseSeed);
}

// The noise of a seed at an SNR is the same in every row, so that the rows
// differ by their repeats alone (4 against 4 and a noise repeat: the first
// four repeats hear the same noise). It follows the SNR itself (to a tenth
// of a dB), not its place in the grid, so that one point of a run is heard
// again with that SNR alone.
uint64_t NoiseSeed(int mode, int seed, double snr, uint64_t stream) {
  const auto tenths = static_cast<uint64_t>(std::llround(snr * 10.0) + 1000);
  return 0xC2B2AE3D27D4EB4Full * stream + 1000003ull * tenths + 7919ull * static_cast<uint64_t>(seed) +
         131ull * static_cast<uint64_t>(mode) + 5ull;
}

struct SentCharacter {
  char32_t character;
  double start;  // receiver's samples from the start of a repeat
};

std::vector<SentCharacter> SentCharacters(int mode, double rate) {
  std::vector<SentCharacter> sent;
  uint64_t at = 0;
  for (const char c : std::string(kScoredText)) {
    if (c != ' ') sent.push_back({static_cast<char32_t>(c), static_cast<double>(at) / rate});
    at += ModulatedLength(static_cast<uint8_t>(c), SpeedFromIndex(mode));
  }
  return sent;
}

// Characters of one copy of the text read correctly from a stacked text.
// The stacked text starts where the stacker cut the repeats (in their
// quietest stretch), so it is a rotation of the text as sent: it is laid
// twice in a row (a stacked period apart) and every shift that puts a read
// character exactly on a sent one of the same glyph is tried; the best
// counts. At a shift a sent character counts as read when a read character
// of its glyph begins within half a column of it, each read character
// once, as the text row counts them. A stack whose period holds more than
// one copy of the text (no period found) scores its best copy.
int StackedCorrectly(const StackedText& stacked, const std::vector<SentCharacter>& sent, double halfColumn) {
  struct Placed {
    char32_t character;
    double start;
  };
  std::vector<Placed> read;
  for (const double shift : {0.0, static_cast<double>(stacked.periodSamples)}) {
    for (const ReadCharacter& c : stacked.characters) {
      if (c.character != U' ') read.push_back({c.character, static_cast<double>(c.startSample) + shift});
    }
  }
  const auto countAt = [&](double shift) {
    std::vector<bool> used(read.size(), false);
    int correct = 0;
    for (const SentCharacter& c : sent) {
      for (size_t k = 0; k < read.size(); ++k) {
        if (used[k] || read[k].character != c.character) continue;
        if (std::abs(read[k].start + shift - c.start) > halfColumn) continue;
        used[k] = true;
        ++correct;
        break;
      }
    }
    return correct;
  };
  int best = 0;
  for (const Placed& r : read) {
    for (const SentCharacter& c : sent) {
      if (r.character == c.character) best = std::max(best, countAt(c.start - r.start));
    }
  }
  return best;
}

int NonSpaces(const std::vector<ReadCharacter>& read, int* marks) {
  int n = 0;
  for (const ReadCharacter& c : read) {
    if (c.character == U' ') continue;
    ++n;
    if (c.character == kNoMatchMark) ++*marks;
  }
  return n;
}

void OnThreads(size_t jobs, int threads, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&]() {
      for (size_t j; (j = next.fetch_add(1)) < jobs;) job(j);
    });
  }
  for (auto& t : pool) t.join();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string CountName(RepeatCount c) {
  std::string name = std::to_string(c.signal) + (c.signal == 1 ? " repeat" : " repeats");
  if (c.noise > 0) name += " + " + std::to_string(c.noise) + " of noise";
  return name;
}

std::string Db(double x) {
  if (std::isnan(x)) return "never half";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", x);
  return text;
}

// The repeats' tables: per speed, a row per repeat count (and the reader
// alone on the single repeat's recording), columns SNR.
void RepeatTables(const StackingBenchOptions& o) {
  const auto start = std::chrono::steady_clock::now();
  struct Job {
    int mode;
    size_t count;
    int seed;
  };
  std::vector<Job> jobs;
  // The longest first: slow speed, most repeats.
  std::vector<size_t> order(o.counts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return o.counts[a].signal + o.counts[a].noise > o.counts[b].signal + o.counts[b].noise;
  });
  for (const int mode : o.speeds) {
    for (const size_t c : order) {
      for (int seed = 1; seed <= o.seeds; ++seed) jobs.push_back({mode, c, seed});
    }
  }
  const auto snrsOf = [&](int mode) { return o.snrs.empty() ? DefaultSnrs(mode) : o.snrs; };
  // [mode][count][snr]; the reader alone at [mode][counts.size()][snr].
  const size_t rows = o.counts.size() + 1;
  using Grid = std::vector<std::vector<std::vector<double>>>;
  Grid read(3, Grid::value_type(rows));
  Grid readGiven(3, Grid::value_type(rows));
  Grid noiseWeights(3, Grid::value_type(rows));
  Grid noiseWeightsGiven(3, Grid::value_type(rows));
  Grid added(3, Grid::value_type(rows));
  Grid wrongPeriod(3, Grid::value_type(rows));
  for (const int mode : o.speeds) {
    for (size_t r = 0; r < rows; ++r) {
      read[static_cast<size_t>(mode)][r].assign(snrsOf(mode).size(), 0.0);
      readGiven[static_cast<size_t>(mode)][r].assign(snrsOf(mode).size(), 0.0);
      noiseWeights[static_cast<size_t>(mode)][r].assign(snrsOf(mode).size(), 0.0);
      noiseWeightsGiven[static_cast<size_t>(mode)][r].assign(snrsOf(mode).size(), 0.0);
      added[static_cast<size_t>(mode)][r].assign(snrsOf(mode).size(), 0.0);
      wrongPeriod[static_cast<size_t>(mode)][r].assign(snrsOf(mode).size(), 0.0);
    }
  }
  std::mutex lock;
  OnThreads(jobs.size(), o.threads, [&](size_t j) {
    const Job job = jobs[j];
    const RepeatCount count = o.counts[job.count];
    const Transmission t = DrawTransmission(o, job.mode, job.seed, kRowClockPpm, 1);
    const Recording recording = BuildRecording(job.mode, count, t);
    const std::vector<SentCharacter> sent = SentCharacters(job.mode, 1.0 + t.clockPpm * 1e-6);
    const double halfColumn = static_cast<double>(ColumnSamples(job.mode)) / 2.0;
    const std::vector<double> snrs = snrsOf(job.mode);
    for (size_t k = 0; k < snrs.size(); ++k) {
      const std::vector<int16_t> heard = Heard(recording, snrs[k], NoiseSeed(job.mode, job.seed, snrs[k], 1));
      const TextAndScores reading = ReadTextKeepingScores(heard, job.mode, kTune, kDefaultCaptureHalfRangeHz);
      const StackedText stacked = StackRepeats(reading.scores, StackOptions{});
      const int correct = StackedCorrectly(stacked, sent, halfColumn);
      // Beside the default, the same scores stacked with the period given
      // (the sender's nominal period, as an operator knows a beacon's).
      StackOptions period;
      period.periodSeconds = static_cast<double>(RepeatSamples(job.mode)) / kSimulatorRate;
      const StackedText stackedGiven = StackRepeats(reading.scores, period);
      const int correctGiven = StackedCorrectly(stackedGiven, sent, halfColumn);
      // The weight the stacks gave to the repeats of noise alone (those
      // that begin nearer where the aircraft has gone than its last repeat).
      const double noiseFrom = recording.firstRepeat + (count.signal - 0.5) * recording.period;
      const auto noiseWeight = [noiseFrom](const StackedText& st) {
        double w = 0.0;
        for (const StackedRepeat& r : st.repeats) w += static_cast<double>(r.startSample) >= noiseFrom ? r.weight : 0.0;
        return w;
      };
      // A single repeat is stacked as the whole recording, not by a period.
      const bool periodWrong = count.signal + count.noise > 1 &&
                               std::abs(static_cast<double>(stacked.periodSamples) - recording.period) > halfColumn;
      const int alone = count.signal == 1 && count.noise == 0
                            ? CharactersReadCorrectly(reading.read, kScoredText, job.mode,
                                                      static_cast<uint64_t>(std::llround(recording.firstRepeat)),
                                                      std::vector<bool>(10, true))
                            : -1;
      const std::lock_guard<std::mutex> guard(lock);
      const size_t m = static_cast<size_t>(job.mode);
      read[m][job.count][k] += correct;
      readGiven[m][job.count][k] += correctGiven;
      noiseWeights[m][job.count][k] += noiseWeight(stacked);
      noiseWeightsGiven[m][job.count][k] += noiseWeight(stackedGiven);
      added[m][job.count][k] += static_cast<double>(stacked.added);
      wrongPeriod[m][job.count][k] += periodWrong;
      if (alone >= 0) read[m][o.counts.size()][k] += alone;
      if (periodWrong) {
        std::fprintf(stderr,
                     "  period: %d cpm, %s, seed %d, %g dB: stacked %.2f s, sent %.2f s (%zu found, %zu added)\n",
                     CpmOf(job.mode), CountName(count).c_str(), job.seed, snrs[k],
                     static_cast<double>(stacked.periodSamples) / kSimulatorRate, recording.period / kSimulatorRate,
                     stacked.repeats.size(), stacked.added);
      }
    }
    const std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "done: %d cpm, %s, seed %d\n", CpmOf(job.mode), CountName(count).c_str(), job.seed);
  });

  for (const int mode : o.speeds) {
    const size_t m = static_cast<size_t>(mode);
    const std::vector<double> snrs = snrsOf(mode);
    std::printf("\nStacked repeats, %d cpm: mean characters of one copy read correctly, of 10 (%d seeds)\n\n",
                CpmOf(mode), o.seeds);
    std::printf("| repeats |");
    for (const double snr : snrs) std::printf(" %g dB |", snr);
    std::printf(" half read |\n|---|");
    for (size_t k = 0; k <= snrs.size(); ++k) std::printf("---|");
    std::printf("\n");
    const auto row = [&](const std::string& name, const std::vector<double>& sums) {
      std::printf("| %s |", name.c_str());
      std::vector<double> mean;
      for (const double s : sums) {
        mean.push_back(s / o.seeds);
        std::printf(" %.1f |", mean.back());
      }
      std::printf(" %s |\n", Db(HalfReadSnr(snrs, mean, kScoredCharacters / 2.0)).c_str());
    };
    for (size_t c = 0; c < o.counts.size(); ++c) {
      if (o.counts[c].signal == 1 && o.counts[c].noise == 0) row("1, the reader alone", read[m][o.counts.size()]);
      row(CountName(o.counts[c]) + ", stacked", read[m][c]);
    }
    std::printf(
        "\nStacked repeats with the period given, %d cpm: mean characters of one copy read correctly, of 10\n\n",
        CpmOf(mode));
    std::printf("| repeats |");
    for (const double snr : snrs) std::printf(" %g dB |", snr);
    std::printf(" half read |\n|---|");
    for (size_t k = 0; k <= snrs.size(); ++k) std::printf("---|");
    std::printf("\n");
    for (size_t c = 0; c < o.counts.size(); ++c) row(CountName(o.counts[c]) + ", period given", readGiven[m][c]);
    std::printf("\nStacked repeats, %d cpm: mean repeats added to the stack / runs with a wrong period (of %d)\n\n",
                CpmOf(mode), o.seeds);
    std::printf("| repeats |");
    for (const double snr : snrs) std::printf(" %g dB |", snr);
    std::printf("\n|---|");
    for (size_t k = 0; k < snrs.size(); ++k) std::printf("---|");
    std::printf("\n");
    for (size_t c = 0; c < o.counts.size(); ++c) {
      std::printf("| %s |", CountName(o.counts[c]).c_str());
      for (size_t k = 0; k < snrs.size(); ++k) {
        std::printf(" %.1f / %d |", added[m][c][k] / o.seeds, static_cast<int>(wrongPeriod[m][c][k]));
      }
      std::printf("\n");
    }
    bool noiseRows = false;
    for (const RepeatCount& c : o.counts) noiseRows = noiseRows || c.noise > 0;
    if (!noiseRows) continue;
    std::printf("\nStacked repeats, %d cpm: mean weight of the noise repeats, no period / period given\n\n",
                CpmOf(mode));
    std::printf("| repeats |");
    for (const double snr : snrs) std::printf(" %g dB |", snr);
    std::printf("\n|---|");
    for (size_t k = 0; k < snrs.size(); ++k) std::printf("---|");
    std::printf("\n");
    for (size_t c = 0; c < o.counts.size(); ++c) {
      if (o.counts[c].noise == 0) continue;
      std::printf("| %s |", CountName(o.counts[c]).c_str());
      for (size_t k = 0; k < snrs.size(); ++k) {
        std::printf(" %.2f / %.2f |", noiseWeights[m][c][k] / o.seeds, noiseWeightsGiven[m][c][k] / o.seeds);
      }
      std::printf("\n");
    }
  }
  std::printf("\nrepeats' tables: run time %.0f s with %d threads\n", SecondsSince(start), o.threads);
}

// Two repeats, the sender's clock error drawn within +-1000 ppm: how far
// StackRepeats' estimate is from it.
void ClockTable(const StackingBenchOptions& o) {
  const auto start = std::chrono::steady_clock::now();
  struct Job {
    int mode;
    size_t snr;
    int seed;
  };
  const auto snrsOf = [&](int mode) { return o.clockSnrs.empty() ? DefaultClockSnrs(mode) : o.clockSnrs; };
  std::vector<Job> jobs;
  for (const int mode : o.speeds) {
    for (size_t k = 0; k < snrsOf(mode).size(); ++k) {
      for (int seed = 1; seed <= o.seeds; ++seed) jobs.push_back({mode, k, seed});
    }
  }
  struct Outcome {
    double error = std::nan("");  // estimated less true, ppm; NaN: none estimated
    double truth = 0.0;
    size_t added = 0;
    int correct = 0;
  };
  std::vector<Outcome> outcomes(jobs.size());
  OnThreads(jobs.size(), o.threads, [&](size_t j) {
    const Job job = jobs[j];
    const Transmission t = DrawTransmission(o, job.mode, job.seed, kClockTableClockPpm, 2);
    const Recording recording = BuildRecording(job.mode, RepeatCount{2, 0}, t);
    const double snr = snrsOf(job.mode)[job.snr];
    const std::vector<int16_t> heard = Heard(recording, snr, NoiseSeed(job.mode, job.seed, snr, 2));
    const TextAndScores reading = ReadTextKeepingScores(heard, job.mode, kTune, kDefaultCaptureHalfRangeHz);
    const StackedText stacked = StackRepeats(reading.scores, StackOptions{});
    Outcome& out = outcomes[j];
    out.truth = t.clockPpm;
    out.added = stacked.added;
    out.correct = StackedCorrectly(stacked, SentCharacters(job.mode, 1.0 + t.clockPpm * 1e-6),
                                   static_cast<double>(ColumnSamples(job.mode)) / 2.0);
    if (stacked.clockEstimated) out.error = stacked.clockPpm - t.clockPpm;
    std::fprintf(stderr, "  clock: %d cpm, seed %d, %g dB: sent %+.1f ppm, estimated %+.1f ppm, %zu added\n",
                 CpmOf(job.mode), job.seed, snr, t.clockPpm, stacked.clockPpm, stacked.added);
  });
  std::printf("\nClock error estimated from two repeats, sent within +-%.0f ppm (%d seeds): error of clockPpm\n\n",
              kClockTableClockPpm, o.seeds);
  std::printf(
      "| speed | SNR | estimated | median abs error | worst abs error (seed, sent) | characters read of 10 |\n"
      "|---|---|---|---|---|---|\n");
  for (const int mode : o.speeds) {
    for (size_t k = 0; k < snrsOf(mode).size(); ++k) {
      std::vector<double> errors;
      double worst = -1.0, worstTruth = 0.0, read = 0.0;
      int worstSeed = 0;
      for (size_t j = 0; j < jobs.size(); ++j) {
        if (jobs[j].mode != mode || jobs[j].snr != k) continue;
        read += outcomes[j].correct;
        if (std::isnan(outcomes[j].error)) continue;
        errors.push_back(std::abs(outcomes[j].error));
        if (errors.back() > worst) {
          worst = errors.back();
          worstSeed = jobs[j].seed;
          worstTruth = outcomes[j].truth;
        }
      }
      std::sort(errors.begin(), errors.end());
      double median = std::nan("");
      if (!errors.empty()) {
        const size_t n = errors.size();
        median = n % 2 ? errors[n / 2] : (errors[n / 2 - 1] + errors[n / 2]) / 2.0;
      }
      std::printf("| %d cpm | %g dB | %zu of %d | %.1f ppm | %.1f ppm (%d, %+.0f ppm) | %.1f |\n", CpmOf(mode),
                  snrsOf(mode)[k], errors.size(), o.seeds, median, worst, worstSeed, worstTruth, read / o.seeds);
    }
  }
  std::printf("\nclock table: run time %.0f s with %d threads\n", SecondsSince(start), o.threads);
}

// Noise alone, in recordings as long as eight repeats, stacked with the
// period given and with none: every character is false.
void NoiseTable(const StackingBenchOptions& o) {
  const auto start = std::chrono::steady_clock::now();
  struct Job {
    int mode;
    size_t piece;
  };
  const auto samplesOf = [](int mode) {
    return static_cast<size_t>((kLeadColumns + kTrailColumns) * ColumnSamples(mode) + 8 * RepeatSamples(mode));
  };
  const auto piecesOf = [&](int mode) {
    return static_cast<size_t>(
        std::ceil(o.noiseHours * 3600.0 * kSimulatorRate / static_cast<double>(samplesOf(mode))));
  };
  std::vector<Job> jobs;
  for (const int mode : o.speeds) {
    for (size_t p = 0; p < piecesOf(mode); ++p) jobs.push_back({mode, p});
  }
  struct Outcome {
    int plain = 0, plainMarks = 0;
    int free = 0, freeMarks = 0;
    int given = 0, givenMarks = 0;
    size_t freeAdded = 0;
  };
  std::vector<Outcome> outcomes(jobs.size());
  std::mutex lock;
  OnThreads(jobs.size(), o.threads, [&](size_t j) {
    const Job job = jobs[j];
    const std::vector<double> silence(samplesOf(job.mode), 0.0);
    const std::vector<int16_t> heard =
        AddNoiseAndQuantise(silence, Sigma(), 424243ull + 977ull * job.piece + 31ull * static_cast<uint64_t>(job.mode));
    const TextAndScores reading = ReadTextKeepingScores(heard, job.mode, kTune, kDefaultCaptureHalfRangeHz);
    Outcome& out = outcomes[j];
    out.plain = NonSpaces(reading.read, &out.plainMarks);
    const StackedText free = StackRepeats(reading.scores, StackOptions{});
    out.free = NonSpaces(free.characters, &out.freeMarks);
    out.freeAdded = free.added;
    StackOptions given;
    given.periodSeconds = static_cast<double>(RepeatSamples(job.mode)) / kSimulatorRate;
    const StackedText withPeriod = StackRepeats(reading.scores, given);
    out.given = NonSpaces(withPeriod.characters, &out.givenMarks);
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& [what, text] :
         {std::pair{"no period", &free.characters}, std::pair{"period given", &withPeriod.characters}}) {
      for (const ReadCharacter& c : *text) {
        if (c.character == U' ') continue;
        std::fprintf(stderr, "  false: %d cpm piece %zu, stacked (%s): U+%04X confidence %.3f\n", CpmOf(job.mode),
                     job.piece, what, static_cast<unsigned>(c.character), static_cast<double>(c.confidence));
      }
    }
  });
  std::printf(
      "\nNoise alone stacked: false characters (of them no-match marks), recordings of eight repeats' length\n\n");
  std::printf(
      "| speed | noise | recordings | read plainly | stacked, no period | stacked, period given | repeats added, no "
      "period |\n|---|---|---|---|---|---|---|\n");
  for (const int mode : o.speeds) {
    Outcome sum;
    for (size_t j = 0; j < jobs.size(); ++j) {
      if (jobs[j].mode != mode) continue;
      const Outcome& x = outcomes[j];
      sum.plain += x.plain, sum.plainMarks += x.plainMarks, sum.free += x.free, sum.freeMarks += x.freeMarks;
      sum.given += x.given, sum.givenMarks += x.givenMarks, sum.freeAdded += x.freeAdded;
    }
    const double hours = static_cast<double>(piecesOf(mode) * samplesOf(mode)) / kSimulatorRate / 3600.0;
    std::printf("| %d cpm | %.2f h | %zu of %.1f min | %d (%d) | %d (%d) | %d (%d) | %zu |\n", CpmOf(mode), hours,
                piecesOf(mode), static_cast<double>(samplesOf(mode)) / kSimulatorRate / 60.0, sum.plain, sum.plainMarks,
                sum.free, sum.freeMarks, sum.given, sum.givenMarks, sum.freeAdded);
  }
  std::printf("\nnoise table: run time %.0f s with %d threads\n", SecondsSince(start), o.threads);
}

}  // namespace

int RunStackingBench(const StackingBenchOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  StackingBenchOptions o = options;
  std::sort(o.snrs.begin(), o.snrs.end(), std::greater<double>());
  if (!o.counts.empty()) RepeatTables(o);
  if (o.clock) ClockTable(o);
  if (o.noiseHours > 0.0) NoiseTable(o);
  std::printf("\nstacking bench: run time %.0f s with %d threads\n", SecondsSince(start), o.threads);
  return 0;
}

}  // namespace qvr
