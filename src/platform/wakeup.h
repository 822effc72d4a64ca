// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qvr {

// Tells the window's thread that a sound hand-over has something for its
// periodic step: the capture drain (a filled buffer, a buffer to give back, a
// lost device) or the playback refill (a played buffer, a lost device). So the
// step can sleep while the sound card is busy instead of waking every few
// milliseconds to find nothing. Called on the sound system's thread: Wake()
// must not block, allocate or call back into the hand-over.
class SoundWakeup {
 public:
  virtual ~SoundWakeup() = default;
  virtual void Wake() noexcept = 0;
};

}  // namespace qvr
