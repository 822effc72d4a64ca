// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/receive_step.h"

namespace qvr {

// Takes one waiting slot through analysis and painting, its frames in order because the analyser's
// window carries over from one to the next.
bool Timer1Timer(Receiver& rx, const RxSettings& settings) {
  if (!rx.capture.NewAudio()) return false;
  if (rx.capture.CaptureWriteCount() - rx.capture.CaptureReadCount() < 1u) return false;

  const auto slot = rx.capture.Slot(rx.capture.CaptureReadCount());
  const uint32_t n = ValidFftSize(settings.speedMode, settings.fftSize);
  const size_t rawPerFrame = n / 4;  // two raw samples for each of n/8 new ones
  // With n = 4096 a frame is 1024 raw samples, so a slot of 4096 gives 4 frames.
  const size_t frames = slot.size() / rawPerFrame;

  rx.waterfall.Scroll(rx.waterfallSurface);
  for (size_t f = 0; f < frames; ++f) {
    const auto raw = slot.subspan(f * rawPerFrame, rawPerFrame);
    const auto outcome = rx.analyser.AnalyseFrame(settings.speedMode, n, raw);
    if (outcome == FrameOutcome::Spectrum) {
      rx.waterfall.PaintSpectrumLine(rx.waterfallSurface, rx.analyser.BinMagnitude(), settings.speedMode,
                                     settings.plotGain, settings.tuneBin);
    } else {
      rx.waterfall.PaintOverloadLine(rx.waterfallSurface);
    }
    // An overloaded frame gets a dot too, from the last clean magnitudes the analyser keeps, so
    // the plot advances evenly with time.
    rx.plot.PlotDot(rx.plotSurface, rx.analyser.BinMagnitude(), settings.speedMode, settings.tuneBin,
                    settings.plotGain, settings.plotThreshold);
  }
  rx.capture.AdvanceReadCount();
  return true;
}

}  // namespace qvr
