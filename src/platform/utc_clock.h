// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

#include "common/utc_time.h"

namespace qvr {

// Where the program reads the time of day; tests pass a clock they set.
class UtcClock {
 public:
  virtual ~UtcClock() = default;
  virtual UtcTime Now() const = 0;
};

// The system's clock.
class SystemUtcClock final : public UtcClock {
 public:
  UtcTime Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace qvr
