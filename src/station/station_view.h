// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/speed.h"
#include "common/tuning.h"
#include "rx/receive_settings.h"
#include "station/stacking_choice.h"

#include <cstdint>

namespace qvr {

// What the window shows of the station: it reads this after every intent and
// mirrors it in its controls and timers. It never reads a control to learn
// the station's state.
struct StationView {
  Speed speed = Speed::Cpm3;
  Tuning tuning;
  int sensitivity = 20;  // slider position; the plot gain is its square x 0.01
  int threshold = 0;     // slider position, the plot threshold

  // The mode flags the playback reads.
  ReceiverKind receiver = ReceiverKind::PeakScan;
  float captureHalfRangeHz = kDefaultCaptureHalfRangeHz;  // the tracking receiver's
  StackingChoice stacking;                                // off unless chosen
  // Where the tracking receiver looks now, Hz; meaningful while it prints.
  float trackedFrequency = 0.0f;

  bool transmitting = false;
  bool tuneOn = false;
  bool beaconOn = false;

  // Each toggle button shows the action its next click takes. The speed apply
  // turns the carrier off without changing the tune button, so a caption and
  // its flag may differ; a click acts on what the button shows.
  bool txButtonShowsOff = false;
  bool tuneButtonShowsCancel = false;
  bool beaconButtonShowsOff = false;
  // Timed transmit periods: "Tx ON" armed the transmitter (txButtonShowsOff
  // is set too); waiting while it receives until its next own period.
  bool armedForPeriods = false;
  bool waitingForPeriod = false;

  // Enabled states. The identification button keeps its own state: a lockout
  // started in transmit may end after the return to receive.
  bool txButtonEnabled = true;
  bool cwIdEnabled = false;
  bool tuneEnabled = false;
  bool setUpEnabled = true;
  bool speedChoiceEnabled = true;

  // Which periodic steps run: the capture drain and slot analysis while
  // receiving, the playback refill from the start and while transmitting.
  bool receiveStepsRunning = true;
  bool refillRunning = true;
  // Receiving without an input device (lost, or its open failed): the window
  // asks for a silent reopen every CaptureHandover::kReopenIntervalMs.
  bool captureReopenWaiting = false;

  bool TxIndicatorShown() const { return txButtonShowsOff; }
  bool BeaconIndicatorShown() const { return beaconButtonShowsOff; }
};

}  // namespace qvr
