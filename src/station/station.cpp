// SPDX-License-Identifier: GPL-3.0-or-later
// The station's start-up, receive settings and set-up panel; the transmit
// side is in station_transmit.cpp.
#include "station/station.h"

#include <algorithm>

#include "common/constants.h"
#include "platform/utc_clock.h"
#include "station/read_text_format.h"
#include "station/setup_panel.h"

namespace qvr {
namespace {

const UtcClock& SystemClock() {
  static const SystemUtcClock clock;
  return clock;
}

}  // namespace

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
      boundaryBeacon_(textBoxes_),
      // Built now, not only at activation: the speed apply already builds the
      // Morse identification, whose edges come from this table.
      rampTable_(BuildRampTable()),
      capture_(services.soundIn, deferredMessages_),
      playback_(services.soundOut, messages_, ring_),
      ptt_(services.serial, messages_),
      clock_(&SystemClock()) {
  plotGain_ = PlotGainFor(sensitivity_);
}

Station::~Station() { Shutdown(); }

StationView Station::View() const {
  StationView v;
  v.speed = speed_;
  v.tuning = tuning_;
  v.sensitivity = sensitivity_;
  v.threshold = threshold_;
  v.receiver = receiverKind_;
  v.captureHalfRangeHz = captureHalfRangeHz_;
  v.stacking = stack_.Choice();
  v.trackedFrequency = receiver_ ? receiver_->TrackedFrequency() : tuning_.frequency;
  v.transmitting = playback_.Transmitting();
  v.tuneOn = playback_.TuneOn();
  v.beaconOn = playback_.BeaconOn();
  v.txButtonShowsOff = txButtonShowsOff_;
  v.tuneButtonShowsCancel = tuneButtonShowsCancel_;
  v.beaconButtonShowsOff = beaconButtonShowsOff_;
  v.armedForPeriods = ArmedForPeriods();
  v.waitingForPeriod = v.armedForPeriods && !v.transmitting;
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
  receiver_ = std::make_unique<Receiver>(
      ReceiveSettings{speed_, tuning_, plotGain_, PlotThreshold(), receiverKind_, captureHalfRangeHz_}, rects,
      &waterfallSurface_, plotSurface_);
  if (stack_.On()) receiver_->KeepGlyphScores(stack_.KeptSeconds());
  ListenToReader();
  return configRead;
}

// The reader's characters and lines are kept as they come and timed once
// the call that decided them is over, when the samples received are counted
// up to the clock's now.
void Station::ListenToReader() {
  receiver_->SetCharacterListener([this](const ReadCharacter& c) { charactersDecided_.push_back(c); });
  receiver_->SetTextLineListener([this](const TextLine& line) { linesRead_.push_back(line); });
}

bool Station::KeepReadText() {
  if (charactersDecided_.empty() && linesRead_.empty()) return false;
  const UtcTime now = clock_->Now();
  const uint64_t received = receiver_->SamplesReceived();
  // Characters first: a line takes its own from the pending ones.
  for (const ReadCharacter& c : charactersDecided_) {
    const UtcTime heard = TimeOfSample(now, received, c.startSample);
    readText_.CharacterDecided(c, heard);
    contactPrefill_.CharacterRead(c.character, heard, settings_.callsign);
  }
  for (const TextLine& line : linesRead_) {
    readText_.LineRead(line, TimeOfSample(now, received, line.startSample),
                       TimeOfSample(now, received, line.endSample));
  }
  const bool lineRead = !linesRead_.empty();
  charactersDecided_.clear();
  linesRead_.clear();
  return lineRead;
}

// Tens of milliseconds on half an hour of scores, on this thread: at most
// once per line read (minutes apart) or choice.
void Station::StackKept() {
  if (receiver_ && stack_.On()) stack_.Stack(receiver_->KeptGlyphScores(), speed_);
}

float Station::SignalOverNoise() const {
  if (!receiver_ || receiverKind_ != ReceiverKind::Tracking) return 0.0f;
  const TrackingReceiver& tracking = receiver_->Tracking();
  return tracking.NoiseLevel() > 0.0f ? tracking.SignalLevel() / tracking.NoiseLevel() : 0.0f;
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
  plotGain_ = PlotGainFor(sensitivity_);
  if (firstActivation_) {
    firstActivation_ = false;
    DeriveTuning(kDefaultTuneFrequency);
  } else {
    DeriveTuning(tuning_.frequency);
  }
  if (receiver_) receiver_->SetSpeed(speed_, tuning_);
  if (receiver_) {
    KeepReadText();
    // The new speed's own stretches, if an earlier change left any.
    StackKept();
  }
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
  if (receiver_) receiver_->Retune(tuning_);
  if (receiver_ && KeepReadText()) StackKept();
}

void Station::SetSensitivity(int position) {
  sensitivity_ = position;
  plotGain_ = PlotGainFor(position);
  if (receiver_) receiver_->SetLevels(plotGain_, PlotThreshold());
}

void Station::SetThreshold(int position) {
  threshold_ = position;
  if (receiver_) receiver_->SetLevels(plotGain_, PlotThreshold());
}

void Station::SetReceiver(ReceiverKind receiver) {
  receiverKind_ = receiver;
  if (receiver_) receiver_->SetReceiverKind(receiver);
  if (receiver_ && KeepReadText()) StackKept();
}

void Station::SetCaptureRange(float halfRangeHz) {
  captureHalfRangeHz_ = std::clamp(halfRangeHz, kMinCaptureHalfRangeHz, kMaxCaptureHalfRangeHz);
  if (receiver_) receiver_->SetCaptureHalfRange(captureHalfRangeHz_);
}

const std::vector<GlyphScores>& Station::KeptGlyphScores() const {
  static const std::vector<GlyphScores> none;
  return receiver_ ? receiver_->KeptGlyphScores() : none;
}

void Station::SetStacking(const StackingChoice& choice) {
  const StackingChoice before = stack_.Choice();
  const double keptBefore = stack_.KeptSeconds();
  stack_.Choose(choice);
  if (!receiver_) return;
  if (stack_.KeptSeconds() != keptBefore) receiver_->KeepGlyphScores(stack_.KeptSeconds());
  if (stack_.Choice() != before) StackKept();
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

bool Station::SlotWaiting() const { return receiveStepsRunning_ && receiver_ && capture_.SlotWaiting(); }

bool Station::AnalyseOldestSlot() {
  if (!SlotWaiting()) return false;
  const std::span<const int16_t, kSlotSamples> slot = capture_.OldestSlot();
  if (slotObserver_)
    slotObserver_->SlotAnalysed(
        slot, {speed_, tuning_.frequency, sensitivity_, threshold_, receiverKind_, captureHalfRangeHz_});
  receiver_->ReceiveSlot(slot);
  if (KeepReadText()) StackKept();
  capture_.AdvanceReadCount();
  return true;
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
