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

void SlotAnalyser::Analyse(std::span<const int16_t, kSlotSamples> slot, SlotSpectra& spectra, SpectraFrames frames) {
  const size_t rawPerFrame = RawPerFrame(speed_);
  spectra.frames = FramesPerSlot();
  if (frames == SpectraFrames::Every) {
    for (size_t frame = 0; frame < spectra.frames; ++frame) {
      const FrameOutcome outcome = analyser_.AnalyseFrame(speed_, slot.subspan(frame * rawPerFrame, rawPerFrame));
      spectra.outcomes[frame] = outcome;
      if (outcome == FrameOutcome::Spectrum) {
        const auto magnitudes = analyser_.BinMagnitude();
        std::copy(magnitudes.begin(), magnitudes.end(), spectra.magnitudes[frame].begin());
      }
    }
    return;
  }
  // The outcomes first, then only the last clean frame is transformed; the
  // others just slide the window. BinMagnitude ends as the last clean frame
  // left it either way.
  std::array<bool, kMaxFramesPerSlot> overloaded{};
  analyser_.FindOverloads(speed_, slot, std::span<bool>(overloaded).first(spectra.frames));
  size_t lastClean = spectra.frames;
  for (size_t frame = 0; frame < spectra.frames; ++frame) {
    spectra.outcomes[frame] = overloaded[frame] ? FrameOutcome::Overload : FrameOutcome::Spectrum;
    if (!overloaded[frame]) lastClean = frame;
  }
  for (size_t frame = 0; frame < spectra.frames; ++frame) {
    const auto raw = slot.subspan(frame * rawPerFrame, rawPerFrame);
    if (frame != lastClean) {
      analyser_.SlideWindow(speed_, raw);
      continue;
    }
    analyser_.AnalyseFrame(speed_, raw);
    const auto magnitudes = analyser_.BinMagnitude();
    std::copy(magnitudes.begin(), magnitudes.end(), spectra.magnitudes[frame].begin());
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
  tracker_.SetFrameTap([this](const TrackingReceiver::HeardFrame& frame) { ReaderFrame(frame); });
  reader_.SetTuning(settings_.tuning.frequency);
  reader_.Reset(settings_.speed);
  reader_.SetSink([this](const ReadCharacter& character) { CharacterRead(character); });
}

Receiver::~Receiver() = default;

void Receiver::SetSpeed(Speed speed, const Tuning& tuning) {
  settings_.speed = speed;
  settings_.tuning = tuning;
  analyser_.SetSpeed(speed);
  tracker_.Reset(speed, tuning.frequency);
  trackerStart_ = samplesReceived_;
  trackingDots_ = 0;
  RestartReader();
}

void Receiver::Retune(const Tuning& tuning) {
  settings_.tuning = tuning;
  tracker_.Retune(settings_.speed, tuning.frequency);
  RestartReader();
}

void Receiver::SetReceiverKind(ReceiverKind receiver) {
  if (receiver == settings_.receiver) return;
  settings_.receiver = receiver;
  tracker_.Reset(settings_.speed, settings_.tuning.frequency);
  trackerStart_ = samplesReceived_;
  trackingDots_ = 0;
  RestartReader();
}

void Receiver::SetCharacterListener(CharacterListener listener) { characterListener_ = std::move(listener); }

void Receiver::SetTextLineListener(TextLineListener listener) { textLineListener_ = std::move(listener); }

bool Receiver::Reading() const {
  return settings_.receiver == ReceiverKind::Tracking && (characterListener_ || textLineListener_);
}

void Receiver::RestartReader() {
  // What is pending is decided first: the characters heard so far stay.
  reader_.Flush();
  reader_.SetTuning(settings_.tuning.frequency);
  reader_.Reset(settings_.speed);
  ReportDecidedLines();
}

void Receiver::ReaderFrame(const TrackingReceiver::HeardFrame& frame) {
  // The first dots after a reset are of frames heard before it, which the
  // reader has already had or never will.
  if (!Reading() || frame.frame < 0) return;
  const uint64_t start = trackerStart_ + static_cast<uint64_t>(frame.frame) * frame.samples.size();
  reader_.AddFrame(frame.samples, start, frame.hz, frame.hzPerSecond, frame.noiseMedian);
}

void Receiver::CharacterRead(const ReadCharacter& character) {
  if (characterListener_) characterListener_(character);
  if (!textLineListener_) return;
  // The line whose dots were heard when the character began; one that
  // began before the oldest line waiting goes with it.
  for (TextLine& line : fedLines_) {
    if (character.startSample < line.endSample) {
      line.characters.push_back(character);
      return;
    }
  }
  openLine_.characters.push_back(character);
}

void Receiver::ReportDecidedLines() {
  while (!fedLines_.empty() && (!Reading() || reader_.DecidedBefore() >= fedLines_.front().endSample)) {
    if (textLineListener_) textLineListener_(fedLines_.front());
    fedLines_.pop_front();
  }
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
  if (NeedsSpectra()) analyser_.Analyse(slot, spectra_, FramesNeeded());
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
    PaintTrackingDots(frames);
    if (waterfall_ != nullptr) {
      waterfallPainter_.PaintTrackMarker(*waterfall_, Tuning::For(settings_.speed, tracker_.TrackedFrequency()).bin);
    }
  }
  samplesReceived_ += kSlotSamples;
}

void Receiver::PaintTrackingDots(size_t frames) {
  // Each dot shows the frame heard kLookBehindFrames + kDelayFrames before
  // the newest; the plot's lines are numbered and placed by those samples.
  const int64_t rawPerFrame = static_cast<int64_t>(SlotAnalyser::RawPerFrame(settings_.speed));
  for (size_t f = 0; f < frames; ++f) {
    const int64_t heard =
        static_cast<int64_t>(trackerStart_) +
        (trackingDots_++ - TrackingReceiver::kLookBehindFrames - PixelDetector::kDelayFrames) * rawPerFrame;
    const uint64_t sample = static_cast<uint64_t>(std::max<int64_t>(heard, 0));
    if (!openLineHasDots_) {
      openLine_.startSample = sample;
      openLineHasDots_ = true;
    }
    openLine_.endSample = std::max(openLine_.endSample, sample + static_cast<uint64_t>(rawPerFrame));
    if (dotListener_) dotListener_(sample, levels_[f]);
    if (PaintDot(trackingPlot_, levels_[f])) {
      const uint64_t next = openLine_.line + 1;
      const uint64_t end = openLine_.endSample;
      fedLines_.push_back(std::move(openLine_));
      openLine_ = TextLine{next, end, end, {}};
      openLineHasDots_ = false;
    }
  }
  ReportDecidedLines();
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

bool Receiver::PaintDot(HellPlotPainter& painter, int level) {
  if (!painter.PaintDot(plot_, level)) return false;
  if (!lineListener_) return true;
  line_.resize(static_cast<size_t>(kPlotWidth) * kPlotLineRows);
  for (int y = 0; y < kPlotLineRows; ++y) {
    for (int x = 0; x < kPlotWidth; ++x) {
      line_[static_cast<size_t>(y) * kPlotWidth + static_cast<size_t>(x)] = plot_.Pixel(x, kPlotFedLineTop + y);
    }
  }
  lineListener_(line_);
  return true;
}

void Receiver::Finish() {
  if (settings_.receiver != ReceiverKind::Tracking) return;
  const std::array<int16_t, kSlotSamples> silence{};
  for (size_t k = 0; k < tracker_.LookBehindSlots(); ++k) {
    const size_t frames = tracker_.FeedSlot(silence, settings_.plotGain, settings_.plotThreshold, levels_);
    PaintTrackingDots(frames);
  }
  // Everything heard is decided: every line is reported, the unfinished one
  // when it holds a character.
  reader_.Flush();
  ReportDecidedLines();
  while (!fedLines_.empty()) {
    if (textLineListener_) textLineListener_(fedLines_.front());
    fedLines_.pop_front();
  }
  if (textLineListener_ && !openLine_.characters.empty()) textLineListener_(openLine_);
  openLine_.characters.clear();
}

}  // namespace qvr
