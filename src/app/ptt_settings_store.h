// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ptt_line.h"

namespace qvr {

// The keying method lives in the program's own settings file (organisation
// and application "QuillonVR", in the user's configuration folder), beside
// KORVTONE.INI, which keeps the callsign and the serial port. Missing or
// unknown values read as the serial lines and the defaults.
PttSettings LoadPttSettings();
void SavePttSettings(const PttSettings& settings);

}  // namespace qvr
