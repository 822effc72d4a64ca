// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qvr {

// A recording or playback device as the sound system offers it.
struct SoundDeviceInfo {
  std::string name;         // what SoundInput/SoundOutput::ChooseDevice() takes
  std::string description;  // for people: "Built-in Audio Analog Stereo"
};

// The devices the sound system offers now. Each call asks afresh; an
// unreachable sound system offers none.
class SoundDeviceCatalog {
 public:
  virtual ~SoundDeviceCatalog() = default;
  virtual std::vector<SoundDeviceInfo> Inputs() = 0;
  virtual std::vector<SoundDeviceInfo> Outputs() = 0;
};

}  // namespace qvr
