// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/utc_clock.h"

namespace qvr {

// A clock that stands where the test puts it.
class FakeUtcClock final : public UtcClock {
 public:
  UtcTime Now() const override { return now; }
  void Advance(std::chrono::system_clock::duration by) { now += by; }

  UtcTime now{};
};

}  // namespace qvr
