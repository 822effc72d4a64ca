// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qvr {

// The transmitter's keying lines on a serial port.
//
// Contract: Open() opens the named port exclusively, without changing its
// speed, framing or handshake, and returns false when the name does not name
// a usable serial port or the port is held elsewhere; nothing is created.
// SetKeyLines(on) switches DTR and RTS together, in one call. Close() closes
// the port. Calls while closed do nothing.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  virtual bool Open(const std::string& portName) = 0;
  virtual void SetKeyLines(bool on) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

}  // namespace qvr
