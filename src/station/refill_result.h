// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qvr {

// What one refill poll found.
enum class RefillResult {
  Idle,        // receiving: nothing can be played until transmit starts
  Waiting,     // the device still plays the buffer due next
  Refilled,    // a buffer was refilled and the text feed ran
  OutputLost,  // the output stopped working: back to receive, and said so
};

}  // namespace qvr
