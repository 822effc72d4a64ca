// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/message_box.h"
#include "platform/serial_line.h"

namespace qvr {

inline constexpr const char* kCannotOpenPortText = "Cannot open COM Port";

// Push-to-talk over the DTR and RTS lines of a serial port. Keying, releasing
// and closing do nothing while no port is open, so callers need not know
// whether a port is configured.
class PttKeyer {
 public:
  PttKeyer(SerialLine& line, MessageBox& messages);
  // The transmitter must not stay keyed when the program ends.
  ~PttKeyer();
  PttKeyer(const PttKeyer&) = delete;
  PttKeyer& operator=(const PttKeyer&) = delete;

  // Opens the named port with both lines off. A failure is shown to the
  // operator once and leaves the keyer closed. "NONE" is the caller's to
  // filter out: it is passed to the line like any other name.
  void OpenPttPort(const std::string& name);
  void ClosePttPort();
  void KeyPtt();
  void UnkeyPtt();

  bool PttPortOpen() const { return open_; }

 private:
  SerialLine& line_;
  MessageBox& messages_;
  bool open_ = false;
};

}  // namespace qvr
