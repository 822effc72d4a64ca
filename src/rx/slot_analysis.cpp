// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/slot_analysis.h"

namespace qvr {

// Tells whether a slot is ready, and analyses and paints the oldest one. AnalyseOldestSlot makes
// the same check itself, so a call with nothing waiting returns false and paints nothing. Each
// call takes at most one slot; a backlog needs several.
bool SlotWaiting(const CaptureHandover& capture) {
  return capture.NewAudio() && capture.CaptureWriteCount() - capture.CaptureReadCount() >= 1u;
}

bool AnalyseOldestSlot(Receiver& rx, const ReceiveSettings& settings, PlotPainting plot) {
  if (!SlotWaiting(rx.capture)) return false;

  const auto slot = rx.capture.Slot(rx.capture.CaptureReadCount());
  const size_t rawPerFrame = TraitsOf(settings.speed).fftSize / 4;  // two raw samples for each of n/8 new ones
  const size_t frames = slot.size() / rawPerFrame;

  rx.waterfall.Scroll(rx.waterfallSurface);
  for (size_t f = 0; f < frames; ++f) {
    const auto raw = slot.subspan(f * rawPerFrame, rawPerFrame);
    const auto outcome = rx.analyser.AnalyseFrame(settings.speed, raw);
    if (outcome == FrameOutcome::Spectrum) {
      rx.waterfall.PaintSpectrumLine(rx.waterfallSurface, rx.analyser.BinMagnitude(), settings.speed, settings.plotGain,
                                     settings.tuneBin);
    } else {
      rx.waterfall.PaintOverloadLine(rx.waterfallSurface);
    }
    // With the plot off, frames still pass through the analyser, so its sliding window has no gap
    // when dots are wanted again.
    if (plot == PlotPainting::On) {
      rx.plot.PlotDot(rx.plotSurface, rx.analyser.BinMagnitude(), settings.speed, settings.tuneBin, settings.plotGain,
                      settings.plotThreshold);
    }
  }
  // Comes last because raw views the slot's samples throughout the loop.
  rx.capture.AdvanceReadCount();
  return true;
}

}  // namespace qvr
