// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/message_box.h"
#include "platform/ptt_line.h"
#include "platform/serial_line.h"

namespace qvr {

inline constexpr const char* kCannotOpenPortText = "Cannot open COM Port";
inline constexpr const char* kCannotOpenRigText = "Cannot open the rig for PTT";
inline constexpr const char* kCannotOpenCm108Text = "Cannot open the CM108 device for PTT";
inline constexpr const char* kCannotKeyText = "Cannot key the transmitter";
inline constexpr const char* kCannotReleaseText = "Cannot release the transmitter";

// Push-to-talk over one keying path: the DTR and RTS lines of the set-up
// panel's serial port, or a rig or CM108 interface through hamlib. Keying,
// releasing and closing do nothing while no path is open, so callers need
// not know whether one is configured.
//
// Whatever the method, a path that cannot be opened, keyed or released is
// said once per attempt, and a failed key is followed by a release, so the
// transmitter is never left keyed by the program's own doing.
class PttKeyer {
 public:
  PttKeyer(SerialLine& line, MessageBox& messages);
  // The transmitter must not stay keyed when the program ends.
  ~PttKeyer();
  PttKeyer(const PttKeyer&) = delete;
  PttKeyer& operator=(const PttKeyer&) = delete;

  // Where the paths of the other methods come from; without one, those
  // methods cannot open.
  void SetLineMaker(PttLineMaker* maker) { maker_ = maker; }

  // The set-up panel's port. It keys only while the method is the serial
  // lines; under another method the name is kept for when the serial lines
  // are chosen again. Opens the named port with both lines off; a failure is
  // shown once and leaves the keyer closed. "NONE" is the caller's to filter
  // out: it is passed to the line like any other name.
  void OpenPttPort(const std::string& name);
  void ClosePttPort();

  // Changes the method: the open path is released and closed, and the new
  // one opened (the serial lines only when a port is named).
  void UseMethod(const PttSettings& settings);
  const PttSettings& Method() const { return settings_; }

  void KeyPtt();
  void UnkeyPtt();
  // The program ends: whatever path is open is released and closed.
  void CloseForExit() { CloseLine(); }

  bool PttPortOpen() const { return line_ && line_->IsOpen(); }
  // The rig's dial frequency while keying by CAT command; nullopt otherwise.
  std::optional<uint64_t> DialFrequencyHz();

 private:
  void OpenLine();
  void CloseLine();
  void Say(const char* text);

  SerialLine& serial_;
  MessageBox& messages_;
  PttLineMaker* maker_ = nullptr;
  PttSettings settings_;
  std::optional<std::string> serialPort_;
  std::unique_ptr<PttLine> line_;
};

}  // namespace qvr
