// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "common/speed.h"
#include "rx/glyph_chain.h"
#include "rx/glyph_scores.h"
#include "rx/path_energy.h"
#include "rx/read_text.h"

namespace qvr {

// Reads whole characters of the transmit font from the tone the tracking
// receiver follows.
//
// Each frame is taken at the reader's own frequency: of the paths the tone
// may follow through the frames around it (the track as measured, the line
// the reader held the tone on before, a still tone at the tuning), the one
// along which four-pixel windows hold the most energy; the held line keeps
// the tone unless another beats it clearly, so a weak steady tone is held
// where the track wanders off. The frame is correlated in quarter-pixel
// blocks with oscillators of continuous phase at that frequency and a few
// steps either side of it, normalised to the noise. The sender keeps the tone's phase
// along a stroke, so a stroke's blocks add up coherently; from stroke to
// stroke the phase is taken as unknown. Each glyph at each block position
// gets a log-likelihood against noise alone, at the best of the
// oscillators (a character's strokes share one frequency): per stroke
// ln I0(2a|z|) - a^2 L, z the stroke's sum over L blocks (prefix sums make
// it one subtraction) and a the tone's amplitude per block, measured from
// the energy of two-pixel windows. A dynamic programme over the block
// positions (GlyphChain) chains glyphs, word spaces and idle stretches.
// Characters are decided a fixed delay behind the newest block by tracing
// the best chain back; a character's confidence is its glyph's share of the posterior over
// the glyphs that fit its place, and below a floor it reads as kNoMatchMark.
class TextReader {
 public:
  using CharacterSink = std::function<void(const ReadCharacter&)>;

  TextReader();

  // Starts afresh at a speed; whatever was pending is dropped (Flush first
  // to keep it).
  void Reset(Speed speed);
  void SetSink(CharacterSink sink) { sink_ = std::move(sink); }
  // The frequency the receiver is tuned to, kept across resets: where the
  // reader looks for a tone that the track does not hold.
  void SetTuning(double hz) { tunedHz_ = hz; }

  // One analysis frame (half a pixel) of samples (sample / 32768) heard from
  // `startSample` on, with the tone's frequency and drift there and the
  // noise floor (the median energy of a one-pixel window over noise, in the
  // same units). Frames come in order; a gap is taken as silence.
  void AddFrame(std::span<const float> samples, uint64_t startSample, double hz, double hzPerSecond, float noiseMedian);
  // Decides everything heard so far (the end of a recording, a reset).
  void Flush();

  // Every character that began before this sample has been handed to the
  // sink.
  uint64_t DecidedBefore() const { return decidedBefore_; }

  // Keeps every glyph's score at every block (GlyphScores) for the last
  // `seconds` heard, a stretch for each run of reading, for stacking
  // repeats of a text; 0 keeps none (the default). Kept across resets.
  void KeepScores(double seconds);
  const std::vector<GlyphScores>& Scores() const { return kept_; }
  // The font as the programme chains it: each glyph's character, width in
  // blocks and cost, in the order of GlyphScores.
  static const std::vector<GlyphChain::Glyph>& FontGlyphs();

  static constexpr int kBlocksPerPixel = 4;
  static constexpr int kBlocksPerColumn = 14 * kBlocksPerPixel;

 private:
  struct Segment {
    int32_t offset;     // blocks from the character's start to its column
    int32_t shape;      // which stroke shape (rows) in that column
    size_t shapeTerms;  // where the shape's terms begin among a column start's
  };
  // A run of set pixels in a column: from `first` block of the column,
  // `length` blocks. The font has a few dozen, shared by many glyphs.
  struct Shape {
    int32_t first;
    int32_t length;
  };
  struct Glyph {
    char32_t character;
    int32_t width;  // blocks
    std::vector<Segment> segments;
    int32_t setBlocks;
    double cost;  // the glyph's prior, as a cost
  };

  struct HeldFrame {
    std::vector<float> samples;
    uint64_t start = 0;
    double hz = 0.0;
    double hzPerSecond = 0.0;
    float noiseMedian = 0.0f;
    // The frame's blocks mixed along the track, along the reader's own
    // frequency as it was foreseen when the frame came, and at the tuning
    // (each empty while there is none).
    std::array<std::vector<MixedBlock>, 3> mixes;
  };

  void BuildGlyphs();
  void ReadHeld(size_t index);
  // The reader's frequency at a frame: along the track, where the reader
  // held the tone before, or at the tuning, whichever path holds the most of
  // the tone's energy over the frames around it (the held path unless
  // another beats it clearly).
  double OwnFrequency(size_t index);
  // The energy along a path through the held frames around `index`: the
  // track as it was measured, or a line through `hz` at the frame read with
  // `drift`.
  enum class PathKind { Track, Line };
  PathFit FitAround(size_t index, PathKind kind, double hz, double drift);
  double OwnForeseen(uint64_t sample) const;
  // The programme afresh (after a long gap too).
  void Restart();
  void MakeRings();
  void TakeFrame(std::span<const float> samples, uint64_t startSample, double hz, double hzPerSecond,
                 float noiseMedian);
  // `hz` at the first sample; samples null: silence.
  void Mix(const float* samples, size_t count, double hz, double hzPerSecond);
  void AddBlock();
  // A glyph's score at a start, from the shapes' terms as they were scored
  // when each stroke ended (the programme's), and afresh at the amplitude
  // measured now (a decided character's confidence).
  double GlyphScore(const Glyph& glyph, int64_t start) const;
  double GlyphScoreNow(const Glyph& glyph, int64_t start) const;
  // GlyphScore at the oscillator on the reader's frequency alone.
  double CentreScore(const Glyph& glyph, int64_t start) const;
  // GlyphScore for `N` oscillators, which the compiler then keeps in
  // registers.
  template <size_t N>
  double BestOfSums(const Glyph& glyph, int64_t start) const;
  // Each stroke shape's ln I0 term, for every oscillator, at the column
  // start whose stroke ends at the newest block.
  void ScoreShapes();
  // The sum of blocks from..to-1 of one oscillator's stream.
  std::complex<double> Sum(int stream, int64_t from, int64_t to) const;
  // Hands the sink the characters the programme decided through `through`.
  void Release(int64_t through);

  static constexpr int64_t kRing = 2048;  // blocks of history kept
  // Column starts whose stroke terms are kept: more than the widest glyph.
  static constexpr int64_t kTermRing = 1024;
  static constexpr int kMaxOffsets = 13;

  CharacterSink sink_;
  std::vector<Glyph> glyphs_;
  std::vector<Shape> shapes_;
  // ln I0(2a|z|) - a^2 L by shape, oscillator and column start (a ring of
  // blocks), at the amplitude measured when the stroke ended.
  std::vector<double> shapeTerms_;
  int32_t widest_ = 0;
  Speed speed_ = Speed::Cpm3;
  uint32_t blockSamples_ = 512;
  int64_t delayBlocks_ = 0;
  // The blocks' prefix sums, by block, in a ring.
  int offsets_ = 1;
  std::array<double, kMaxOffsets> offsetHz_{};
  std::array<std::vector<std::complex<double>>, kMaxOffsets> prefix_;
  GlyphChain chain_;
  double keepSeconds_ = 0.0;
  std::vector<GlyphScores> kept_;  // the last is the stretch being read
  int64_t keptFirstBlock_ = 0;     // the block its first row is
  void StartKeeping();
  void TrimKept();
  int64_t blocks_ = 0;  // blocks added since the reset
  bool started_ = false;
  uint64_t nextSample_ = 0;
  std::array<double, kMaxOffsets> phase_{};
  std::array<std::complex<double>, kMaxOffsets> partial_{};
  uint32_t partialCount_ = 0;
  double noiseScale_ = 0.0;  // 1 / the noise deviation of a block
  double amplitude2_ = 0.0;  // the tone's power per block over the noise
  double windowExcess_ = 0.0;
  uint64_t decidedBefore_ = 0;
  std::deque<HeldFrame> held_;    // frames around the one read next
  size_t heldRead_ = 0;           // how many of them have been read
  std::vector<HeldFrame> spare_;  // frames' room to use again
  double tunedHz_ = std::numeric_limits<double>::quiet_NaN();
  // The reader's own frequency and drift, at ownAt_.
  bool ownStarted_ = false;
  double ownHz_ = 0.0;
  double ownDrift_ = 0.0;
  uint64_t ownAt_ = 0;
  double driftSide_ = 1.0;  // which drift step the held path tries next
  static constexpr size_t kAlongTrack = 0;
  static constexpr size_t kAlongHeld = 1;
  static constexpr size_t kAtTuning = 2;
  std::array<BlockMixer, 3> mixers_;
  std::vector<MixedBlock> fitBlocks_;
  std::vector<double> fitPath_;
  PathFitScratch fitScratch_;
  double smoothedHz_ = 0.0;  // the last frequency weighed, at smoothedAt_
  uint64_t smoothedAt_ = 0;
  int smoothedAge_ = 0;  // frames read since it was taken
};

}  // namespace qvr
