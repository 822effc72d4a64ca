// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/tracking_receiver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/constants.h"
#include "rx/display_level.h"

namespace qvr {
namespace {

// The energy of a bin of noise alone has an exponential distribution: its
// median is ln 2 times its mean. Spectra are measured in units of their
// median, so noise alone averages 1/ln 2 there.
constexpr float kNoiseMean = 1.4426950f;
// Strong signals count for little more than this, in noise medians, so that
// a burst does not hold the track long after it has gone. The compression
// keeps the order of strong bins, so the strongest still wins.
constexpr float kEnergyCap = 24.0f;
// The track's memory: about four Hell columns. Longer gathers more of a weak
// steady signal but turns too late where a sweep reverses.
constexpr double kMemoryFrames = 120.0;
// The smoothing of the noise floor for the dots and the contrast: a column.
constexpr float kNoiseMemoryFrames = 28.0f;
// How far the fine frequency may stray from the coarse track, in bins: the
// phase turn between two pixels is unambiguous within one bin.
constexpr double kMostFineCorrectionBins = 0.75;
// Noise alone seen through the dot (the stronger of two two-pixel windows)
// has about this amplitude, in square roots of noise medians; it paints
// white.
constexpr float kNoiseAmplitude = 1.1f;
// The signal level is never taken below this, so that a blank column or
// noise alone is not stretched to black.
constexpr float kLeastSignalAmplitude = 4.0f;
// Full black at sensitivity 20 (PlotGain 4).
constexpr float kFullScale = 64.0f;

}  // namespace

TrackingReceiver::TrackingReceiver() { Reset(Speed::Cpm3, kDefaultTuneFrequency); }

void TrackingReceiver::Reset(Speed speed, float tuneFrequency) {
  speed_ = speed;
  const uint32_t fftSize = TraitsOf(speed_).fftSize;
  rawPerFrame_ = fftSize / 4;
  detector_.Reset(fftSize / 2);
  framesFed_ = 0;
  paintedHz_ = std::numeric_limits<double>::quiet_NaN();
  noiseMedian_ = 0.0f;
  recent_.fill(0.0f);
  recentNext_ = 0;
  signalLevel_ = 0.0f;
  noiseLevel_ = 0.0f;
  RestartSearch(tuneFrequency);
}

void TrackingReceiver::Retune(Speed speed, float tuneFrequency) {
  if (speed != speed_) {
    Reset(speed, tuneFrequency);
    return;
  }
  RestartSearch(tuneFrequency);
}

void TrackingReceiver::SetCaptureHalfRange(float halfRangeHz) {
  const float clamped = std::clamp(halfRangeHz, kMinCaptureHalfRangeHz, kMaxCaptureHalfRangeHz);
  if (clamped == captureHz_) return;
  captureHz_ = clamped;
  RestartSearch(tune_);
}

void TrackingReceiver::RestartSearch(float tuneFrequency) {
  tune_ = tuneFrequency;
  ++search_;
  const uint32_t fftSize = TraitsOf(speed_).fftSize;
  spectrum_.Reset(fftSize / 2, tune_, captureHz_);
  const double frameSeconds = static_cast<double>(rawPerFrame_) / kSampleRate;
  tracker_.Reset(spectrum_.Energies().size(), spectrum_.BinHz(), frameSeconds,
                 std::min(kDriftPerCaptureHz * captureHz_, kMostDriftHzPerSecond), kMemoryFrames,
                 kCurvePerCaptureHz * captureHz_);
  fine_.Reset(2.0 * frameSeconds, kMemoryFrames, kMostFineCorrectionBins * spectrum_.BinHz());
  normalised_.assign(spectrum_.Energies().size(), 0.0f);
  rowTrack_.fill(std::numeric_limits<float>::quiet_NaN());
  rowsFed_ = 0;
  trackedHz_ = (spectrum_.FirstBin() + static_cast<double>(tracker_.Bin())) * static_cast<double>(spectrum_.BinHz());
}

float TrackingReceiver::TrackedFrequency() const { return static_cast<float>(trackedHz_); }

float TrackingReceiver::TrackForRow(int slotsAgo) const {
  if (slotsAgo < 0 || slotsAgo >= kTrackRows || static_cast<size_t>(slotsAgo) >= rowsFed_) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return rowTrack_[(rowsFed_ - 1 - static_cast<size_t>(slotsAgo)) % kTrackRows];
}

int TrackingReceiver::LevelOfFrame(float plotGain, float plotThreshold) {
  const std::span<const float> energy = spectrum_.Energies();
  if (energy.empty()) return 0;
  // The noise floor: the median bin. A tone covers a few bins of the range only.
  scratch_.assign(energy.begin(), energy.end());
  const auto middle = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
  std::nth_element(scratch_.begin(), middle, scratch_.end());
  const float median = *middle;

  const double frameSeconds = static_cast<double>(rawPerFrame_) / kSampleRate;
  PastTrack now{trackedHz_, static_cast<double>(tracker_.DriftHzPerSecond()), tracker_.CurveHzPerSecond2(), search_};
  if (median > 0.0f) {  // not digital silence
    for (size_t k = 0; k < energy.size(); ++k) {
      const float z = energy[k] / median;
      normalised_[k] = z / (1.0f + z / kEnergyCap) - kNoiseMean;
    }
    tracker_.AddFrame(normalised_);

    // The track's place between bins is refined by the phase turn from pixel
    // to pixel: at 3 characters per minute half a hertz off already costs half
    // a decibel of the two-pixel window.
    const double coarse = (spectrum_.FirstBin() + static_cast<double>(tracker_.Bin()) + tracker_.BinOffset()) *
                          static_cast<double>(spectrum_.BinHz());
    now.hzPerSecond = tracker_.DriftHzPerSecond();
    now.curve = tracker_.CurveHzPerSecond2();
    now.hz = fine_.Refine(coarse, now.hzPerSecond, frameSeconds);
    trackedHz_ = now.hz;
    detector_.Measure(now.hz, now.hzPerSecond);
    fine_.Add(detector_.NewestPixelPair() / (static_cast<double>(kNoiseMean) * median));
    // The noise floor of one frame's median wavers by several percent (a few
    // dozen bins at 12 characters per minute); the dots and the contrast take
    // it smoothed over about a column.
    noiseMedian_ = noiseMedian_ > 0.0f ? noiseMedian_ + (median - noiseMedian_) / kNoiseMemoryFrames : median;
  }
  past_[framesFed_ % past_.size()] = now;
  ++framesFed_;
  if (!(noiseMedian_ > 0.0f)) return 0;

  // The dot: the pixel's energy at the tone's frequency then, between bins,
  // as an amplitude over the noise. Until the look-behind has filled after a
  // reset, nothing is painted.
  float amplitude = 0.0f;
  if (framesFed_ > static_cast<uint64_t>(kLookBehindFrames)) {
    const auto [hz, hzPerSecond] = LookBehindTrack();
    paintedHz_ = hz;
    amplitude = detector_.LateDot(kLookBehindFrames, hz, hzPerSecond, noiseMedian_);
    if (tap_) {
      const int64_t frame = static_cast<int64_t>(framesFed_) - 1 - kLookBehindFrames - PixelDetector::kDelayFrames;
      // The look-behind's frequency holds at the end of the dot's window,
      // kDelayFrames after the frame; the reader wants it at the frame's start.
      const double frameSeconds = static_cast<double>(rawPerFrame_) / kSampleRate;
      const double atStart = hz - hzPerSecond * (PixelDetector::kDelayFrames + 1) * frameSeconds;
      tap_(HeardFrame{detector_.LateFrame(kLookBehindFrames), frame, atStart, hzPerSecond, noiseMedian_});
    }
  }

  // The signal level: the third strongest dot of the last column, so that a
  // lone noise spike does not set it and a burst is forgotten one column on.
  recent_[recentNext_] = amplitude;
  recentNext_ = (recentNext_ + 1) % recent_.size();
  std::array<float, 28> sorted = recent_;
  std::nth_element(sorted.begin(), sorted.begin() + 2, sorted.end(), std::greater<float>());
  const float top = std::max(sorted[2], kLeastSignalAmplitude);

  const float medianAmplitude = std::sqrt(noiseMedian_);
  noiseLevel_ = kNoiseAmplitude * medianAmplitude;
  signalLevel_ = top * medianAmplitude;
  const float share = (amplitude - kNoiseAmplitude) / (top - kNoiseAmplitude);
  const float above = kFullScale * share - plotThreshold * (kFullScale / 100.0f);
  return DisplayLevel(plotGain, above);
}

std::pair<double, double> TrackingReceiver::LookBehindTrack() {
  // Every frame's track since the painted one, moved back along its own
  // drift to it, votes; the median wins. A track that strayed for a while
  // (in a word space, while a weak tone's sum rises again, before it has
  // settled after the start) is outvoted by the frames around it, and where
  // a sweep turns, the frames after the turn place the tone before it. Only
  // the search the painted frame was heard in votes: after a click the new
  // search knows nothing of what was heard before it.
  const double frameSeconds = static_cast<double>(rawPerFrame_) / kSampleRate;
  const uint64_t newest = framesFed_ - 1;
  const uint64_t painted = newest - kLookBehindFrames;
  const uint32_t search = past_[painted % past_.size()].search;
  size_t n = 0;
  for (uint64_t f = painted; f <= newest; ++f) {
    const PastTrack& t = past_[f % past_.size()];
    if (t.search != search) break;
    // Along a pass the drift itself changes: a frame tracked on a curved
    // path is moved back along that curve.
    const double back = static_cast<double>(f - painted) * frameSeconds;
    lookBehindScratch_[n++] = {t.hz - t.hzPerSecond * back + 0.5 * t.curve * back * back,
                               t.hzPerSecond - t.curve * back};
  }
  const auto middle = lookBehindScratch_.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(lookBehindScratch_.begin(), middle, lookBehindScratch_.begin() + static_cast<std::ptrdiff_t>(n));
  return *middle;
}

size_t TrackingReceiver::FeedSlot(std::span<const int16_t, kSlotSamples> slot, float plotGain, float plotThreshold,
                                  std::span<int, kMaxFramesPerSlot> levels) {
  size_t frames = 0;
  for (size_t at = 0; at + rawPerFrame_ <= slot.size(); at += rawPerFrame_) {
    spectrum_.AddFrame(slot.subspan(at, rawPerFrame_));
    detector_.AddFrame(slot.subspan(at, rawPerFrame_));
    levels[frames++] = LevelOfFrame(plotGain, plotThreshold);
  }
  rowTrack_[rowsFed_ % kTrackRows] = TrackedFrequency();
  ++rowsFed_;
  return frames;
}

}  // namespace qvr
