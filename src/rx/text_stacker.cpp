// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/text_stacker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <map>

#include "common/constants.h"
#include "rx/complex_fft.h"
#include "rx/glyph_chain.h"
#include "rx/text_reader.h"

namespace qvr {
namespace {

using Glyphs = std::vector<GlyphChain::Glyph>;
constexpr int64_t kColumn = TextReader::kBlocksPerColumn;
// The shortest period looked for: a text of two or three characters.
constexpr int64_t kShortestPeriod = 12 * kColumn;
// Lags are tried as the period when the autocorrelation of the evidence
// stands this many deviations above its run over the lags, and the best is
// taken without further test when it stands out by the second.
constexpr double kPeriodDeviations = 4.0;
constexpr double kClearPeriodDeviations = 5.0;
// How many of the evidence's best lags are tried as the period.
constexpr int kPeriodPeaks = 3;
// A shorter period is taken when its stack reads at least this share of
// what the best reads.
constexpr double kNearlyAsMuch = 0.8;
// How many of the shortest candidate's repeats each candidate is tried on.
constexpr int64_t kTrialRepeats = 8;
// A repeat is looked for this far either side of where it was expected.
constexpr int64_t kAlignReach = 2 * kColumn;
// A repeat adds to the stack only when its match to the text stands this
// many deviations above its matches at other alignments.
constexpr double kRepeatDeviations = 3.0;

// The most clock error looked for between the period given (or found) and
// the repeats' spacing.
constexpr double kMostRateError = 1500e-6;
// The share of the oscillators' excess in noise taken out of the stack
// beyond the heaviest repeat. On a glyph's own strokes the best
// oscillator is the one on the tone and stands above it by less than in
// noise; half keeps the bench's noise free of glyphs at both speeds
// (none of it: 43 false characters in 1.3 hours at 3 cpm) and reads 0.3 dB
// deeper with eight repeats at 12 cpm than the whole.
constexpr double kExcessTakenOut = 0.5;
// Repeats whose spacing is whole seconds to within this share were started
// on period boundaries.
constexpr double kOnBoundaries = 200e-6;
// How far, in blocks, each repeat is looked for about the stack's line for
// the clock's estimate.
constexpr int64_t kFineReach = 4;
// Characters are decided this many columns behind the newest block, as the
// reader decides them.
constexpr int64_t kDelayBlocks = 12 * kColumn;

// A placed glyph of the text that repeats: where it starts in a repeat.
struct Placed {
  int64_t offset;
  size_t glyph;
};

struct Repeat {
  size_t stretch;
  int64_t start;      // block of the stretch where the repeat's block 0 is
  int64_t index = 0;  // periods from its stretch's first repeat, when periodic
  double fine = 0.0;  // and the part of a block beyond it
  double weight = 1.0;
};

// How likely it is that some character starts at each block (the best
// glyph against its cost, 0 where none stands out).
std::vector<double> Evidence(const GlyphScores& s, const Glyphs& glyphs) {
  std::vector<double> e(static_cast<size_t>(s.Blocks()), 0.0);
  for (int64_t b = 0; b < s.Blocks(); ++b) {
    double best = 0.0;
    for (size_t g = 0; g < glyphs.size(); ++g) best = std::max(best, s.At(b, g) - glyphs[g].cost);
    e[static_cast<size_t>(b)] = best;
  }
  return e;
}

// c[o] = sum over x of a[x] b[x + o], for o from 0 to b's length - 1 (and
// the negative offsets, from -(a's length - 1), at the end).
std::vector<double> Correlate(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = NextPowerOfTwo(a.size() + b.size());
  std::vector<std::complex<double>> fa(n), fb(n);
  for (size_t i = 0; i < a.size(); ++i) fa[i] = a[i];
  for (size_t i = 0; i < b.size(); ++i) fb[i] = b[i];
  ComplexFft(fa, false);
  ComplexFft(fb, false);
  for (size_t i = 0; i < n; ++i) fa[i] = std::conj(fa[i]) * fb[i];
  ComplexFft(fa, true);
  std::vector<double> c(n);
  for (size_t i = 0; i < n; ++i) c[i] = fa[i].real();
  return c;
}

std::vector<double> LessMean(std::vector<double> v) {
  double mean = 0.0;
  for (const double x : v) mean += x;
  if (!v.empty()) mean /= static_cast<double>(v.size());
  for (double& x : v) x -= mean;
  return v;
}

// Where a peak at `at`, between its neighbours, lies to a part of a step
// (a parabola through the three; 0 where they do not bend down).
double ParabolaOffset(double below, double at, double above) {
  const double bend = below - 2.0 * at + above;
  return bend < 0.0 ? 0.5 * (below - above) / bend : 0.0;
}

// The offset at which a correlation (as Correlate lays it out) peaks.
int64_t PeakOffset(const std::vector<double>& c) {
  const size_t n = c.size();
  size_t best = 0;
  for (size_t i = 0; i < n; ++i) {
    if (c[i] > c[best]) best = i;
  }
  return best < n / 2 ? static_cast<int64_t>(best) : static_cast<int64_t>(best) - static_cast<int64_t>(n);
}

// The lags at which a text may repeat through one stretch, in blocks: the
// few at which the evidence agrees with itself most (summed over the
// overlap: a multiple of the period agrees as well per block but over fewer
// blocks), if the first stands out from the other lags, and the halves,
// thirds and quarters of each (near the noise a multiple may come first).
// Which of them is the period is for the stack to tell.
struct Candidates {
  // The lag the evidence agrees at most, if it stands out clearly enough to
  // be taken as the period on its own; else 0.
  int64_t strongest = 0;
  std::vector<int64_t> lags;  // shortest first
};

Candidates PeriodCandidates(const std::vector<double>& evidence) {
  const int64_t n = static_cast<int64_t>(evidence.size());
  const int64_t longest = n / 2;
  if (longest <= kShortestPeriod) return {};
  const std::vector<double> e = LessMean(evidence);
  const std::vector<double> c = Correlate(e, e);
  double mean = 0.0, square = 0.0;
  for (int64_t lag = kShortestPeriod; lag <= longest; ++lag) {
    mean += c[static_cast<size_t>(lag)];
    square += c[static_cast<size_t>(lag)] * c[static_cast<size_t>(lag)];
  }
  const double count = static_cast<double>(longest - kShortestPeriod + 1);
  mean /= count;
  const double deviation = std::sqrt(std::max(square / count - mean * mean, 1e-30));
  const auto peakNear = [&](int64_t around) {
    int64_t best = std::max(kShortestPeriod, around - kColumn);
    for (int64_t lag = best; lag <= std::min(longest, around + kColumn); ++lag) {
      if (c[static_cast<size_t>(lag)] > c[static_cast<size_t>(best)]) best = lag;
    }
    return best;
  };
  std::vector<int64_t> peaks;
  std::vector<bool> near(static_cast<size_t>(longest + 1), false);
  for (int k = 0; k < kPeriodPeaks; ++k) {
    int64_t best = -1;
    for (int64_t lag = kShortestPeriod; lag <= longest; ++lag) {
      if (!near[static_cast<size_t>(lag)] && (best < 0 || c[static_cast<size_t>(lag)] > c[static_cast<size_t>(best)]))
        best = lag;
    }
    if (best < 0 || (k == 0 && (c[static_cast<size_t>(best)] - mean) / deviation < kPeriodDeviations)) break;
    for (int64_t lag = std::max(kShortestPeriod, best - kColumn); lag <= std::min(longest, best + kColumn); ++lag)
      near[static_cast<size_t>(lag)] = true;
    peaks.push_back(best);
  }
  std::vector<int64_t> candidates;
  for (const int64_t peak : peaks) {
    candidates.push_back(peak);
    for (int64_t part = 2; part <= 4; ++part) {
      if (peak / part >= kShortestPeriod) candidates.push_back(peakNear(peak / part));
    }
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  const bool clear =
      !peaks.empty() && (c[static_cast<size_t>(peaks.front())] - mean) / deviation >= kClearPeriodDeviations;
  return {clear ? peaks.front() : 0, candidates};
}

// Where in a period of the folded evidence the text is quietest: a repeat
// is taken to start in the middle of the quietest six columns (a word
// space is four, a gap between repeats often more), so that no character
// is cut in two.
int64_t QuietestPhase(const std::vector<double>& evidence, int64_t period) {
  constexpr int64_t kQuiet = 6 * kColumn;
  std::vector<double> folded(static_cast<size_t>(period), 0.0);
  for (size_t b = 0; b < evidence.size(); ++b) folded[b % static_cast<size_t>(period)] += evidence[b];
  double least = 0.0;
  int64_t phase = 0;
  for (int64_t x = 0; x < period; ++x) {
    double sum = 0.0;
    for (int64_t y = x; y < x + kQuiet; ++y) sum += folded[static_cast<size_t>(y % period)];
    if (x == 0 || sum < least) {
      least = sum;
      phase = x;
    }
  }
  return (phase + kQuiet / 2) % period;
}

// The glyph of a character, or glyphs.size() for none.
size_t GlyphOf(const Glyphs& glyphs, char32_t c) {
  size_t g = 0;
  while (g < glyphs.size() && glyphs[g].character != c) ++g;
  return g;
}

// The text's glyphs placed one after another, as the sender keys them.
std::vector<Placed> PlaceText(const std::u32string& text, const Glyphs& glyphs) {
  std::vector<Placed> placed;
  int64_t at = 0;
  for (char32_t c : text) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    const size_t g = GlyphOf(glyphs, c);
    if (g == glyphs.size()) continue;
    placed.push_back({at, g});
    at += glyphs[g].width;
  }
  return placed;
}

// The characters read, where they were read (a repeat's block 0 at 0).
std::vector<Placed> PlaceRead(const std::vector<ReadCharacter>& read, const Glyphs& glyphs, uint32_t blockSamples) {
  std::vector<Placed> placed;
  for (const ReadCharacter& c : read) {
    if (c.character == U' ' || c.character == kNoMatchMark) continue;
    const size_t g = GlyphOf(glyphs, c.character);
    if (g < glyphs.size()) placed.push_back({static_cast<int64_t>(c.startSample / blockSamples), g});
  }
  return placed;
}

double Match(const GlyphScores& s, const std::vector<Placed>& text, int64_t start) {
  double sum = 0.0;
  for (const Placed& p : text) sum += s.At(start + p.offset, p.glyph);
  return sum;
}

// Where the text matches a stretch best within `reach` blocks of `around`:
// the block, and the part of a block beyond it where the matches either
// side bend down about it (`bent`; else 0).
struct MatchPeak {
  int64_t block;
  double fine;
  bool bent;
};
MatchPeak BestMatchNear(const GlyphScores& s, const std::vector<Placed>& text, int64_t around, int64_t reach) {
  std::vector<double> m(static_cast<size_t>(2 * reach + 1));
  size_t best = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    m[i] = Match(s, text, around - reach + static_cast<int64_t>(i));
    if (m[i] > m[best]) best = i;
  }
  const bool bent = best > 0 && best + 1 < m.size() && m[best - 1] - 2.0 * m[best] + m[best + 1] < 0.0;
  return {around - reach + static_cast<int64_t>(best), bent ? ParabolaOffset(m[best - 1], m[best], m[best + 1]) : 0.0,
          bent};
}

// Between blocks, from the two either side: the peak of the match over a
// rate is found between them too.
double MatchBetween(const GlyphScores& s, const std::vector<Placed>& text, double start) {
  const double below = std::floor(start);
  const double f = start - below;
  const auto b = static_cast<int64_t>(below);
  return (1.0 - f) * Match(s, text, b) + (f > 0.0 ? f * Match(s, text, b + 1) : 0.0);
}

class Stacker {
 public:
  Stacker(std::span<const GlyphScores> stretches, const StackOptions& options)
      : options_(options), glyphs_(TextReader::FontGlyphs()) {
    for (const GlyphScores& s : stretches) {
      if (s.glyphCount != glyphs_.size() || s.Blocks() == 0) continue;
      if (stretches_.empty() || s.speed == stretches_.front()->speed) stretches_.push_back(&s);
    }
  }

  StackedText Run();

 private:
  void FindRepeats();
  void FoldAt(int64_t period, size_t reference);
  void MatchText(const std::vector<Placed>& text);
  // Where the text lies in a repeat: the shift of the text that matches
  // the repeats best as they are weighed now.
  void PlaceInRepeat(std::vector<Placed>& text) const;
  // Periodic repeats: along one line, the period corrected by the clock
  // error that matches the text best over all of them together (near the
  // noise no one repeat can be placed on its own).
  void AlignOnPeriod(const std::vector<Placed>& text);
  // Repeats found one by one: each where the text matches it best near
  // where it was found.
  void AlignEach(const std::vector<Placed>& text);
  // Each repeat's weight from how far its match to the text stands above
  // its matches a column or two off.
  void Weigh(const std::vector<Placed>& text);
  // Whether the stack of the even repeats and that of the odd ones read
  // mostly the same glyphs in the same places.
  bool HalvesReadAlike();
  // The stack read; `bestScore`, when asked for, gets its best chain's score.
  std::vector<ReadCharacter> Read(double* bestScore = nullptr) const;
  void EstimateClock(StackedText& out) const;
  // Periodic repeats moved to start in the middle of the widest gap
  // between the characters read (round the period), so that the text reads
  // whole from its first character.
  void StartInTheWidestGap(const std::vector<ReadCharacter>& read);

  StackOptions options_;
  const Glyphs& glyphs_;
  std::vector<const GlyphScores*> stretches_;
  std::vector<std::vector<double>> evidence_;
  std::vector<Repeat> repeats_;
  int64_t period_ = 0;  // blocks of a repeat
  bool periodic_ = false;
  // Where the text aligned on lies in a repeat, blocks.
  int64_t textFrom_ = 0;
  int64_t textTo_ = 0;
  std::vector<Placed> aligned_;  // the text last aligned on
};

void Stacker::FoldAt(int64_t period, size_t reference) {
  period_ = period;
  periodic_ = true;
  // The reference stretch's own phase; another stretch, if it is long
  // enough, its own too, else where its evidence matches the reference's
  // repeat best.
  const int64_t referencePhase = QuietestPhase(evidence_[reference], period);
  std::vector<double> window;
  {
    // The reference's strongest whole repeat, to align the short stretches to.
    const std::vector<double>& e = evidence_[reference];
    double most = -1.0;
    for (int64_t from = referencePhase; from + period <= static_cast<int64_t>(e.size()); from += period) {
      double sum = 0.0;
      for (int64_t b = from; b < from + period; ++b) sum += e[static_cast<size_t>(b)];
      if (sum > most) {
        most = sum;
        window.assign(e.begin() + from, e.begin() + from + period);
      }
    }
    if (window.empty()) window.assign(e.begin(), e.begin() + std::min<int64_t>(period, static_cast<int64_t>(e.size())));
  }
  const std::vector<double> reference0 = LessMean(window);
  for (size_t s = 0; s < stretches_.size(); ++s) {
    const int64_t blocks = stretches_[s]->Blocks();
    int64_t phase = 0;
    if (s == reference) {
      phase = referencePhase;
    } else if (blocks >= 2 * period) {
      phase = QuietestPhase(evidence_[s], period);
    } else {
      const int64_t offset = PeakOffset(Correlate(reference0, LessMean(evidence_[s])));
      phase = ((offset % period) + period) % period;
    }
    // Every repeat of which at least half was heard.
    for (int64_t start = phase - period; start < blocks; start += period) {
      const int64_t heard = std::min(start + period, blocks) - std::max<int64_t>(start, 0);
      if (2 * heard >= period) repeats_.push_back({s, start, (start - (phase - period)) / period});
    }
  }
}

void Stacker::MatchText(const std::vector<Placed>& text) {
  // Without a period, the repeats are wherever the text matches best, no
  // two closer than most of its length.
  period_ = text.back().offset + glyphs_[text.back().glyph].width;
  for (size_t s = 0; s < stretches_.size(); ++s) {
    const GlyphScores& scores = *stretches_[s];
    std::vector<double> m(static_cast<size_t>(scores.Blocks() + period_));
    double mean = 0.0, square = 0.0;
    for (size_t i = 0; i < m.size(); ++i) {
      m[i] = Match(scores, text, static_cast<int64_t>(i) - period_ / 2);
      mean += m[i];
      square += m[i] * m[i];
    }
    mean /= static_cast<double>(m.size());
    const double deviation = std::sqrt(std::max(square / static_cast<double>(m.size()) - mean * mean, 1e-30));
    std::vector<bool> taken(m.size(), false);
    for (;;) {
      size_t best = m.size();
      for (size_t i = 0; i < m.size(); ++i) {
        if (!taken[i] && (best == m.size() || m[i] > m[best])) best = i;
      }
      if (best == m.size() || (m[best] - mean) / deviation < kRepeatDeviations) break;
      repeats_.push_back({s, static_cast<int64_t>(best) - period_ / 2});
      const size_t reach = static_cast<size_t>(period_ * 7 / 10);
      for (size_t i = best >= reach ? best - reach : 0; i < std::min(m.size(), best + reach + 1); ++i) taken[i] = true;
    }
  }
  std::sort(repeats_.begin(), repeats_.end(), [](const Repeat& a, const Repeat& b) {
    return a.stretch != b.stretch ? a.stretch < b.stretch : a.start < b.start;
  });
}

void Stacker::FindRepeats() {
  for (const GlyphScores* s : stretches_) evidence_.push_back(Evidence(*s, glyphs_));
  size_t longest = 0;
  for (size_t s = 0; s < stretches_.size(); ++s) {
    if (stretches_[s]->Blocks() > stretches_[longest]->Blocks()) longest = s;
  }
  const std::vector<Placed> expected = PlaceText(options_.expectedText, glyphs_);
  int64_t period = 0;
  if (options_.periodSeconds > 0.0) {
    period = std::llround(options_.periodSeconds * kSampleRate / stretches_.front()->blockSamples);
  } else if (expected.empty()) {
    // Of the candidates, the period whose stack reads the most, among those
    // whose even and odd repeats read alike: a wrong lag, or a fraction of
    // the period, stacks different parts of the text on the two (a
    // multiple stacks the whole text on both, and reads with less). Of
    // those that read nearly as much, the shortest. When none reads alike
    // (near the noise neither half reads much), the lag the evidence
    // agrees at most.
    const Candidates candidates = PeriodCandidates(evidence_[longest]);
    // Tried on the same last stretch of audio for every candidate (that
    // of eight of the shortest's repeats, and two of the longest's): a
    // longer span would read more whatever the period, and a half hour of
    // scores stays quick to stack.
    const int64_t blocks = stretches_[longest]->Blocks();
    const int64_t span = candidates.lags.empty()
                             ? blocks
                             : std::max(kTrialRepeats * candidates.lags.front(), 2 * candidates.lags.back());
    const int64_t trialFrom = std::max<int64_t>(0, blocks - span);
    const auto fold = [&](int64_t candidate) {
      repeats_.clear();
      FoldAt(candidate, longest);
      std::erase_if(repeats_,
                    [&](const Repeat& r) { return r.stretch != longest || r.start + candidate / 2 < trialFrom; });
    };
    std::vector<std::pair<double, int64_t>> scored;  // (score, lag)
    for (const int64_t candidate : candidates.lags) {
      fold(candidate);
      double score = 0.0;
      Read(&score);
      if (score > 0.0) scored.emplace_back(score, candidate);
    }
    std::sort(scored.begin(), scored.end(), std::greater<>());
    const auto readsAlike = [&](int64_t candidate) {
      fold(candidate);
      return HalvesReadAlike();
    };
    for (const auto& [score, candidate] : scored) {
      if (!readsAlike(candidate)) continue;
      period = candidate;
      // A shorter one that reads nearly as much, and alike.
      for (const auto& [other, lag] : scored) {
        if (lag < period && other >= kNearlyAsMuch * score && readsAlike(lag)) period = lag;
      }
      break;
    }
    if (period == 0) period = candidates.strongest;
    repeats_.clear();
    periodic_ = false;
  }
  if (period > 0) {
    FoldAt(period, longest);
  } else if (!expected.empty()) {
    MatchText(expected);
  } else {
    // Each stretch one repeat (one recording for each pass), aligned to the
    // one with the most evidence of a text.
    size_t reference = 0;
    double most = -1.0;
    for (size_t s = 0; s < stretches_.size(); ++s) {
      double sum = 0.0;
      for (const double x : evidence_[s]) sum += x;
      if (sum > most) {
        most = sum;
        reference = s;
      }
    }
    period_ = stretches_[reference]->Blocks();
    const std::vector<double> r = LessMean(evidence_[reference]);
    for (size_t s = 0; s < stretches_.size(); ++s) {
      if (s == reference) {
        repeats_.push_back({s, 0});
        continue;
      }
      repeats_.push_back({s, PeakOffset(Correlate(r, LessMean(evidence_[s])))});
    }
  }
}

void Stacker::PlaceInRepeat(std::vector<Placed>& text) const {
  int64_t bestShift = 0;
  double best = 0.0;
  const int64_t first = -text.front().offset;
  for (int64_t shift = first; shift < first + period_; ++shift) {
    double sum = 0.0;
    for (const Repeat& r : repeats_) {
      if (r.weight > 0.0) sum += r.weight * Match(*stretches_[r.stretch], text, r.start + shift);
    }
    if (shift == first || sum > best) {
      best = sum;
      bestShift = shift;
    }
  }
  for (Placed& p : text) p.offset += bestShift;
}

void Stacker::AlignOnPeriod(const std::vector<Placed>& text) {
  int64_t mostIndex = 0;
  for (const Repeat& r : repeats_) mostIndex = std::max(mostIndex, r.index);
  if (mostIndex == 0) return;
  // Steps of the rate that move the last repeat half a block.
  const double step = 0.5 / static_cast<double>(mostIndex * period_);
  const auto steps = static_cast<int64_t>(std::ceil(kMostRateError / step));
  const auto score = [&](int64_t k) {
    double sum = 0.0;
    for (const Repeat& r : repeats_) {
      const double moved = static_cast<double>(r.index * period_) * static_cast<double>(k) * step;
      sum += r.weight * MatchBetween(*stretches_[r.stretch], text, static_cast<double>(r.start) + r.fine + moved);
    }
    return sum;
  };
  int64_t bestK = 0;
  double best = score(0);
  for (int64_t k = -steps; k <= steps; ++k) {
    const double sum = score(k);
    if (sum > best) {
      best = sum;
      bestK = k;
    }
  }
  double rate = static_cast<double>(bestK) * step;
  rate += step * ParabolaOffset(score(bestK - 1), best, score(bestK + 1));
  for (Repeat& r : repeats_) {
    const double at = static_cast<double>(r.start) + r.fine + static_cast<double>(r.index * period_) * rate;
    r.start = std::llround(at);
    r.fine = at - static_cast<double>(r.start);
  }
}

void Stacker::AlignEach(const std::vector<Placed>& text) {
  for (Repeat& r : repeats_) {
    const MatchPeak peak = BestMatchNear(*stretches_[r.stretch], text, r.start, kAlignReach);
    r.start = peak.block;
    r.fine = peak.fine;
  }
}

void Stacker::Weigh(const std::vector<Placed>& text) {
  std::vector<double> excess(repeats_.size(), 0.0);
  double most = 0.0;
  for (size_t k = 0; k < repeats_.size(); ++k) {
    const Repeat& r = repeats_[k];
    const GlyphScores& s = *stretches_[r.stretch];
    double off = 0.0;
    int count = 0;
    for (int64_t d = kColumn; d <= 2 * kColumn; d += kColumn / 4) {
      off += Match(s, text, r.start - d) + Match(s, text, r.start + d);
      count += 2;
    }
    excess[k] = std::max(0.0, Match(s, text, r.start) - off / count);
    most = std::max(most, excess[k]);
  }
  for (size_t k = 0; k < repeats_.size(); ++k) repeats_[k].weight = most > 0.0 ? excess[k] / most : 0.0;
}

std::vector<ReadCharacter> Stacker::Read(double* bestScore) const {
  // The repeats' scores added block by block, each with its weight, and
  // read by the reader's programme over one period and the widest glyph
  // beyond it; characters starting within the period are kept.
  GlyphChain chain;
  chain.SetGlyphs(glyphs_);
  const uint32_t blockSamples = stretches_.front()->blockSamples;
  chain.Restart(0, blockSamples);
  const int64_t length = period_ + chain.Widest();
  std::vector<float> sum(static_cast<size_t>(length + 1) * glyphs_.size(), 0.0f);
  // In noise the best of a repeat's oscillators stands above the one on
  // its frequency by a little for every glyph, which would add up over the
  // repeats into glyphs read from noise: what the repeats beyond the
  // heaviest add of it is taken out, so that a stack of one reads as the
  // reader does.
  std::vector<double> excess(glyphs_.size(), 0.0);
  double weights = 0.0, heaviest = 0.0;
  for (const Repeat& r : repeats_) {
    if (r.weight <= 0.0) continue;
    const GlyphScores& s = *stretches_[r.stretch];
    for (int64_t b = 0; b <= length; ++b) {
      for (size_t g = 0; g < glyphs_.size(); ++g) {
        sum[static_cast<size_t>(b) * glyphs_.size() + g] += static_cast<float>(r.weight) * s.At(r.start + b, g);
      }
    }
    for (size_t g = 0; g < glyphs_.size(); ++g) excess[g] += r.weight * s.MeanExcess(g);
    weights += r.weight;
    heaviest = std::max(heaviest, r.weight);
  }
  if (weights > heaviest) {
    const double beyondOne = (weights - heaviest) / weights;
    for (int64_t b = 0; b <= length; ++b) {
      for (size_t g = 0; g < glyphs_.size(); ++g) {
        sum[static_cast<size_t>(b) * glyphs_.size() + g] -= static_cast<float>(beyondOne * excess[g] * kExcessTakenOut);
      }
    }
  }
  const auto score = [&sum, this](size_t g, int64_t start) {
    return static_cast<double>(sum[static_cast<size_t>(start) * glyphs_.size() + g]);
  };
  std::vector<ReadCharacter> read;
  const GlyphChain::CharacterSink sink = [&read, this, blockSamples](const ReadCharacter& c) {
    if (c.startSample < static_cast<uint64_t>(period_) * blockSamples) read.push_back(c);
  };
  while (chain.Blocks() < length) {
    chain.Advance(score);
    chain.Release(chain.Blocks() - kDelayBlocks, score, sink);
  }
  chain.Release(chain.Blocks(), score, sink);
  if (bestScore != nullptr) *bestScore = chain.BestScore();
  // No space before the first character or after the last.
  while (!read.empty() && read.back().character == U' ') read.pop_back();
  const auto first = std::find_if(read.begin(), read.end(), [](const ReadCharacter& c) { return c.character != U' '; });
  read.erase(read.begin(), first);
  return read;
}

bool Stacker::HalvesReadAlike() {
  std::vector<double> weights;
  for (const Repeat& r : repeats_) weights.push_back(r.weight);
  std::array<std::vector<Placed>, 2> halves;
  for (int64_t parity = 0; parity < 2; ++parity) {
    for (size_t k = 0; k < repeats_.size(); ++k)
      repeats_[k].weight = repeats_[k].index % 2 == parity ? weights[k] : 0.0;
    halves[static_cast<size_t>(parity)] = PlaceRead(Read(), glyphs_, stretches_.front()->blockSamples);
  }
  for (size_t k = 0; k < repeats_.size(); ++k) repeats_[k].weight = weights[k];
  if (halves[0].empty() || halves[1].empty()) return false;
  size_t same = 0;
  for (const Placed& a : halves[0]) {
    for (const Placed& b : halves[1]) {
      if (a.glyph == b.glyph && std::abs(a.offset - b.offset) <= 2) {
        ++same;
        break;
      }
    }
  }
  return 2 * same >= std::max(halves[0].size(), halves[1].size());
}

void Stacker::StartInTheWidestGap(const std::vector<ReadCharacter>& read) {
  std::vector<std::pair<int64_t, int64_t>> ink;  // blocks: start, end
  const int64_t blockSamples = stretches_.front()->blockSamples;
  for (const ReadCharacter& c : read) {
    if (c.character == U' ') continue;
    const auto start = static_cast<int64_t>(c.startSample) / blockSamples;
    ink.emplace_back(start, start + static_cast<int64_t>(c.samples) / blockSamples);
  }
  if (ink.empty()) return;
  int64_t widest = ink.front().first + period_ - ink.back().second;
  int64_t middle = (ink.back().second + ink.front().first + period_) / 2;
  for (size_t k = 1; k < ink.size(); ++k) {
    if (ink[k].first - ink[k - 1].second > widest) {
      widest = ink[k].first - ink[k - 1].second;
      middle = (ink[k].first + ink[k - 1].second) / 2;
    }
  }
  int64_t shift = middle % period_;
  if (shift >= period_ / 2) shift -= period_;
  for (Repeat& r : repeats_) r.start += shift;
  // The text aligned on lies as far earlier in the repeats.
  for (Placed& p : aligned_) p.offset -= shift;
  textFrom_ -= shift;
  textTo_ -= shift;
}

void Stacker::EstimateClock(StackedText& out) const {
  // Repeats of one transmission lie a whole number of the sender's columns
  // apart: their spacing against the nearest such number is the ratio of
  // the two cards' rates. A least-squares line through each timeline's
  // repeats, over the columns between them.
  double num = 0.0, den = 0.0;
  std::map<uint32_t, std::vector<std::pair<double, double>>> byTimeline;  // (sample, weight)
  for (const Repeat& r : repeats_) {
    const GlyphScores& s = *stretches_[r.stretch];
    // A repeat whose text its stretch's ends cut matches it with only a
    // part, and is placed less surely.
    if (r.weight <= 0.0 || r.start + textFrom_ < 0 || r.start + textTo_ > s.Blocks()) continue;
    // Each repeat's own best match within a few blocks, to a part of a
    // block: the line the stack was aligned on is the best over all of
    // them together, but a repeat heard well places itself more finely.
    const MatchPeak peak = BestMatchNear(s, aligned_, r.start, kFineReach);
    const double at = peak.bent ? static_cast<double>(peak.block) + peak.fine : static_cast<double>(r.start) + r.fine;
    const double sample = static_cast<double>(s.originSample) + at * s.blockSamples;
    byTimeline[s.timeline].emplace_back(sample, r.weight);
  }
  const double columnSamples = static_cast<double>(kColumn) * stretches_.front()->blockSamples;
  for (const auto& [timeline, starts] : byTimeline) {
    for (size_t k = 1; k < starts.size(); ++k) {
      const double measured = starts[k].first - starts[0].first;
      const double columns = std::round(measured / columnSamples);
      if (columns <= 0.0) continue;
      const double nominal = columns * columnSamples;
      const double w = starts[k].second * starts[0].second;
      num += w * nominal * measured;
      den += w * nominal * nominal;
    }
  }
  if (den <= 0.0) return;
  // Repeats a whole number of seconds apart, to within a few hundred ppm,
  // were started on period boundaries by the sender's clock (as this
  // program's beacon on boundaries does), not played on by its card: their
  // spacing says nothing of the card. (Repeats played back to back lie a
  // whole number of columns apart, which comes that near whole seconds
  // about one time in fifty.)
  if (periodic_) {
    const double nominal = static_cast<double>(period_) * stretches_.front()->blockSamples;
    double spacing = 0.0, count = 0.0;
    for (const auto& [timeline, starts] : byTimeline) {
      const double span = starts.back().first - starts.front().first;
      const double periods = std::round(span / nominal);
      if (periods <= 0.0) continue;
      spacing += span / periods;
      count += 1.0;
    }
    if (count > 0.0) {
      const double seconds = spacing / count / kSampleRate;
      const double whole = std::round(seconds);
      if (whole >= 1.0 && std::abs(seconds / whole - 1.0) < kOnBoundaries) return;
    }
  }
  // A card fast by ppm plays each column in 1 / (1 + ppm) of its samples.
  const double ratio = num / den;
  out.clockPpm = (1.0 / ratio - 1.0) * 1e6;
  out.clockEstimated = true;
}

StackedText Stacker::Run() {
  StackedText out;
  if (stretches_.empty()) return out;
  FindRepeats();
  if (repeats_.empty() || period_ <= 0) return out;
  const auto align = [this](const std::vector<Placed>& text) {
    aligned_ = text;
    textFrom_ = text.front().offset;
    textTo_ = text.back().offset + glyphs_[text.back().glyph].width;
    if (periodic_) {
      AlignOnPeriod(text);
    } else {
      AlignEach(text);
    }
    Weigh(text);
  };
  std::vector<Placed> expected = PlaceText(options_.expectedText, glyphs_);
  if (!expected.empty()) {
    // The text known: where it lies in a repeat, the repeats aligned and
    // weighed on it.
    if (periodic_) PlaceInRepeat(expected);
    align(expected);
  } else {
    // Added alike first, then aligned and weighed on the text read from
    // the stack, twice.
    for (int round = 0; round < 2; ++round) {
      const std::vector<Placed> text = PlaceRead(Read(), glyphs_, stretches_.front()->blockSamples);
      if (text.empty()) break;
      align(text);
    }
  }
  if (periodic_) StartInTheWidestGap(Read());
  out.characters = Read();
  // Nothing read: no repeat is known to carry the text.
  if (out.characters.empty()) {
    for (Repeat& r : repeats_) r.weight = 0.0;
  }
  const uint32_t blockSamples = stretches_.front()->blockSamples;
  out.periodSamples = static_cast<uint64_t>(period_) * blockSamples;
  for (const Repeat& r : repeats_) {
    const GlyphScores& s = *stretches_[r.stretch];
    const int64_t at = std::max<int64_t>(r.start, -static_cast<int64_t>(s.originSample / blockSamples));
    out.repeats.push_back({s.timeline, s.originSample + static_cast<uint64_t>(at) * blockSamples, r.weight});
    if (r.weight > 0.0) ++out.added;
  }
  if (!std::isnan(options_.clockPpm)) {
    out.clockPpm = options_.clockPpm;
  } else if (out.added >= 2) {
    EstimateClock(out);
  }
  return out;
}

}  // namespace

StackedText StackRepeats(std::span<const GlyphScores> stretches, const StackOptions& options) {
  return Stacker(stretches, options).Run();
}

}  // namespace qvr
