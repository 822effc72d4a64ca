// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/speed.h"
#include "station/network_messages.h"
#include "station/read_text_log.h"
#include "station/station_config.h"
#include "station/station_view.h"

namespace qvr {

// What the Status message says of the station as the window shows it, with
// the send box's text as the message being sent.
StationStatus StatusOf(const StationView& view, const StationSettings& settings, std::string sendBoxText);

// An estimate of a signal's SNR in 2500 Hz, as the other programs state it,
// from the tracking receiver's signal and noise levels (amplitudes of one
// transmitted pixel, whose bandwidth is the inverse of its length).
int32_t SnrEstimateDb(float signalOverNoise, Speed speed);

// Turns the lines the station has read into Decode reports, each once: a
// line's text without its leading and trailing spaces (lines of spaces
// alone are not reported), flagged as of low confidence when any of its
// characters is doubtful, with the strongest signal heard since the last
// line reported.
class ReadTextReporter {
 public:
  // Once per analysed slot, the tracking receiver's signal over noise now.
  void SignalHeard(float signalOverNoise);
  // The lines read since the last call, oldest first; `offsetHz` is where
  // the receiver reads now.
  std::vector<ReadLineReport> NewLines(const ReadTextLog& log, Speed speed, float offsetHz);

 private:
  uint64_t reported_ = 0;
  float strongest_ = 0.0f;
};

}  // namespace qvr
