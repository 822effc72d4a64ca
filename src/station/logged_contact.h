// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/utc_time.h"

namespace qvr {

// One contact as the operator logs it: what the contact log writes as an
// ADIF record and what the network messages report to other programs.
struct LoggedContact {
  UtcTime start{};             // first transmission or first text read
  UtcTime end{};               // when it was logged
  std::string theirCall;       // the other station
  std::string theirGrid;       // locator, may be empty
  std::string ownCall;         // the station's callsign
  std::string reportSent;      // may be empty
  std::string reportReceived;  // may be empty
  uint64_t frequencyHz = 0;    // the rig's dial plus the audio tone; 0 unknown
  std::string mode = "HELL";
  std::string submode;  // may be empty
  std::string comment;
};

// Told after a contact was written to the log, with the ADIF record as it
// was written (one record, ending in <EOR>).
using ContactLoggedListener = std::function<void(const LoggedContact&, std::string_view adifRecord)>;

}  // namespace qvr
