// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/serial_line.h"

namespace qvr {

// Records every call as a line of text: "open COM1", "lines on", "lines off",
// "close". `failOpen` makes the next opens fail.
class FakeSerialLine final : public SerialLine {
 public:
  bool Open(const std::string& portName) override {
    calls.push_back("open " + portName);
    if (failOpen) return false;
    open_ = true;
    return true;
  }
  void SetKeyLines(bool on) override {
    if (!open_) return;
    calls.push_back(on ? "lines on" : "lines off");
    keyed = on;
  }
  void Close() override {
    if (!open_) return;
    calls.push_back("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }

  bool failOpen = false;
  bool keyed = false;
  std::vector<std::string> calls;

 private:
  bool open_ = false;
};

}  // namespace qvr
