// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/constants.h"
#include "common/speed.h"
#include "rx/spectrum_analyser.h"

namespace qvr {

inline constexpr int kMaxFramesPerSlot = 16;

// What the analysis of one slot hands to the painters: per frame, whether its
// window was overloaded and, when it was not, BinMagnitude as the frame left
// it (an overloaded frame's entry is left as it was).
struct SlotSpectra {
  int frames = 0;
  std::array<FrameOutcome, kMaxFramesPerSlot> outcomes{};
  std::array<std::array<float, kWaterfallColumns>, kMaxFramesPerSlot> magnitudes{};
};

// The analysis half of the window's receive tick at one speed: a
// SpectrumAnalyser run frame by frame over slot after slot.
class SlotAnalyser {
 public:
  explicit SlotAnalyser(Speed speed);

  // Raw samples per frame at a speed: a quarter of its FFT length.
  static size_t RawPerFrame(Speed speed);
  int FramesPerSlot() const { return static_cast<int>(kSlotSamples / rawPerFrame_); }

  // Analyses every frame of the next slot.
  void Analyse(std::span<const int16_t, kSlotSamples> slot, SlotSpectra& spectra);

  // Takes whole frames of raw samples into the analysis window without
  // analysing them. A fresh analyser given the (up to seven) frames just
  // before a slot analyses that slot as one that had run from the start:
  // a frame's window holds its own samples and those of the seven before.
  void Prime(std::span<const int16_t> raw);

 private:
  Speed speed_;
  size_t rawPerFrame_;
  SpectrumAnalyser analyser_;
};

}  // namespace qvr
