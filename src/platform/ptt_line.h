// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qvr {

// How the transmitter is keyed.
enum class PttMethod {
  SerialLines,  // DTR and RTS of the set-up panel's port (or none)
  HamlibCat,    // a CAT command to a rig through hamlib
  Cm108,        // a GPIO pin of a CM108 sound interface, through hamlib
};

// The keying choice beside the set-up panel's port. Plain values, so the
// station needs nothing of the place they are stored in.
struct PttSettings {
  PttMethod method = PttMethod::SerialLines;
  int rigModel = 1;     // hamlib's model number (1: its dummy rig)
  std::string rigPort;  // device or host:port of the rig; empty: the rig's default
  int rigSpeed = 0;     // serial speed in baud; 0: the rig's default
  std::string hidrawPath = "/dev/hidraw0";
  int gpio = 3;  // GPIO 1..8 of the CM108; 3 is the usual PTT pin

  bool operator==(const PttSettings&) const = default;
};

// One keying path to a transmitter.
//
// Contract: Open() makes the path ready with the transmitter released and
// returns false when it cannot; then nothing stays open. Key() and Release()
// return whether the transmitter is now keyed or released as asked. Close()
// releases as well as it can, silently, and closes. Every call while closed
// does nothing (Key and Release return false). All calls may block for the
// device's own timeouts; they run on the window thread only.
class PttLine {
 public:
  virtual ~PttLine() = default;
  virtual bool Open() = 0;
  virtual bool Key() = 0;
  virtual bool Release() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The rig's dial frequency in Hz, asked over CAT; nullopt while closed,
  // for a path without a rig to ask, or when the rig cannot say.
  virtual std::optional<uint64_t> DialFrequencyHz() { return std::nullopt; }
};

// Makes the keying path for a method other than the serial lines; nullptr
// when that method has no path here, which is reported as one that cannot open.
class PttLineMaker {
 public:
  virtual ~PttLineMaker() = default;
  virtual std::unique_ptr<PttLine> MakeLine(const PttSettings& settings) = 0;
};

}  // namespace qvr
