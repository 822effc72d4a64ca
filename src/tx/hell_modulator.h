// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "common/display_tables.h"
#include "common/speed.h"
#include "common/tuning.h"
#include "tx/tx_ring.h"

namespace qvr {

// What the modulator reads from the speed and tuning state. The ramp table
// must outlive every call.
struct ModulatorSettings {
  Speed speed;    // one Hell pixel lasts the speed's fftSize / 2 samples
  Tuning tuning;  // the tone's phase increment per sample
  const RampTableType* ramp;
};

inline constexpr uint8_t kSpaceCode = 32;

// Number of samples ModulateChar appends for `code`: 28 x fftSize for the
// space, columns x 7 x fftSize for a glyph, 0 for every code without one.
uint32_t ModulatedLength(uint8_t code, Speed speed);

// Appends the Hell signal of one character to the ring: a tone burst with
// raised-cosine edges for every run of set pixels, silence for clear pixels.
// The tone phase restarts at 0 for every character and advances only while
// the tone sounds. Codes without a glyph append nothing (and return true).
// When the ring cannot hold the whole character, nothing is appended and the
// result is false.
bool ModulateChar(uint8_t code, const ModulatorSettings& settings, TxRing& ring);

// The 8-bit code that a character typed into the window is sent as: U+0000
// to U+00FF map to their own code, everything else has no code (no glyph).
constexpr std::optional<uint8_t> CodeForCharacter(char32_t c) {
  if (c > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(c);
}

}  // namespace qvr
