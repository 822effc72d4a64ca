// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/qt/audio_thread.h"

namespace qvr {

// The process's one audio thread: Qt's sound engine stays on the thread that
// first used it, so every station in these tests shares it.
AudioThread& SharedAudioThread();

}  // namespace qvr
