// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/receiver.h"

#include <algorithm>

namespace qvr {

size_t SlotAnalyser::RawPerFrame(Speed speed) { return TraitsOf(speed).fftSize / 4; }

SlotAnalyser::SlotAnalyser(Speed speed) : speed_(speed) { analyser_.RebuildWindowTable(speed); }

void SlotAnalyser::SetSpeed(Speed speed) {
  speed_ = speed;
  analyser_.RebuildWindowTable(speed);
}

void SlotAnalyser::Analyse(std::span<const int16_t, kSlotSamples> slot, SlotSpectra& spectra) {
  const size_t rawPerFrame = RawPerFrame(speed_);
  spectra.frames = FramesPerSlot();
  for (size_t frame = 0; frame < spectra.frames; ++frame) {
    const FrameOutcome outcome = analyser_.AnalyseFrame(speed_, slot.subspan(frame * rawPerFrame, rawPerFrame));
    spectra.outcomes[frame] = outcome;
    if (outcome == FrameOutcome::Spectrum) {
      const auto magnitudes = analyser_.BinMagnitude();
      std::copy(magnitudes.begin(), magnitudes.end(), spectra.magnitudes[frame].begin());
    }
  }
}

void SlotAnalyser::Prime(std::span<const int16_t> raw) {
  const size_t rawPerFrame = RawPerFrame(speed_);
  for (size_t at = 0; at + rawPerFrame <= raw.size(); at += rawPerFrame) {
    analyser_.SlideWindow(speed_, raw.subspan(at, rawPerFrame));
  }
}

Receiver::Receiver(const ReceiveSettings& settings, const ScrollRects& rects, Surface* waterfall, Surface& plot)
    : settings_(settings),
      waterfall_(waterfall),
      plot_(plot),
      analyser_(settings.speed),
      waterfallPainter_(rects),
      peakPlot_(rects),
      trackingPlot_(rects) {
  peakPlot_.Activate();
  trackingPlot_.Activate();
  tracker_.SetCaptureHalfRange(settings_.captureHalfRangeHz);
  tracker_.Reset(settings_.speed, settings_.tuning.frequency);
}

Receiver::~Receiver() = default;

void Receiver::SetSpeed(Speed speed, const Tuning& tuning) {
  settings_.speed = speed;
  settings_.tuning = tuning;
  analyser_.SetSpeed(speed);
  tracker_.Reset(speed, tuning.frequency);
}

void Receiver::Retune(const Tuning& tuning) {
  settings_.tuning = tuning;
  tracker_.Retune(settings_.speed, tuning.frequency);
}

void Receiver::SetReceiverKind(ReceiverKind receiver) {
  if (receiver == settings_.receiver) return;
  settings_.receiver = receiver;
  tracker_.Reset(settings_.speed, settings_.tuning.frequency);
}

void Receiver::SetCaptureHalfRange(float halfRangeHz) {
  tracker_.SetCaptureHalfRange(halfRangeHz);
  settings_.captureHalfRangeHz = tracker_.CaptureHalfRange();
}

void Receiver::SetLevels(float plotGain, float plotThreshold) {
  settings_.plotGain = plotGain;
  settings_.plotThreshold = plotThreshold;
}

void Receiver::ReceiveSlot(std::span<const int16_t, kSlotSamples> slot) {
  if (NeedsSpectra()) analyser_.Analyse(slot, spectra_);
  PaintSlot(slot, spectra_);
}

void Receiver::PaintSlot(std::span<const int16_t, kSlotSamples> slot, const SlotSpectra& spectra) {
  if (settings_.receiver == ReceiverKind::PeakScan) {
    // An overloaded frame's dot shows the last clean frame's spectrum again.
    const std::array<float, kWaterfallColumns>* magnitudes = &lastClean_;
    for (size_t f = 0; f < spectra.frames; ++f) {
      if (spectra.outcomes[f] == FrameOutcome::Spectrum) magnitudes = &spectra.magnitudes[f];
      PaintDot(peakPlot_, PeakScanLevel(*magnitudes, settings_.speed, settings_.tuning.bin, settings_.plotGain,
                                        settings_.plotThreshold));
    }
  }
  if (NeedsSpectra()) PaintWaterfallRow(spectra);
  if (settings_.receiver == ReceiverKind::Tracking) {
    const size_t frames = tracker_.FeedSlot(slot, settings_.plotGain, settings_.plotThreshold, levels_);
    for (size_t f = 0; f < frames; ++f) PaintDot(trackingPlot_, levels_[f]);
    if (waterfall_ != nullptr) {
      waterfallPainter_.PaintTrackMarker(*waterfall_, Tuning::For(settings_.speed, tracker_.TrackedFrequency()).bin);
    }
  }
}

void Receiver::PaintWaterfallRow(const SlotSpectra& spectra) {
  // Every frame of a slot paints the same newest row: its spectrum line the
  // same pixels as every other spectrum line, its overload line the same as
  // every other overload line. So only the last of each kind counts, in the
  // order they came, and the row is the same as after painting them all.
  int lastSpectrum = -1;
  int lastOverload = -1;
  for (size_t f = 0; f < spectra.frames; ++f) {
    if (spectra.outcomes[f] == FrameOutcome::Spectrum) {
      lastSpectrum = static_cast<int>(f);
    } else {
      lastOverload = static_cast<int>(f);
    }
  }
  // Kept for the next slot's overloaded frames: the analyser's BinMagnitude
  // keeps the last clean frame's magnitudes through an overload.
  if (lastSpectrum >= 0) lastClean_ = spectra.magnitudes[static_cast<size_t>(lastSpectrum)];
  if (waterfall_ == nullptr) return;

  waterfallPainter_.Scroll(*waterfall_);
  const auto paintSpectrum = [this] {
    waterfallPainter_.PaintSpectrumLine(*waterfall_, lastClean_, settings_.speed, settings_.plotGain,
                                        settings_.tuning.bin);
  };
  if (lastSpectrum > lastOverload) {
    if (lastOverload >= 0) waterfallPainter_.PaintOverloadLine(*waterfall_);
    paintSpectrum();
  } else if (lastOverload >= 0) {
    if (lastSpectrum >= 0) paintSpectrum();
    waterfallPainter_.PaintOverloadLine(*waterfall_);
  }
}

void Receiver::PaintDot(HellPlotPainter& painter, int level) {
  if (!painter.PaintDot(plot_, level) || !lineListener_) return;
  line_.resize(static_cast<size_t>(kPlotWidth) * kPlotLineRows);
  for (int y = 0; y < kPlotLineRows; ++y) {
    for (int x = 0; x < kPlotWidth; ++x) {
      line_[static_cast<size_t>(y) * kPlotWidth + static_cast<size_t>(x)] = plot_.Pixel(x, kPlotFedLineTop + y);
    }
  }
  lineListener_(line_);
}

void Receiver::Finish() {
  if (settings_.receiver != ReceiverKind::Tracking) return;
  const std::array<int16_t, kSlotSamples> silence{};
  for (size_t k = 0; k < tracker_.LookBehindSlots(); ++k) {
    const size_t frames = tracker_.FeedSlot(silence, settings_.plotGain, settings_.plotThreshold, levels_);
    for (size_t f = 0; f < frames; ++f) PaintDot(trackingPlot_, levels_[f]);
  }
}

}  // namespace qvr
