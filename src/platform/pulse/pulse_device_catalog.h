// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/sound_device_catalog.h"

namespace qvr {

// The server's sources (without the monitors of its sinks) and sinks. Each
// call connects, asks and disconnects, on the calling thread's time (at most
// a few seconds when the server does not answer); none without a server.
class PulseDeviceCatalog final : public SoundDeviceCatalog {
 public:
  std::vector<SoundDeviceInfo> Inputs() override;
  std::vector<SoundDeviceInfo> Outputs() override;
};

}  // namespace qvr
