// SPDX-License-Identifier: GPL-3.0-or-later
// The station's start-up, receive settings and set-up panel; the transmit
// side is in station_transmit.cpp.
#include "station/station.h"

#include "common/constants.h"
#include "rx/slot_analysis.h"
#include "station/setup_panel.h"

namespace qvr {

void Station::ViewFirstMessageBox::Show(const std::string& caption, const std::string& text, MessageIcon icon) {
  if (listener_) listener_();
  target_.Show(caption, text, icon);
}

Station::Station(StationServices services)
    : messages_(services.messages, viewListener_),
      deferredMessages_(messages_),
      waterfallSurface_(services.waterfall),
      plotSurface_(services.plot),
      textBoxes_(services.textBoxes),
      // Built now, not only at activation: the speed apply already builds the
      // Morse identification, whose edges come from this table.
      rampTable_(BuildRampTable()),
      capture_(services.soundIn, deferredMessages_),
      playback_(services.soundOut, messages_, ring_),
      ptt_(services.serial, messages_) {
  plotGain_ = PlotGainFor(sensitivity_);
}

Station::~Station() { Shutdown(); }

StationView Station::View() const {
  StationView v;
  v.speed = speed_;
  v.tuning = tuning_;
  v.sensitivity = sensitivity_;
  v.threshold = threshold_;
  v.receiver = receiver_;
  v.trackedFrequency = tracker_ ? tracker_->TrackedFrequency() : tuning_.frequency;
  v.transmitting = playback_.Transmitting();
  v.tuneOn = playback_.TuneOn();
  v.beaconOn = playback_.BeaconOn();
  v.txButtonShowsOff = txButtonShowsOff_;
  v.tuneButtonShowsCancel = tuneButtonShowsCancel_;
  v.beaconButtonShowsOff = beaconButtonShowsOff_;
  v.txButtonEnabled = txButtonEnabled_;
  v.cwIdEnabled = cwIdEnabled_;
  v.tuneEnabled = tuneEnabled_;
  v.setUpEnabled = setUpEnabled_;
  v.speedChoiceEnabled = speedChoiceEnabled_;
  v.receiveStepsRunning = receiveStepsRunning_;
  v.refillRunning = refillRunning_;
  v.captureReopenWaiting = receiveStepsRunning_ && capture_.WaitingToReopen();
  return v;
}

bool Station::Activate(Speed speed, const DisplaySizes& sizes) {
  if (activated_) return true;
  activated_ = true;  // raised first: the message boxes below wait in nested event loops
  speed_ = speed;
  // The method first, so the file's port opens only when it is the one keyed.
  ptt_.UseMethod(pttChoice_);
  const bool configRead = LoadStationConfig();
  firstActivation_ = true;
  captureRunning_ = false;
  ApplySpeedMode();
  capture_.OpenCapture(kSampleRate);
  captureRunning_ = true;
  playback_.SetBeacon(false);
  const ScrollRects rects =
      ComputeScrollRects(sizes.waterfallWidth, sizes.waterfallHeight, sizes.plotWidth, sizes.plotHeight);
  rampTable_ = BuildRampTable();
  waterfallPainter_ = std::make_unique<WaterfallPainter>(rects);
  plotPainter_ = std::make_unique<HellPlotPainter>(rects);
  plotPainter_->Activate();
  tracker_ = std::make_unique<TrackingReceiver>(rects);
  tracker_->Reset(speed_, tuning_.frequency);
  return configRead;
}

bool Station::LoadStationConfig() { return !::qvr::LoadStationConfig(kConfigFileName, settings_, messages_, ptt_); }

void Station::SetSpeed(Speed speed) {
  speed_ = speed;
  ApplySpeedMode();
}

// The speed apply, which is also the receiver's reset: capture restarts with
// an empty ring, the analysis window matches the speed, the tuning is derived
// again for the new waterfall scale, and the transmit modes start over.
void Station::ApplySpeedMode() {
  if (captureRunning_) capture_.StopForSpeedChange();
  capture_.ResetForSpeedChange();
  playback_.SetTransmitting(false);
  analyser_.RebuildWindowTable(speed_);
  plotGain_ = PlotGainFor(sensitivity_);
  if (firstActivation_) {
    firstActivation_ = false;
    DeriveTuning(kDefaultTuneFrequency);
  } else {
    DeriveTuning(tuning_.frequency);
  }
  if (tracker_) tracker_->Reset(speed_, tuning_.frequency);
  playback_.ResetForSpeedApply();
  txButtonEnabled_ = true;
  cwIdEnabled_ = false;
  tuneEnabled_ = false;
  if (captureRunning_) capture_.RestartAfterSpeedChange();
}

void Station::DeriveTuning(float frequency) {
  tuning_ = Tuning::For(speed_, frequency);
  cwId_.BuildCwId(settings_.callsign, tuning_.frequency, rampTable_);
}

void Station::TuneToColumn(int x) { TuneToFrequency(ClickFrequency(speed_, x)); }

void Station::TuneToFrequency(float frequency) {
  DeriveTuning(frequency);
  // A click sets where the tracking receiver's search starts; what it has
  // heard but not yet painted is kept.
  if (tracker_) tracker_->Retune(speed_, tuning_.frequency);
}

void Station::SetSensitivity(int position) {
  sensitivity_ = position;
  plotGain_ = PlotGainFor(position);
}

void Station::SetThreshold(int position) { threshold_ = position; }

void Station::SetReceiver(ReceiverKind receiver) {
  if (receiver == receiver_) return;
  receiver_ = receiver;
  if (tracker_) tracker_->Reset(speed_, tuning_.frequency);
}

SetUpOutcome Station::ApplySetUp(std::u32string callsignBox, size_t selectionStart, size_t selectionEnd,
                                 std::string_view portName) {
  std::u32string edited = EditCallsignBoxForOk(std::move(callsignBox), selectionStart, selectionEnd, portName);
  // The file is 8-bit text: characters beyond Latin-1 are written as '?'.
  const bool saved = ApplyStationSetUp(kConfigFileName, BoxTextToFileBytes(edited), settings_, messages_, ptt_);
  return {saved, std::move(edited)};
}

void Station::AttachWakeups(SoundWakeup& drain, SoundWakeup& refill) {
  capture_.SetWakeup(&drain);
  playback_.SetWakeup(&refill);
}

bool Station::DrainOneCaptureBuffer() {
  if (!receiveStepsRunning_) return false;
  if (capture_.TakeDeviceLost()) messages_.Show(kProgramCaption, "Audio Input Device Lost", MessageIcon::Warning);
  return capture_.DrainOneCaptureBuffer();
}

bool Station::RetryOpenCapture() {
  if (!receiveStepsRunning_) return false;
  return capture_.RetryOpenCapture(kSampleRate);
}

bool Station::CaptureBufferQueued() const { return receiveStepsRunning_ && capture_.QueuedCount() > 0; }

bool Station::SlotWaiting() const { return receiveStepsRunning_ && plotPainter_ && ::qvr::SlotWaiting(capture_); }

bool Station::AnalyseOldestSlot() {
  if (!SlotWaiting()) return false;
  if (slotObserver_) {
    slotObserver_->SlotAnalysed(capture_.Slot(capture_.CaptureReadCount()).first<kSlotSamples>(),
                                {speed_, tuning_.frequency, sensitivity_, threshold_, receiver_});
  }
  Receiver rx{capture_, analyser_, *waterfallPainter_, *plotPainter_, waterfallSurface_, plotSurface_};
  if (receiver_ == ReceiverKind::PeakScan) return ::qvr::AnalyseOldestSlot(rx, ReceiveNow());

  // The tracking receiver prints the plot from the same slot; the waterfall
  // is the peak-scan one, with the track marked on its newest row.
  const std::span<const int16_t> slot = capture_.Slot(capture_.CaptureReadCount());
  tracker_->FeedSlot(slot.first<kSlotSamples>(), plotSurface_, plotGain_, PlotThreshold());
  const bool analysed = ::qvr::AnalyseOldestSlot(rx, ReceiveNow(), PlotPainting::Off);
  const int32_t trackColumn = Tuning::For(speed_, tracker_->TrackedFrequency()).bin;
  if (trackColumn >= 0 && trackColumn < waterfallSurface_.Width()) {
    waterfallSurface_.SetPixel(trackColumn, waterfallSurface_.Height() - 1, kTrackMarkerColour);
  }
  return analysed;
}

bool Station::ChoosePttMethod(const PttSettings& settings) {
  // After the end, nothing may open a keying path again.
  if (playback_.Transmitting() || shutDown_) return false;
  EndPttTest();
  pttChoice_ = settings;
  if (activated_) ptt_.UseMethod(settings);
  return true;
}

bool Station::StartPttTest() {
  if (playback_.Transmitting() || pttTestRunning_ || shutDown_) return false;
  pttTestRunning_ = true;
  ptt_.KeyPtt();
  return true;
}

void Station::EndPttTest() {
  if (!pttTestRunning_) return;
  pttTestRunning_ = false;
  // A transmission started meanwhile owns the transmitter now.
  if (!playback_.Transmitting()) ptt_.UnkeyPtt();
}

void Station::Shutdown() {
  shutDown_ = true;
  pttTestRunning_ = false;
  playback_.SetTransmitting(false);
  playback_.ClosePlayback();
  ptt_.UnkeyPtt();
  ptt_.CloseForExit();
  capture_.CloseCapture();
}

}  // namespace qvr
