// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/surface.h"
#include "rx/capture_handover.h"
#include "rx/hell_plot_painter.h"
#include "rx/receive_settings.h"
#include "rx/spectrum_analyser.h"
#include "rx/waterfall_painter.h"

namespace qvr {

// What one receive tick works on; all of it lives as long as the station.
struct Receiver {
  CaptureHandover& capture;
  SpectrumAnalyser& analyser;
  WaterfallPainter& waterfall;
  HellPlotPainter& plot;
  Surface& waterfallSurface;
  Surface& plotSurface;
};

// Whether a slot waits: NewAudio raised and CaptureRing holds an unread slot.
bool SlotWaiting(const CaptureHandover& capture);

// Analyses the oldest unread CaptureRing slot (scroll the waterfall once,
// then 4, 8 or 16 frames each painting a waterfall line and a plot dot) and
// advances CaptureReadCount. Does nothing and returns false while no slot
// waits. With PlotPainting::Off another receiver prints the plot.
enum class PlotPainting { On, Off };
bool AnalyseOldestSlot(Receiver& rx, const ReceiveSettings& settings, PlotPainting plot = PlotPainting::On);

}  // namespace qvr
