// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qvr {

// Tells the window's thread that the capture hand-over has something for its
// drain (a filled buffer, a buffer to give back, a lost device), so the drain
// can sleep while the sound card is busy filling buffers instead of waking
// every 2 ms to find nothing. Called on the sound system's thread: Wake()
// must not block, allocate or call back into the hand-over.
class CaptureWakeup {
 public:
  virtual ~CaptureWakeup() = default;
  virtual void Wake() noexcept = 0;
};

}  // namespace qvr
