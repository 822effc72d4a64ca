// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/surface.h"
#include "rx/capture_handover.h"
#include "rx/hell_plot_painter.h"
#include "rx/spectrum_analyser.h"
#include "rx/waterfall_painter.h"

namespace qvr {

// The settings one receive tick reads.
struct RxSettings {
  int speedMode = 0;
  uint32_t fftSize = 4096;
  int32_t tuneBin = 0;
  float plotGain = 4.0f;
  float plotThreshold = 0.0f;
};

// What one receive tick works on; all of it lives as long as the window.
struct Receiver {
  CaptureHandover& capture;
  SpectrumAnalyser& analyser;
  WaterfallPainter& waterfall;
  HellPlotPainter& plot;
  Surface& waterfallSurface;  // Image3
  Surface& plotSurface;       // Image2
};

// One tick of Timer1: analyses the oldest unread CaptureRing slot (scroll the
// waterfall once, then 4, 8 or 16 frames each painting a waterfall line and a
// plot dot) and advances CaptureReadCount. Does nothing and returns false
// while NewAudio is lowered or no slot waits. The caller stops Timer1 around a
// tick that works, so the next one comes a full interval later.
bool Timer1Timer(Receiver& rx, const RxSettings& settings);

}  // namespace qvr
