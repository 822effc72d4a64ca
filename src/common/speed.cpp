// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/speed.h"

#include <algorithm>
#include <array>

namespace qvr {
namespace {

// Holds the per-speed constants, one row for each Speed value, read by casting that value to an
// index, so the rows must stay in enum order.
constexpr std::array<SpeedTraits, kSpeedCount> kSpeeds{{
    {4096, 3, 600, 568, "1506 Hz", "700 Hz", 4, 40, 0, 599, 519},
    {2048, 6, 600, 568, "2315 Hz", "700 Hz", 8, 40, 0, 599, 259},
    {1024, 12, 512, 500, "2756 Hz", "0 Hz", 16, 15, 1, 512, -1},
}};

}  // namespace

// The remainder keeps an out-of-range value inside the table: 3 would read row 0.
const SpeedTraits& TraitsOf(Speed speed) { return kSpeeds[static_cast<size_t>(IndexOf(speed)) % kSpeedCount]; }

Speed SpeedFromIndex(int index) { return static_cast<Speed>(std::clamp(index, 0, kSpeedCount - 1)); }

}  // namespace qvr
