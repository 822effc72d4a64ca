// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ptt_line.h"

struct s_rig;

namespace qvr {

// Keys the transmitter through hamlib: by CAT command to the chosen rig
// model, or by a GPIO pin of a CM108 sound interface (hamlib's CM108 PTT on
// its dummy rig, so no CAT port is involved).
//
// hamlib's calls block for the rig's own timeouts and are not safe in a
// signal handler: this line is used from the window thread only.
class HamlibPttLine final : public PttLine {
 public:
  explicit HamlibPttLine(const PttSettings& settings);
  ~HamlibPttLine() override;
  HamlibPttLine(const HamlibPttLine&) = delete;
  HamlibPttLine& operator=(const HamlibPttLine&) = delete;

  bool Open() override;
  bool Key() override;
  bool Release() override;
  void Close() override;
  bool IsOpen() const override { return rig_ != nullptr; }

  // hamlib's own answer to "is the transmitter keyed?"; nullopt when the
  // line is closed or the rig cannot say.
  std::optional<bool> ReadBack();
  // The current VFO's frequency, for CAT keying only (a CM108 path runs on
  // hamlib's dummy rig, whose frequency means nothing).
  std::optional<uint64_t> DialFrequencyHz() override;

 private:
  bool Configure();
  bool SetConf(const char* name, const std::string& value);
  bool SetPtt(bool on);

  PttSettings settings_;
  s_rig* rig_ = nullptr;
};

// The maker the window hands to the station for the hamlib methods.
class HamlibPttLines final : public PttLineMaker {
 public:
  HamlibPttLines();
  std::unique_ptr<PttLine> MakeLine(const PttSettings& settings) override;
};

// hamlib's chatter is kept to its errors; called by the line and the list.
void QuietHamlib();

}  // namespace qvr
