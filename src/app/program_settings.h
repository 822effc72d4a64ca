// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "station/station_view.h"

namespace qvr {

// The program's own settings, kept by the desktop's settings store in the
// user's configuration folder (never in KORVTONE.INI, whose bytes belong to
// the station settings of the set-up panel).
class ProgramSettings {
 public:
  static ReceiverKind Receiver();
  static void SetReceiver(ReceiverKind receiver);
};

}  // namespace qvr
