// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/hell_modulator.h"

#include <cmath>

#include "common/constants.h"
#include "tx/glyph_table.h"

namespace qvr {

namespace {

constexpr uint32_t kSpaceSamplesPerFft = 28;  // four blank columns
constexpr uint32_t kRampLength = 100;

bool PixelSet(uint32_t columnWord, int row) {
  // Rows 0 and 15 lie outside the glyph and count as clear.
  if (row < 1 || row > kGlyphRows) return false;
  return (columnWord >> (row - 1)) & 1u;
}

// One set pixel: P tone samples, shaped at the start when the pixel below is
// clear and at the end when the pixel above is clear. `a` is the character's
// running tone counter.
void AppendTonePixel(uint32_t pixelSamples, bool rise, bool fall, const ModulatorSettings& settings, uint32_t& a,
                     TxRing& ring) {
  const RampTableType& ramp = *settings.ramp;
  const double step = static_cast<double>(settings.tuning.txPhaseStep);
  for (uint32_t k = 0; k < pixelSamples; ++k) {
    float x = static_cast<float>(std::sin(static_cast<double>(a) * step) * kToneAmplitude);
    ++a;
    // The rising edge spans k = 0..98 only; the falling edge the last 100.
    if (rise && k < kRampLength - 1) x = x * ramp[k];
    const uint32_t fromEnd = pixelSamples - 1 - k;
    if (fall && fromEnd < kRampLength) x = x * ramp[fromEnd];
    ring.PushUnchecked(static_cast<int16_t>(static_cast<int32_t>(x)));
  }
}

}  // namespace

uint32_t ModulatedLength(uint8_t code, Speed speed) {
  const uint32_t fftSize = TraitsOf(speed).fftSize;
  if (code == kSpaceCode) return kSpaceSamplesPerFft * fftSize;
  if (!HasGlyph(code)) return 0;
  return GlyphFor(code).columnCount * static_cast<uint32_t>(kGlyphRows) * (fftSize / 2);
}

bool ModulateChar(uint8_t code, const ModulatorSettings& settings, TxRing& ring) {
  const uint32_t length = ModulatedLength(code, settings.speed);
  if (length > ring.Free()) return false;
  if (code == kSpaceCode) return ring.AppendZeros(length);
  if (length == 0) return true;

  const GlyphRecord& glyph = GlyphFor(code);
  const uint32_t pixelSamples = TraitsOf(settings.speed).fftSize / 2;
  uint32_t a = 0;
  for (uint32_t column = 0; column < glyph.columnCount; ++column) {
    const uint32_t word = glyph.columns[column];
    for (int row = 1; row <= kGlyphRows; ++row) {
      if (!PixelSet(word, row)) {
        ring.AppendZeros(pixelSamples);
        continue;
      }
      AppendTonePixel(pixelSamples, !PixelSet(word, row - 1), !PixelSet(word, row + 1), settings, a, ring);
    }
  }
  return true;
}

}  // namespace qvr
