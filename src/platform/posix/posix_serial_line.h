// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_line.h"

namespace qvr {

// The keying lines of a real serial port through the terminal ioctls.
// "COM1".."COMn" (any case) name /dev/ttyS0..; an absolute path names that
// device (/dev/ttyUSB0, /dev/serial/by-id/... links). Only a character
// device that is a terminal opens, exclusively (flock and TIOCEXCL); its
// speed, framing and handshake stay as they are. HUPCL is turned on so that
// the kernel drops the lines if the program dies with the port open.
class PosixSerialLine final : public SerialLine {
 public:
  // Every ioctl goes through here, so tests can watch the modem-control calls.
  using IoctlCall = std::function<int(int fd, unsigned long request, void* argument)>;

  PosixSerialLine();
  explicit PosixSerialLine(IoctlCall ioctlCall);
  ~PosixSerialLine() override;
  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;

  bool Open(const std::string& portName) override;
  void SetKeyLines(bool on) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }

  // The device a port name stands for, or nullopt when the name is refused.
  static std::optional<std::string> DevicePathFor(std::string_view portName);

 private:
  int SwitchLines(int fd, bool on);

  IoctlCall ioctl_;
  int fd_ = -1;
};

}  // namespace qvr
