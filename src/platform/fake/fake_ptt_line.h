// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ptt_line.h"

namespace qvr {

// What the fake rig lines did, shared by every line one maker made: "make
// <model>", "open", "key", "release", "close". The fail flags make the next
// calls of that kind fail.
struct FakePttLog {
  std::vector<std::string> calls;
  bool keyed = false;
  bool failOpen = false;
  bool failKey = false;
  bool failRelease = false;
  // What an open line answers for the rig's dial frequency.
  std::optional<uint64_t> dialHz;
};

class FakePttLine final : public PttLine {
 public:
  explicit FakePttLine(FakePttLog& log) : log_(log) {}
  bool Open() override {
    log_.calls.push_back("open");
    open_ = !log_.failOpen;
    return open_;
  }
  bool Key() override {
    if (!open_) return false;
    log_.calls.push_back("key");
    // A failed key is taken to have keyed anyway: the worst case for the keyer.
    log_.keyed = true;
    return !log_.failKey;
  }
  bool Release() override {
    if (!open_) return false;
    log_.calls.push_back("release");
    if (log_.failRelease) return false;
    log_.keyed = false;
    return true;
  }
  void Close() override {
    if (!open_) return;
    Release();
    log_.calls.push_back("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  std::optional<uint64_t> DialFrequencyHz() override { return open_ ? log_.dialHz : std::nullopt; }

 private:
  FakePttLog& log_;
  bool open_ = false;
};

class FakePttLineMaker final : public PttLineMaker {
 public:
  std::unique_ptr<PttLine> MakeLine(const PttSettings& settings) override {
    log.calls.push_back("make " + std::to_string(settings.rigModel));
    return std::make_unique<FakePttLine>(log);
  }
  FakePttLog log;
};

}  // namespace qvr
