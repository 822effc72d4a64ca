// SPDX-License-Identifier: GPL-3.0-or-later
// The station's transmit side: the switch between receive and transmit with
// its device and PTT order, tune-up, beacon, the Morse identification and the
// playback refill.
#include "common/constants.h"
#include "platform/utc_clock.h"
#include "station/period_feed_gate.h"
#include "station/station.h"

namespace qvr {

void Station::ToggleTransmit() {
  if (!txButtonShowsOff_) {
    txButtonShowsOff_ = true;
    // With periods on, "Tx ON" only arms: the period's edge keys.
    if (ArmedForPeriods()) {
      ArmForNextOwnPeriod();
    } else {
      StartTransmit();
    }
  } else {
    const bool waitingForPeriod = ArmedForPeriods() && !playback_.Transmitting();
    txButtonShowsOff_ = false;
    if (!waitingForPeriod) StopTransmit();
  }
}

// Receive stops before the output opens, and the transmitter is keyed last,
// when audio is already queued.
void Station::StartTransmit(SoundStart start) {
  // The transmission takes the transmitter over from a running PTT test.
  pttTestRunning_ = false;
  playback_.SetTransmitting(true);
  refillRunning_ = true;
  receiveStepsRunning_ = false;
  cwIdEnabled_ = true;
  tuneEnabled_ = true;
  // An OK pressed during transmission would close and reopen the keyed port.
  setUpEnabled_ = false;
  speedChoiceEnabled_ = false;
  capture_.CloseCapture();
  ring_.Clear();
  if (start == SoundStart::WithText) {
    PeriodFeedGate boxes(boundaryBeacon_, CharacterFitsInPeriod());
    playback_.OpenPlaybackWithText(kSampleRate, Modulation(), boxes);
  } else {
    playback_.OpenPlayback(kSampleRate);
  }
  ptt_.KeyPtt();
  contactPrefill_.TransmitStarted(clock_->Now());
}

// Playback stops at once; the transmitter is released before a failed input
// open can hold the window in a message box.
void Station::StopTransmit(bool keepUnsentText) {
  playback_.SetTransmitting(false);
  playback_.ClosePlayback();
  refillRunning_ = false;
  cwIdEnabled_ = false;
  tuneEnabled_ = false;
  setUpEnabled_ = true;
  receiveStepsRunning_ = true;
  if (!keepUnsentText) boundaryBeacon_.ClearSendBox();
  speedChoiceEnabled_ = true;
  capture_.EmptyQueue();
  deferredMessages_.Hold();
  capture_.OpenCapture(kSampleRate);
  ptt_.UnkeyPtt();
  deferredMessages_.Release();
}

void Station::ToggleTuneUp() {
  if (!tuneButtonShowsCancel_) {
    tuneButtonShowsCancel_ = true;
    playback_.StartTune();
    cwIdEnabled_ = false;
  } else {
    tuneButtonShowsCancel_ = false;
    playback_.StopTune();
    cwIdEnabled_ = true;
  }
}

void Station::ToggleBeacon() {
  beaconButtonShowsOff_ = !beaconButtonShowsOff_;
  playback_.SetBeacon(beaconButtonShowsOff_);
}

uint32_t Station::SendCwId() {
  cwIdEnabled_ = false;
  // A click that would overflow the ring is dropped whole rather than
  // overwrite audio that has not been played.
  ring_.Append(cwId_.BlockSamples());
  return cwId_.LockoutMs();
}

void Station::EndCwIdLockout() { cwIdEnabled_ = true; }

RefillResult Station::RefillPlayedBuffer() {
  if (playback_.TakeDeviceLost()) {
    // As "Tx OFF" would: PTT released and the station back in receive.
    if (txButtonShowsOff_) ToggleTransmit();
    messages_.Show(kProgramCaption, "Audio Output Device Lost", MessageIcon::Warning);
    return RefillResult::OutputLost;
  }
  if (!playback_.Transmitting() && !playback_.IsOpen()) return RefillResult::Idle;
  PeriodFeedGate boxes(boundaryBeacon_, !ArmedForPeriods() || CharacterFitsInPeriod());
  return playback_.RefillPlayedBuffer(Modulation(), boxes) ? RefillResult::Refilled : RefillResult::Waiting;
}

}  // namespace qvr
