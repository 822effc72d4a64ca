// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvr {

// A full turn as the program has always rounded it. Every phase, window and
// edge is computed with this value, so it must not be replaced by a more
// accurate pi: the transmitted samples and the received pictures depend on it.
inline constexpr double kTwoPi = 6.2831852;

// Capture and playback rate, samples per second; samples are 16-bit mono.
inline constexpr uint32_t kSampleRate = 11025;

// Peak level of every transmitted tone (Hell, carrier, Morse).
inline constexpr double kToneAmplitude = 30000.0;

// The tuning every run starts from.
inline constexpr float kDefaultTuneFrequency = 1000.0f;

// Samples in one capture slot and in one output buffer (0.37 s).
inline constexpr std::size_t kSlotSamples = 4096;
// Analysis frames in one slot at the fastest speed (4 and 8 at the others).
inline constexpr std::size_t kMaxFramesPerSlot = 16;

}  // namespace qvr
