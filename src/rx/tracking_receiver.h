// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "common/constants.h"
#include "common/display_geometry.h"
#include "common/speed.h"
#include "rx/fine_frequency.h"
#include "rx/frequency_tracker.h"
#include "rx/pixel_detector.h"
#include "rx/pixel_spectrum.h"
#include "rx/receive_settings.h"
#include "rx/spectrum_analyser.h"

namespace qvr {

// A second receive path for aircraft scatter, beside the peak-scan plot:
// it measures the energy of one Hell pixel at a time (a pixel-long matched
// filter), follows the signal's frequency within the capture range of the
// tuning (+-300 Hz by default) along straight and curving Doppler paths (an
// aircraft pass, up to +-15 Hz/s at +-300 Hz), sets the contrast from the
// measured noise floor and signal level, and gives one grey level per
// analysis frame for the Hell plot, as the peak scan does. Fed the same 4096-sample capture slots; no
// timing of the sender is known, the plot just runs at two dots per Hell
// pixel.
class TrackingReceiver {
 public:
  // The capture range unless SetCaptureHalfRange chose another.
  static constexpr float kCaptureHalfRangeHz = kDefaultCaptureHalfRangeHz;
  // The drift hypotheses span +-kDriftPerCaptureHz per second for every hertz
  // of the capture range: a pass sweeping further also sweeps faster (at
  // 144 MHz about +-150 Hz, 7.5 Hz/s at the crossing; at 432 MHz three
  // times both), so +-15 Hz/s at +-300 Hz, +-50 Hz/s at +-1000 Hz.
  static constexpr float kDriftPerCaptureHz = 0.05f;
  static constexpr float kMaxDriftHzPerSecond = kDriftPerCaptureHz * kCaptureHalfRangeHz;
  // Beyond +-500 Hz the range is for a wider search, not a faster pass: the
  // drifts stop here (the hypotheses cost time in proportion).
  static constexpr float kMostDriftHzPerSecond = 25.0f;
  // The change of drift the tracker's curved sums follow, Hz/s per second
  // for every hertz of the capture range: 0.36 Hz/s^2 at +-300 Hz (a 144 MHz
  // pass through +-150 Hz at 7.5 Hz/s bends at up to 0.29 Hz/s^2).
  static constexpr float kCurvePerCaptureHz = 0.0012f;
  static constexpr int kTrackRows = kWaterfallHeight;
  // The plot paints each dot this many frames (three Hell columns) after it
  // was heard, so that its frequency can be taken from the track around it
  // and after it rather than from the track so far alone.
  static constexpr int kLookBehindFrames = PixelDetector::kMaxLagFrames;

  TrackingReceiver();

  // Starts afresh for a speed and a tuned frequency: on activation,
  // a speed change or a switch of receiver.
  void Reset(Speed speed, float tuneFrequency);
  // Starts the search afresh at a new tuned frequency but keeps what has
  // been heard, so the dots still to be painted are not lost; at another
  // speed, Reset.
  void Retune(Speed speed, float tuneFrequency);
  // How far from the tuning the signal is looked for, Hz either side
  // (kMinCaptureHalfRangeHz..kMaxCaptureHalfRangeHz); a change restarts the
  // search as a retune does.
  void SetCaptureHalfRange(float halfRangeHz);
  float CaptureHalfRange() const { return captureHz_; }

  // One capture slot: 4, 8 or 16 frames. Writes each frame's plot dot, a
  // grey level (0 white .. 255 black) with the operator's sensitivity
  // (PlotGain) and threshold (PlotThreshold, taken as a percentage of the
  // full level), into `levels` and returns how many it wrote.
  size_t FeedSlot(std::span<const int16_t, kSlotSamples> slot, float plotGain, float plotThreshold,
                  std::span<int, kMaxFramesPerSlot> levels);

  // The track's frequency now, Hz, refined between bins. The plot paints
  // what is heard now kLookBehindFrames later, at the frequency the track
  // around and after it gives.
  float TrackedFrequency() const;
  // The frequency the newest plot dot was measured at (the look-behind's,
  // for the frame heard kLookBehindFrames before the newest); NaN before the
  // first dot.
  float PaintedFrequency() const { return static_cast<float>(paintedHz_); }
  // Its drift, Hz per second.
  float TrackedDrift() const { return tracker_.DriftHzPerSecond(); }
  // The tracked frequency at the end of the slot `slotsAgo` slots back
  // (0 = the newest), one per waterfall row, for marking the track on the
  // waterfall; NaN where no slot has been fed since the reset.
  float TrackForRow(int slotsAgo) const;

  // The level the plot paints black at sensitivity 20, and the noise floor
  // it paints white, as pixel amplitudes (sample/32768 x pixel length).
  float SignalLevel() const { return signalLevel_; }
  float NoiseLevel() const { return noiseLevel_; }

  // How many slots hold the look-behind at this speed: fed that many slots
  // of silence, the receiver has painted every dot heard before them.
  size_t LookBehindSlots() const {
    return (static_cast<size_t>(kLookBehindFrames) * rawPerFrame_ + kSlotSamples - 1) / kSlotSamples;
  }

  // What the plot's newest dot was measured from, for a reader of the text:
  // the frame's raw samples, which frame it was (counted from the reset; the
  // first dots are of frames before it, numbered below zero), the tone's
  // frequency at the frame's first sample and its drift and the noise floor (the median energy of a
  // one-pixel window). Told of every dot painted from a frame heard.
  struct HeardFrame {
    std::span<const float> samples;
    int64_t frame;
    double hz;
    double hzPerSecond;
    float noiseMedian;
  };
  using FrameTap = std::function<void(const HeardFrame&)>;
  void SetFrameTap(FrameTap tap) { tap_ = std::move(tap); }

  Speed CurrentSpeed() const { return speed_; }
  float TuneFrequency() const { return tune_; }

 private:
  void RestartSearch(float tuneFrequency);
  int LevelOfFrame(float plotGain, float plotThreshold);
  // The tone's frequency and drift kLookBehindFrames back, from the track
  // since then.
  std::pair<double, double> LookBehindTrack();

  struct PastTrack {
    double hz;
    double hzPerSecond;
    double curve;     // Hz/s per second: the change of drift it was tracked with
    uint32_t search;  // which search (since the last reset or retune)
  };

  PixelSpectrum spectrum_;
  PixelDetector detector_;
  FrequencyTracker tracker_;
  FineFrequency fine_;
  Speed speed_ = Speed::Cpm3;
  float tune_ = 1000.0f;
  float captureHz_ = kCaptureHalfRangeHz;
  size_t rawPerFrame_ = 1024;
  std::vector<float> normalised_;
  std::vector<float> scratch_;
  std::array<PastTrack, kLookBehindFrames + 1> past_{};  // by frame, a ring
  uint64_t framesFed_ = 0;
  uint32_t search_ = 0;
  double trackedHz_ = 0.0;
  double paintedHz_ = std::numeric_limits<double>::quiet_NaN();
  std::array<std::pair<double, double>, kLookBehindFrames + 1> lookBehindScratch_{};
  float noiseMedian_ = 0.0f;        // smoothed, for the dot and the contrast
  std::array<float, 28> recent_{};  // the last column's dot amplitudes
  size_t recentNext_ = 0;
  std::array<float, kTrackRows> rowTrack_{};
  size_t rowsFed_ = 0;
  float signalLevel_ = 0.0f;
  float noiseLevel_ = 0.0f;
  FrameTap tap_;
};

}  // namespace qvr
