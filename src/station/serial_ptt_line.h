// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/ptt_line.h"
#include "platform/serial_line.h"

namespace qvr {

// The set-up panel's serial port as a keying path: DTR and RTS together.
// Closing the port drops its lines (the serial line's own close does it).
class SerialPttLine final : public PttLine {
 public:
  SerialPttLine(SerialLine& line, std::string portName) : line_(line), portName_(std::move(portName)) {}
  ~SerialPttLine() override { Close(); }
  SerialPttLine(const SerialPttLine&) = delete;
  SerialPttLine& operator=(const SerialPttLine&) = delete;

  bool Open() override {
    if (!line_.Open(portName_)) return false;
    // Whatever state the lines were left in, a newly opened port is released.
    line_.SetKeyLines(false);
    return true;
  }
  // The switch itself reports nothing, so an open port counts as switched.
  bool Key() override { return Switch(true); }
  bool Release() override { return Switch(false); }
  void Close() override { line_.Close(); }
  bool IsOpen() const override { return line_.IsOpen(); }

 private:
  bool Switch(bool on) {
    if (!line_.IsOpen()) return false;
    line_.SetKeyLines(on);
    return true;
  }

  SerialLine& line_;
  std::string portName_;
};

}  // namespace qvr
