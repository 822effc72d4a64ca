// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/slot_analyser.h"

#include <algorithm>

namespace qvr {

// Runs one spectrum analyser over sound in steps of a quarter of the speed's FFT length. Analyse
// records each frame's outcome and copies the magnitudes out before the next frame is analysed,
// while Prime only slides samples into the window. Both advance the same analyser, so calls must
// follow the order of the recording.
size_t SlotAnalyser::RawPerFrame(Speed speed) { return TraitsOf(speed).fftSize / 4; }

SlotAnalyser::SlotAnalyser(Speed speed) : speed_(speed), rawPerFrame_(RawPerFrame(speed)) {
  analyser_.RebuildWindowTable(speed);
}

void SlotAnalyser::Analyse(std::span<const int16_t, kSlotSamples> slot, SlotSpectra& spectra) {
  spectra.frames = FramesPerSlot();
  for (int frame = 0; frame < spectra.frames; ++frame) {
    const auto raw = slot.subspan(static_cast<size_t>(frame) * rawPerFrame_, rawPerFrame_);
    const FrameOutcome outcome = analyser_.AnalyseFrame(speed_, raw);
    spectra.outcomes[static_cast<size_t>(frame)] = outcome;
    if (outcome == FrameOutcome::Spectrum) {
      const auto magnitudes = analyser_.BinMagnitude();
      std::copy(magnitudes.begin(), magnitudes.end(), spectra.magnitudes[static_cast<size_t>(frame)].begin());
    }
  }
}

void SlotAnalyser::Prime(std::span<const int16_t> raw) {
  // Samples at the end that do not fill a frame are dropped.
  for (size_t at = 0; at + rawPerFrame_ <= raw.size(); at += rawPerFrame_) {
    analyser_.SlideWindow(speed_, raw.subspan(at, rawPerFrame_));
  }
}

}  // namespace qvr
