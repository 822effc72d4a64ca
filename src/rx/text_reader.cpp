// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/text_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/constants.h"
#include "common/glyph_table.h"

namespace qvr {
namespace {

constexpr double kNever = -1e300;
// The energy of noise alone has an exponential distribution, whose median is
// ln 2 times its mean.
constexpr double kLn2 = 0.69314718055994531;
// What a character costs: about the glyph's prior among the font's (ln 68),
// and enough that a chain of glyphs made of noise loses to idle (the best of
// the font at the best of the oscillators stands a few units above zero in
// noise; at 4 such chains ran on at 3 characters per minute).
constexpr double kCharacterCost = 6.0;
// The tone's power per block over the noise that the reader starts from and
// returns to while it reads nothing: a signal near the least it can read.
constexpr double kStartAmplitude2 = 0.1;
constexpr double kLeastAmplitude2 = 0.1;
constexpr double kMostAmplitude2 = 1.0;
// The amplitude is measured from the energy of windows of two pixels over
// about ten columns, of which a text keys about this share.
constexpr int64_t kEnergyWindow = 8;
constexpr double kEnergyMemoryBlocks = 560.0;
constexpr double kKeyedShare = 0.3;
// Characters are decided this many columns behind the newest block.
constexpr int kDelayColumns = 12;
// Word spaces are commoner than any glyph; the rarer signs of the font cost
// more than letters, digits and the common signs.
constexpr double kSpaceBonus = 2.0;
constexpr double kRareCost = 3.0;
// Oscillators about the tracked frequency, a step apart (in Hell pixel
// rates), by speed: a slow speed's long strokes need the finer grid, and
// its fewer blocks a second leave room for it.
constexpr int kOffsets[kSpeedCount] = {13, 7, 3};
constexpr double kOffsetStep = 0.05;
// Frames either side of a frame over which the tone's energy is weighed
// along a path (eight columns): the reader reads that far behind the track.
constexpr int kHoldFrames = 224;
// The reader's frequency is weighed afresh every so many frames (0.74,
// 0.46 and 0.28 s at 3, 6 and 12 characters per minute) and moved along its
// drift in between.
constexpr int kFitEvery[kSpeedCount] = {8, 10, 12};
// The energy along a path: windows of four pixels (eight frames; shorter
// than most of the gaps within a character, whose phase jumps would move
// the peak), within half a pixel rate either side of the path.
constexpr int kFitWindowBlocks = 8;
constexpr double kFitSpan = 0.5;
// The held path tries a drift this share of the span over the window either
// side of its own, a side at a time.
constexpr double kDriftStep = 0.1;
// Another path takes over the reader's frequency only when the tone's
// energy along it beats the energy along the held path by this much: near
// the noise the track leaves a weak tone for noise that its own search
// picked as the strongest around, and that noise must not pull the reader
// along.
constexpr double kFollowTrack = 1.2;
constexpr int kSpaceColumns = 4;

// A glyph's prior, as a cost: texts are mostly letters, digits and word
// spaces, with a few common signs; the rest of the font is rare.
double CostOf(char32_t c) {
  if (c == U' ') return kCharacterCost - kSpaceBonus;
  if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return kCharacterCost;
  for (const char32_t common : U"/?.,-=+") {
    if (c == common) return kCharacterCost + 1.0;
  }
  return kCharacterCost + kRareCost;
}

// ln I0(x), from a table up to 32 and the asymptotic series beyond.
class LogBesselI0 {
 public:
  LogBesselI0() {
    for (size_t i = 0; i < table_.size(); ++i) {
      const double x = static_cast<double>(i) / kPerUnit;
      // I0(x) = sum (x^2/4)^k / (k!)^2
      double term = 1.0, sum = 1.0;
      const double q = x * x / 4.0;
      for (int k = 1; k < 200; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17) break;
      }
      table_[i] = std::log(sum);
    }
  }
  double operator()(double x) const {
    const double at = x * kPerUnit;
    if (at >= static_cast<double>(table_.size() - 1)) {
      return x - 0.5 * std::log(kTwoPi * x) + 1.0 / (8.0 * x);
    }
    const size_t i = static_cast<size_t>(at);
    const double f = at - static_cast<double>(i);
    return table_[i] + f * (table_[i + 1] - table_[i]);
  }

 private:
  static constexpr double kPerUnit = 32.0;
  std::array<double, 1025> table_{};
};

const LogBesselI0& LnI0() {
  static const LogBesselI0 table;
  return table;
}

}  // namespace

TextReader::TextReader() {
  BuildGlyphs();
  Reset(Speed::Cpm3);
}

void TextReader::BuildGlyphs() {
  // The drawn glyphs: the lower-case letters reuse the capitals.
  glyphs_.clear();
  widest_ = 0;
  for (uint32_t code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    if (code >= 'a' && code <= 'z') continue;
    const GlyphRecord& record = GlyphFor(static_cast<uint8_t>(code));
    Glyph glyph{static_cast<char32_t>(code),
                static_cast<int32_t>(record.columnCount) * kBlocksPerColumn,
                {},
                0,
                CostOf(static_cast<char32_t>(code))};
    widest_ = std::max(widest_, glyph.width);
    glyphs_.push_back(std::move(glyph));
  }
  // The word space: four blank columns, read like any glyph between two
  // characters of a text.
  glyphs_.push_back(Glyph{U' ', kSpaceColumns * kBlocksPerColumn, {}, 0, CostOf(U' ')});
}

void TextReader::Reset(Speed speed) {
  speed_ = speed;
  blockSamples_ = TraitsOf(speed).fftSize / 2 / kBlocksPerPixel;
  delayBlocks_ = static_cast<int64_t>(kDelayColumns) * kBlocksPerColumn;
  // Strokes: runs of set pixels in a column, sent bottom row first. Each is
  // summed whole: the sender keeps the tone's phase along it.
  shapes_.clear();
  for (Glyph& glyph : glyphs_) {
    glyph.segments.clear();
    glyph.setBlocks = 0;
    if (glyph.character == U' ') continue;
    const GlyphRecord& record = GlyphFor(static_cast<uint8_t>(glyph.character));
    for (uint32_t column = 0; column < record.columnCount; ++column) {
      const uint32_t word = record.columns[column];
      for (int row = 0; row < kGlyphRows;) {
        if (!((word >> row) & 1u)) {
          ++row;
          continue;
        }
        int end = row;
        while (end < kGlyphRows && ((word >> end) & 1u)) ++end;
        const Shape shape{row * kBlocksPerPixel, (end - row) * kBlocksPerPixel};
        auto found = std::find_if(shapes_.begin(), shapes_.end(), [&shape](const Shape& s) {
          return s.first == shape.first && s.length == shape.length;
        });
        if (found == shapes_.end()) found = shapes_.insert(shapes_.end(), shape);
        glyph.segments.push_back(
            {static_cast<int32_t>(column) * kBlocksPerColumn, static_cast<int32_t>(found - shapes_.begin()), 0});
        glyph.setBlocks += shape.length;
        row = end;
      }
    }
  }
  // Widest last groups the glyphs by width for the programme.
  std::stable_sort(glyphs_.begin(), glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.width < b.width; });
  std::vector<GlyphChain::Glyph> chained;
  for (const Glyph& glyph : glyphs_) chained.push_back({glyph.character, glyph.width, glyph.cost});
  chain_.SetGlyphs(std::move(chained));
  held_.clear();
  heldRead_ = 0;
  smoothedAge_ = 0;
  ownStarted_ = false;
  // The paths are weighed in blocks of half a pixel (a frame).
  for (BlockMixer& mixer : mixers_) mixer.Reset(TraitsOf(speed).fftSize / 4);
  Restart();
}

void TextReader::MakeRings() {
  if (keepSeconds_ > 0.0) StartKeeping();
  for (int i = 0; i < offsets_; ++i) prefix_[static_cast<size_t>(i)].assign(kRing, 0.0);
  shapeTerms_.assign(shapes_.size() * static_cast<size_t>(offsets_) * kTermRing, 0.0);
}

void TextReader::KeepScores(double seconds) {
  keepSeconds_ = std::max(seconds, 0.0);
  if (keepSeconds_ == 0.0) {
    kept_.clear();
  } else if (started_) {
    StartKeeping();
  }
}

void TextReader::StartKeeping() {
  GlyphScores stretch;
  stretch.speed = speed_;
  stretch.originSample = chain_.SampleOf(blocks_);
  stretch.blockSamples = blockSamples_;
  stretch.glyphCount = glyphs_.size();
  keptFirstBlock_ = blocks_;
  kept_.push_back(std::move(stretch));
}

void TextReader::TrimKept() {
  // Whole stretches first, then the oldest blocks of the one being read, a
  // tenth of the time kept at once.
  const auto keepBlocks = static_cast<int64_t>(keepSeconds_ * kSampleRate / blockSamples_);
  int64_t total = 0;
  for (const GlyphScores& k : kept_) total += k.Blocks();
  while (kept_.size() > 1 && total - kept_.front().Blocks() >= keepBlocks) {
    total -= kept_.front().Blocks();
    kept_.erase(kept_.begin());
  }
  GlyphScores& front = kept_.front();
  const int64_t excess = total - keepBlocks;
  if (excess > keepBlocks / 10 + 1 && front.Blocks() > excess) {
    front.scores.erase(front.scores.begin(), front.scores.begin() + static_cast<ptrdiff_t>(excess) *
                                                                        static_cast<ptrdiff_t>(front.glyphCount));
    front.originSample += static_cast<uint64_t>(excess) * front.blockSamples;
    if (kept_.size() == 1) keptFirstBlock_ += excess;
  }
}

const std::vector<GlyphChain::Glyph>& TextReader::FontGlyphs() {
  static const TextReader reader;
  return reader.chain_.Glyphs();
}

void TextReader::Restart() {
  offsets_ = std::min(kOffsets[IndexOf(speed_)], kMaxOffsets);
  for (Glyph& glyph : glyphs_) {
    for (Segment& s : glyph.segments) s.shapeTerms = static_cast<size_t>(s.shape) * static_cast<size_t>(offsets_);
  }
  const double pixelRate = kSampleRate / (TraitsOf(speed_).fftSize / 2.0);
  const int centre = (offsets_ - 1) / 2;  // offsets_ is odd
  for (int i = 0; i < offsets_; ++i) offsetHz_[i] = (i - centre) * kOffsetStep * pixelRate;
  // The centre first: the amplitude is measured on it.
  std::stable_sort(offsetHz_.begin(), offsetHz_.begin() + offsets_,
                   [](double x, double y) { return std::abs(x) < std::abs(y); });
  // The rings are made with the first frame: a receiver that never reads
  // keeps no memory for it.
  for (auto& p : prefix_) p.clear();
  shapeTerms_.clear();
  phase_.fill(0.0);
  partial_.fill(0.0);
  chain_.Restart(0, blockSamples_);
  blocks_ = 0;
  started_ = false;
  nextSample_ = 0;
  partialCount_ = 0;
  noiseScale_ = 0.0;
  amplitude2_ = kStartAmplitude2;
  windowExcess_ = 0.0;
}

void TextReader::AddFrame(std::span<const float> samples, uint64_t startSample, double hz, double hzPerSecond,
                          float noiseMedian) {
  // Each frame is read at a frequency weighed over the frames around it:
  // the track wanders by a hertz or two for seconds at a time near the
  // noise, and loses a tone it cannot hold, which a long stroke does not
  // forgive.
  HeldFrame frame;
  if (!spare_.empty()) {
    frame = std::move(spare_.back());
    spare_.pop_back();
  }
  frame.samples.assign(samples.begin(), samples.end());
  frame.start = startSample;
  frame.hz = hz;
  frame.hzPerSecond = hzPerSecond;
  frame.noiseMedian = noiseMedian;
  // Mixed as the frame comes, along the track, along where the reader
  // foresees the tone and at the tuning, so that the energy along any path
  // near one of them can be weighed over the frames around it when it is
  // read.
  for (auto& blocks : frame.mixes) blocks.clear();
  mixers_[kAlongTrack].Mix(samples, startSample, hz, hzPerSecond, frame.mixes[kAlongTrack]);
  if (ownStarted_) {
    mixers_[kAlongHeld].Mix(samples, startSample, OwnForeseen(startSample), ownDrift_, frame.mixes[kAlongHeld]);
  }
  if (!std::isnan(tunedHz_)) mixers_[kAtTuning].Mix(samples, startSample, tunedHz_, 0.0, frame.mixes[kAtTuning]);
  held_.push_back(std::move(frame));
  while (heldRead_ < held_.size() && held_.size() - 1 - heldRead_ >= static_cast<size_t>(kHoldFrames)) {
    ReadHeld(heldRead_++);
  }
  while (heldRead_ > static_cast<size_t>(kHoldFrames)) {
    spare_.push_back(std::move(held_.front()));
    held_.pop_front();
    --heldRead_;
  }
}

double TextReader::OwnForeseen(uint64_t sample) const {
  return ownHz_ + ownDrift_ * (static_cast<double>(sample) - static_cast<double>(ownAt_)) / kSampleRate;
}

PathFit TextReader::FitAround(size_t index, PathKind kind, double hz, double drift) {
  const size_t first = index >= static_cast<size_t>(kHoldFrames) ? index - static_cast<size_t>(kHoldFrames) : 0;
  const size_t last = std::min(held_.size() - 1, index + static_cast<size_t>(kHoldFrames));
  const HeldFrame& at = held_[index];
  fitBlocks_.clear();
  fitPath_.clear();
  const double pixelRate = kSampleRate / (TraitsOf(speed_).fftSize / 2.0);
  const double reach = (kFitSpan + 0.5) * pixelRate;
  for (size_t j = first; j <= last; ++j) {
    const HeldFrame& f = held_[j];
    for (size_t b = 0; b < f.mixes[kAlongTrack].size(); ++b) {
      const MixedBlock& track = f.mixes[kAlongTrack][b];
      // Along the track: the frequency it measured there. Along a line: from
      // the frame read, at its drift.
      const double pathHz =
          kind == PathKind::Track
              ? track.hz
              : hz + drift * (static_cast<double>(track.middle) - static_cast<double>(at.start)) / kSampleRate;
      // Of the mixes, the one made nearest the path: a block mixed far from
      // the tone has averaged it away.
      MixedBlock nearer = track;
      for (const auto& blocks : f.mixes) {
        if (b < blocks.size() && std::abs(blocks[b].hz - pathHz) < std::abs(nearer.hz - pathHz)) nearer = blocks[b];
      }
      // Mixed further off than the search reaches, a block holds nothing of
      // a tone on the path, but a tone far off it would alias in: none.
      if (std::abs(nearer.hz - pathHz) > reach) nearer.sum = 0.0;
      fitBlocks_.push_back(nearer);
      fitPath_.push_back(pathHz);
    }
  }
  return FitPath(fitBlocks_, fitPath_, kFitWindowBlocks, kFitSpan * pixelRate, fitScratch_);
}

double TextReader::OwnFrequency(size_t index) {
  const HeldFrame& frame = held_[index];
  const double span = kFitSpan * kSampleRate / (TraitsOf(speed_).fftSize / 2.0);
  // The candidates: the track; where the reader held the tone, moved along
  // its drift; and, held still, the tuning (the tone the operator clicked
  // on, where a signal the track cannot hold is most likely).
  const double windowSeconds = kHoldFrames * (TraitsOf(speed_).fftSize / 4.0) / kSampleRate;
  // A candidate the held path's own search already spans is not weighed
  // again: within a quarter of the span at the window's middle and ends.
  const auto covered = [&](double hz, double drift) {
    if (!ownStarted_) return false;
    return std::abs(hz - OwnForeseen(frame.start)) < 0.25 * span &&
           std::abs(drift - ownDrift_) * windowSeconds < 0.25 * span;
  };
  double bestHz = 0.0;
  double bestDrift = 0.0;
  double bestEnergy = -1.0;
  if (!covered(frame.hz, frame.hzPerSecond)) {
    const PathFit track = FitAround(index, PathKind::Track, 0.0, 0.0);
    bestHz = frame.hz + track.offsetHz;
    bestDrift = frame.hzPerSecond;
    bestEnergy = track.energy;
  }
  double holdEnergy = 0.0;
  double heldHz = 0.0;
  double heldDrift = ownDrift_;
  if (ownStarted_) {
    // The held path and one drift step to a side of it (the other side next
    // time), so that it can follow a drift the track measured coarsely when
    // it handed over: the drift walks a step when that side holds more.
    const double foreseen = OwnForeseen(frame.start);
    const double driftStep = kDriftStep * span / kFitSpan / windowSeconds;
    driftSide_ = -driftSide_;
    for (const double drift : {ownDrift_, ownDrift_ + driftSide_ * driftStep}) {
      const PathFit own = FitAround(index, PathKind::Line, foreseen, drift);
      if (own.energy > holdEnergy) {
        holdEnergy = own.energy;
        heldHz = foreseen + own.offsetHz;
        heldDrift = drift;
      }
    }
  }
  if (!std::isnan(tunedHz_) && !covered(tunedHz_, 0.0)) {
    const PathFit tuned = FitAround(index, PathKind::Line, tunedHz_, 0.0);
    if (tuned.energy > bestEnergy) {
      bestHz = tunedHz_ + tuned.offsetHz;
      bestDrift = 0.0;
      bestEnergy = tuned.energy;
    }
  }
  if (!ownStarted_ || (bestEnergy >= 0.0 && bestEnergy > holdEnergy * kFollowTrack)) {
    ownHz_ = bestHz;
    ownDrift_ = bestDrift;
    ownStarted_ = true;
  } else {
    ownHz_ = heldHz;
    ownDrift_ = heldDrift;
  }
  ownAt_ = frame.start;
  return ownHz_;
}

void TextReader::ReadHeld(size_t index) {
  const HeldFrame& frame = held_[index];
  // The frequency moves slowly: it is weighed afresh every few frames and
  // moved along the reader's drift in between.
  if (smoothedAge_ > 0 && smoothedAge_ < kFitEvery[IndexOf(speed_)]) {
    ++smoothedAge_;
    const double seconds = (static_cast<double>(frame.start) - static_cast<double>(smoothedAt_)) / kSampleRate;
    TakeFrame(frame.samples, frame.start, smoothedHz_ + ownDrift_ * seconds, ownDrift_, frame.noiseMedian);
    return;
  }
  smoothedHz_ = OwnFrequency(index);
  smoothedAt_ = frame.start;
  smoothedAge_ = 1;
  TakeFrame(frame.samples, frame.start, smoothedHz_, ownDrift_, frame.noiseMedian);
}

void TextReader::TakeFrame(std::span<const float> samples, uint64_t startSample, double hz, double hzPerSecond,
                           float noiseMedian) {
  if (!started_) {
    started_ = true;
    chain_.SetOrigin(startSample);
    nextSample_ = startSample;
    MakeRings();
  }
  if (noiseMedian > 0.0f) noiseScale_ = 1.0 / std::sqrt(static_cast<double>(noiseMedian) / kLn2 / kBlocksPerPixel);
  if (startSample > nextSample_) {
    // A gap: silence, or after a long one a fresh start.
    const uint64_t gap = startSample - nextSample_;
    if (gap > static_cast<uint64_t>(kRing / 2) * blockSamples_) {
      Release(blocks_);
      Restart();
      started_ = true;
      chain_.SetOrigin(startSample);
      MakeRings();
    } else {
      Mix(nullptr, static_cast<size_t>(gap), hz, 0.0);
    }
    nextSample_ = startSample;
  }
  size_t skip = 0;
  if (startSample < nextSample_)
    skip = static_cast<size_t>(std::min<uint64_t>(nextSample_ - startSample, samples.size()));
  Mix(samples.data() + skip, samples.size() - skip, hz, hzPerSecond);
  nextSample_ += samples.size() - skip;
}

void TextReader::Mix(const float* samples, size_t count, double hz, double hzPerSecond) {
  // The oscillators' phases run on from frame to frame, so a stroke's blocks
  // add up in phase whatever frame they fall in. One oscillator sits at the
  // tracked frequency, the others a little either side of it; each piece up
  // to a block's end is turned at the tone's frequency at its middle.
  for (size_t done = 0; done < count;) {
    const size_t piece = std::min<size_t>(count - done, blockSamples_ - partialCount_);
    const double middle = (static_cast<double>(done) + 0.5 * static_cast<double>(piece)) / kSampleRate;
    for (int i = 0; i < offsets_; ++i) {
      const double step = kTwoPi * (hz + hzPerSecond * middle + offsetHz_[i]) / kSampleRate;
      // A piece is at most a block long: single precision keeps its turn
      // exact enough; the phase from piece to piece is kept in double.
      std::complex<float> turn(static_cast<float>(std::cos(phase_[i])), static_cast<float>(-std::sin(phase_[i])));
      const std::complex<float> rotate(static_cast<float>(std::cos(step)), static_cast<float>(-std::sin(step)));
      std::complex<float> sum = 0.0f;
      if (samples != nullptr) {
        for (size_t k = 0; k < piece; ++k) {
          sum += samples[done + k] * turn;
          turn *= rotate;
        }
      }
      partial_[i] += std::complex<double>(sum);
      phase_[i] = std::fmod(phase_[i] + step * static_cast<double>(piece), kTwoPi);
    }
    done += piece;
    partialCount_ += static_cast<uint32_t>(piece);
    if (partialCount_ == blockSamples_) {
      AddBlock();
      partialCount_ = 0;
    }
  }
}

void TextReader::AddBlock() {
  const size_t before = static_cast<size_t>(blocks_ & (kRing - 1));
  ++blocks_;
  const size_t now = static_cast<size_t>(blocks_ & (kRing - 1));
  for (int i = 0; i < offsets_; ++i) {
    prefix_[i][now] = prefix_[i][before] + partial_[i] * noiseScale_;
    partial_[i] = 0.0;
  }
  // The tone's power per block from the energy of two-pixel windows: a
  // stroke's window holds (8a)^2 above the noise's 8, and about kKeyedShare
  // of the windows of a text lie in strokes.
  if (blocks_ >= kEnergyWindow) {
    const double excess = std::norm(Sum(0, blocks_ - kEnergyWindow, blocks_)) / kEnergyWindow - 1.0;
    windowExcess_ += (excess - windowExcess_) / kEnergyMemoryBlocks;
    amplitude2_ = std::clamp(windowExcess_ / (kEnergyWindow * kKeyedShare), kLeastAmplitude2, kMostAmplitude2);
  }
  ScoreShapes();
  if (keepSeconds_ > 0.0) {
    GlyphScores& kept = kept_.back();
    kept.scores.resize(static_cast<size_t>(blocks_ - keptFirstBlock_) * kept.glyphCount, 0.0f);
    if (kept.oscillatorExcess.size() != kept.glyphCount) kept.oscillatorExcess.assign(kept.glyphCount, 0.0);
    chain_.Advance([this, &kept](size_t g, int64_t start) {
      const double score = GlyphScore(glyphs_[g], start);
      if (start >= keptFirstBlock_) {
        kept.scores[static_cast<size_t>(start - keptFirstBlock_) * kept.glyphCount + g] = static_cast<float>(score);
        kept.oscillatorExcess[g] += score - CentreScore(glyphs_[g], start);
      }
      return score;
    });
    ++kept.excessBlocks;
    TrimKept();
  } else {
    chain_.Advance([this](size_t g, int64_t start) { return GlyphScore(glyphs_[g], start); });
  }
  Release(blocks_ - delayBlocks_);
}

std::complex<double> TextReader::Sum(int stream, int64_t from, int64_t to) const {
  const std::vector<std::complex<double>>& p = prefix_[stream];
  return p[static_cast<size_t>(to & (kRing - 1))] - p[static_cast<size_t>(from & (kRing - 1))];
}

double TextReader::GlyphScoreNow(const Glyph& glyph, int64_t start) const {
  const LogBesselI0& lnI0 = LnI0();
  const double a2 = 2.0 * std::sqrt(amplitude2_);
  double best = kNever;
  for (int i = 0; i < offsets_; ++i) {
    double score = -amplitude2_ * glyph.setBlocks;
    for (const Segment& s : glyph.segments) {
      const Shape& shape = shapes_[static_cast<size_t>(s.shape)];
      const int64_t from = start + s.offset + shape.first;
      score += lnI0(a2 * std::sqrt(std::norm(Sum(i, from, from + shape.length))));
    }
    best = std::max(best, score);
  }
  return best;
}

void TextReader::ScoreShapes() {
  const LogBesselI0& lnI0 = LnI0();
  const double a2 = 2.0 * std::sqrt(amplitude2_);
  for (size_t k = 0; k < shapes_.size(); ++k) {
    const Shape& shape = shapes_[k];
    const int64_t column = blocks_ - shape.first - shape.length;
    if (column < 0) continue;
    for (int i = 0; i < offsets_; ++i) {
      const std::complex<double> z = Sum(i, column + shape.first, blocks_);
      shapeTerms_[(static_cast<size_t>(column & (kTermRing - 1)) * shapes_.size() + k) * static_cast<size_t>(offsets_) +
                  static_cast<size_t>(i)] = lnI0(a2 * std::sqrt(std::norm(z))) - amplitude2_ * shape.length;
    }
  }
}

template <size_t N>
double TextReader::BestOfSums(const Glyph& glyph, int64_t start) const {
  const size_t stride = shapes_.size() * N;
  std::array<double, N> score{};
  for (const Segment& s : glyph.segments) {
    const double* terms =
        &shapeTerms_[static_cast<size_t>((start + s.offset) & (kTermRing - 1)) * stride + s.shapeTerms];
    for (size_t i = 0; i < N; ++i) score[i] += terms[i];
  }
  return *std::max_element(score.begin(), score.end());
}

double TextReader::CentreScore(const Glyph& glyph, int64_t start) const {
  // The centre oscillator is the first of each shape's terms.
  const size_t stride = shapes_.size() * static_cast<size_t>(offsets_);
  double score = 0.0;
  for (const Segment& s : glyph.segments) {
    score += shapeTerms_[static_cast<size_t>((start + s.offset) & (kTermRing - 1)) * stride + s.shapeTerms];
  }
  return score;
}

double TextReader::GlyphScore(const Glyph& glyph, int64_t start) const {
  // The best of the oscillators: a character's strokes share one frequency.
  const size_t offsets = static_cast<size_t>(offsets_);
  const size_t stride = shapes_.size() * offsets;
  switch (offsets) {
    case 3: return BestOfSums<3>(glyph, start);
    case 7: return BestOfSums<7>(glyph, start);
    case 13: return BestOfSums<13>(glyph, start);
    default: break;
  }
  std::array<double, kMaxOffsets> score{};
  for (const Segment& s : glyph.segments) {
    const double* terms =
        &shapeTerms_[static_cast<size_t>((start + s.offset) & (kTermRing - 1)) * stride + s.shapeTerms];
    for (size_t i = 0; i < offsets; ++i) score[i] += terms[i];
  }
  return *std::max_element(score.begin(), score.begin() + offsets_);
}

void TextReader::Release(int64_t through) {
  const bool ran = chain_.Release(
      through, [this](size_t g, int64_t start) { return GlyphScoreNow(glyphs_[g], start); }, sink_);
  if (!ran) return;
  const int64_t settled = through - widest_;
  if (settled > 0) decidedBefore_ = std::max(decidedBefore_, chain_.SampleOf(settled));
}

void TextReader::Flush() {
  while (heldRead_ < held_.size()) ReadHeld(heldRead_++);
  held_.clear();
  heldRead_ = 0;
  smoothedAge_ = 0;
  if (!started_) return;
  Release(blocks_);
  decidedBefore_ = std::max(decidedBefore_, nextSample_);
}

}  // namespace qvr
