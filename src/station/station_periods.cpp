// SPDX-License-Identifier: GPL-3.0-or-later
// The station's timed transmit periods: arming, keying at an own period's
// start and releasing at its end through the ordinary transmit switch, the
// beacon's repeats on the boundaries, and the status line's period text.
#include "platform/utc_clock.h"
#include "station/station.h"

namespace qvr {

bool Station::ChooseTransmitPeriods(const PeriodChoice& choice) {
  if (txButtonShowsOff_ || !IsOfferedPeriodLength(choice.length)) return false;
  periods_ = choice;
  boundaryBeacon_.SetOn(choice.on && choice.beaconOnBoundaries);
  return true;
}

void Station::ArmForNextOwnPeriod() { keyFrom_ = NextOwnPeriodStart(clock_->Now(), periods_); }

std::optional<UtcTime> Station::NextPeriodEdge() const {
  if (!ArmedForPeriods()) return std::nullopt;
  return playback_.Transmitting() ? keyedUntil_ : keyFrom_;
}

void Station::PeriodEdgeReached() {
  if (!ArmedForPeriods()) return;
  const UtcTime now = clock_->Now();
  if (playback_.Transmitting()) {
    if (now < keyedUntil_) return;
    keyFrom_ = NextOwnPeriodStart(now, periods_);
    boundaryBeacon_.PeriodEnded();
    StopTransmit(/*keepUnsentText=*/true);
    return;
  }
  if (now < keyFrom_) return;
  const PeriodPlace place = PeriodAt(now, periods_);
  if (!place.own) {
    // The edge came a whole period late (a suspended machine): wait for the
    // next own period rather than send into the other station's.
    keyFrom_ = NextOwnPeriodStart(now, periods_);
    return;
  }
  if (boundaryBeacon_.On()) {
    if (now - place.start > kBoundaryKeyingTolerance) {
      keyFrom_ = NextOwnPeriodStart(now, periods_);
      return;
    }
    keyedUntil_ = place.end;
    boundaryBeacon_.PeriodStarted();
    StartTransmit(SoundStart::WithText);
    return;
  }
  keyedUntil_ = place.end;
  StartTransmit();
}

bool Station::CharacterFitsInPeriod() const {
  const uint64_t ahead = uint64_t{ring_.Queued()} + Playback::kBufferCount * Playback::kBufferSamples;
  return CharacterFitsBeforePeriodEnd(clock_->Now(), keyedUntil_, ahead, speed_);
}

std::string Station::PeriodStatus() const {
  if (!periods_.on) return {};
  PeriodActivity activity = PeriodActivity::Receiving;
  if (ArmedForPeriods()) activity = playback_.Transmitting() ? PeriodActivity::Sending : PeriodActivity::WaitingToSend;
  return DescribePeriod(clock_->Now(), periods_, activity, keyFrom_);
}

}  // namespace qvr
