// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "common/constants.h"
#include "common/display_geometry.h"
#include "common/display_tables.h"
#include "platform/surface.h"
#include "rx/hell_plot_painter.h"
#include "rx/read_text.h"
#include "rx/receive_settings.h"
#include "rx/spectrum_analyser.h"
#include "rx/text_reader.h"
#include "rx/tracking_receiver.h"
#include "rx/waterfall_painter.h"

namespace qvr {

// What the analysis of one slot hands to the painting: per frame, whether its
// window was overloaded and, when it was not, BinMagnitude as the frame left
// it (an overloaded frame's entry is left as it was).
struct SlotSpectra {
  size_t frames = 0;
  std::array<FrameOutcome, kMaxFramesPerSlot> outcomes{};
  std::array<std::array<float, kWaterfallColumns>, kMaxFramesPerSlot> magnitudes{};
};

// Which frames of a slot the painting reads the magnitudes of: every one
// (the peak-scan plot paints a dot from each), or only the slot's last clean
// frame (the waterfall's row alone, as under the tracking receiver). Either
// way every frame's outcome is given and the analyser ends the slot in the
// same state.
enum class SpectraFrames { Every, LastClean };

// The analysis half of the receiver at one speed: the sliding spectrum run
// frame by frame over slot after slot. It needs nothing but the samples, so
// it may run on any thread, ahead of the painting.
class SlotAnalyser {
 public:
  explicit SlotAnalyser(Speed speed);

  // Raw samples per frame at a speed: a quarter of its FFT length.
  static size_t RawPerFrame(Speed speed);
  size_t FramesPerSlot() const { return kSlotSamples / RawPerFrame(speed_); }

  // The window's weights for another speed; the samples heard so far stay.
  void SetSpeed(Speed speed);
  // Analyses the next slot: every frame's outcome, and the magnitudes of the
  // frames `frames` asks for (the others' entries are left as they were).
  void Analyse(std::span<const int16_t, kSlotSamples> slot, SlotSpectra& spectra,
               SpectraFrames frames = SpectraFrames::Every);
  // Takes whole frames of raw samples into the analysis window without
  // analysing them. A fresh analyser given the (up to seven) frames just
  // before a slot analyses that slot as one that had run from the start:
  // a frame's window holds its own samples and those of the seven before.
  void Prime(std::span<const int16_t> raw);
  static constexpr size_t kHistoryFrames = 7;

 private:
  Speed speed_;
  SpectrumAnalyser analyser_;
};

// The receive chain: the only code that turns capture slots into waterfall
// rows and Hell plot dots, for both receivers. The station, the archive and
// the offline decoder drive it alike, so they paint the same pictures.
//
// Each slot scrolls the waterfall one row and paints its newest row from the
// slot's last spectrum (or overload) frame; the peak-scan receiver paints a
// plot dot from every frame's spectrum, the tracking receiver one from every
// frame of its own measurement, and marks its frequency on the newest
// waterfall row. Each receiver keeps its own place on the plot, so a switch
// back finds the plot where that receiver left it.
class Receiver {
 public:
  // `waterfall` may be null: nothing but the plot is painted (and the
  // tracking receiver needs no spectra then). The scroll rectangles are the
  // window's, taken when it first activates.
  Receiver(const ReceiveSettings& settings, const ScrollRects& rects, Surface* waterfall, Surface& plot);
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // The speed apply: the analysis window for the new speed (the samples
  // heard stay in it), the tracking receiver afresh at the new tuning.
  void SetSpeed(Speed speed, const Tuning& tuning);
  // A new tuning at the same speed: the tracking receiver's search restarts
  // there and keeps what it has heard but not painted yet.
  void Retune(const Tuning& tuning);
  // Which receiver prints the plot; a switch starts the tracking receiver afresh.
  void SetReceiverKind(ReceiverKind receiver);
  void SetLevels(float plotGain, float plotThreshold);
  // The tracking receiver's capture range, Hz either side of the tuning; a
  // change restarts its search as a retune does.
  void SetCaptureHalfRange(float halfRangeHz);
  const ReceiveSettings& Settings() const { return settings_; }

  // Analyses and paints one slot.
  void ReceiveSlot(std::span<const int16_t, kSlotSamples> slot);
  // Paints one slot whose spectra were analysed elsewhere, by a SlotAnalyser
  // that has seen every slot before it at this speed, with at least the
  // frames FramesNeeded() asks for.
  void PaintSlot(std::span<const int16_t, kSlotSamples> slot, const SlotSpectra& spectra);
  // Whether painting reads the spectra: always but for the tracking
  // receiver without a waterfall.
  bool NeedsSpectra() const { return waterfall_ != nullptr || settings_.receiver == ReceiverKind::PeakScan; }
  // Which frames' magnitudes painting reads, for spectra analysed elsewhere.
  SpectraFrames FramesNeeded() const {
    return settings_.receiver == ReceiverKind::PeakScan ? SpectraFrames::Every : SpectraFrames::LastClean;
  }
  // At the end of a recording: the tracking receiver paints each dot a few
  // columns after it was heard, so silence is fed to the plot (the waterfall
  // untouched) until every dot heard is painted.
  void Finish();

  // Told of every line the plot completes: kPlotLineRows rows of kPlotWidth
  // pixels, as the line feed left them at kPlotFedLineTop.
  using LineListener = std::function<void(std::span<const ColorRef> line)>;
  void SetLineListener(LineListener listener) { lineListener_ = std::move(listener); }

  // The text reader (rx/text_reader.h) reads whole characters from what the
  // tracking receiver paints, while it prints the plot and a listener below
  // is set; with the peak-scan receiver nothing is read. A speed change, a
  // retune or a switch of receiver decides what is pending and starts the
  // reader afresh.
  //
  // Told of each character as soon as it is decided, in order (spaces
  // included; kNoMatchMark where no glyph was sure enough).
  using CharacterListener = std::function<void(const ReadCharacter&)>;
  void SetCharacterListener(CharacterListener listener);
  // Told of each line of the tracking receiver's plot with the characters
  // that began while its dots were heard, once every such character is
  // decided (some columns after the line feed). Finish reports the last,
  // unfinished line too when it holds any character.
  using TextLineListener = std::function<void(const TextLine&)>;
  void SetTextLineListener(TextLineListener listener);
  // Told of every dot the tracking receiver paints: where its frame was
  // heard (as a read character's startSample counts) and its level (0..255
  // before the plot's clamp), for pictures made of the dots (the stacked
  // repeats' strip).
  using DotListener = std::function<void(uint64_t sample, int level)>;
  void SetDotListener(DotListener listener) { dotListener_ = std::move(listener); }
  // Keeps the reader's glyph scores of the last `seconds` (0: none), for
  // stacking repeats of a text (rx/text_stacker.h); stretches start afresh
  // wherever the reader does.
  void KeepGlyphScores(double seconds) { reader_.KeepScores(seconds); }
  const std::vector<GlyphScores>& KeptGlyphScores() const { return reader_.Scores(); }
  // Samples fed (ReceiveSlot, PaintSlot) since the receiver was made; a read
  // character's startSample counts on it. Finish's silence is not counted.
  uint64_t SamplesReceived() const { return samplesReceived_; }

  // The place on the plot of the receiver now printing.
  int PlotColumn() const { return ActivePlot().PlotColumn(); }
  int PlotRow() const { return ActivePlot().PlotRow(); }
  // Where the tracking receiver listens now, Hz.
  float TrackedFrequency() const { return tracker_.TrackedFrequency(); }
  const TrackingReceiver& Tracking() const { return tracker_; }

 private:
  const HellPlotPainter& ActivePlot() const {
    return settings_.receiver == ReceiverKind::Tracking ? trackingPlot_ : peakPlot_;
  }
  void PaintWaterfallRow(const SlotSpectra& spectra);
  bool PaintDot(HellPlotPainter& painter, int level);
  void PaintTrackingDots(size_t frames);
  bool Reading() const;
  void RestartReader();
  void ReaderFrame(const TrackingReceiver::HeardFrame& frame);
  void CharacterRead(const ReadCharacter& character);
  void ReportDecidedLines();

  ReceiveSettings settings_;
  Surface* waterfall_;
  Surface& plot_;
  SlotAnalyser analyser_;
  SlotSpectra spectra_;
  // BinMagnitude of the last frame that was not overloaded, which an
  // overloaded frame's dot and row show again.
  std::array<float, kWaterfallColumns> lastClean_{};
  WaterfallPainter waterfallPainter_;
  HellPlotPainter peakPlot_;
  HellPlotPainter trackingPlot_;
  TrackingReceiver tracker_;
  std::array<int, kMaxFramesPerSlot> levels_{};
  LineListener lineListener_;
  DotListener dotListener_;
  std::vector<ColorRef> line_;

  TextReader reader_;
  CharacterListener characterListener_;
  TextLineListener textLineListener_;
  uint64_t samplesReceived_ = 0;
  uint64_t trackerStart_ = 0;  // the sample the tracking receiver was last reset at
  int64_t trackingDots_ = 0;   // dots it has painted since
  TextLine openLine_;          // the plot line being painted
  bool openLineHasDots_ = false;
  std::deque<TextLine> fedLines_;  // complete, waiting for their characters
};

}  // namespace qvr
