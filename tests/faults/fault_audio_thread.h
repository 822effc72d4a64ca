// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/qt/audio_thread.h"

namespace qvr {

// The process's one audio thread, shared by the input and the output as in
// the program.
AudioThread& FaultAudioThread();

}  // namespace qvr
