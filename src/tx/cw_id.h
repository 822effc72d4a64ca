// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/display_tables.h"
#include "tx/morse_table.h"

namespace qvr {

// Element and gap lengths in samples at 11025 per second.
inline constexpr int32_t kCwDotSamples = 738;
inline constexpr int32_t kCwDashSamples = 2205;
inline constexpr int32_t kCwElementGapSamples = 738;
inline constexpr int32_t kCwCharacterGapSamples = 2205;
inline constexpr int32_t kCwBlankSamples = 4410;

inline constexpr std::size_t kCwIdBlockSamples = 4096;
// "DE " plus this many characters of the callsign are sent; the rest is not.
inline constexpr std::size_t kCwIdMaxCallsignChars = 12;

// Samples one character adds, its element gaps and character gap included.
constexpr int32_t CwCharacterSamples(int32_t count, uint8_t pattern) {
  int32_t samples = kCwCharacterGapSamples;
  for (int32_t i = count - 1; i >= 0; --i) {
    samples += ((pattern >> i) & 1) ? kCwDashSamples : kCwDotSamples;
    samples += kCwElementGapSamples;
  }
  return samples;
}

// The longest thing one callsign character can add: its Morse code, a blank,
// or the bare character gap of a character without code.
constexpr int32_t LongestCwCharacterSamples() {
  int32_t longest = std::max(kCwBlankSamples, kCwCharacterGapSamples);
  for (std::size_t i = 0; i < kMorseEntryCount; ++i) {
    longest = std::max(longest, CwCharacterSamples(MorseTable.counts[i], MorseTable.patterns[i]));
  }
  return longest;
}

// Blocks a click appends: always one more than the whole blocks written, so
// the identification ends with silence.
constexpr int32_t CwIdBlocksFor(std::size_t samplesWritten) {
  return static_cast<int32_t>(samplesWritten / kCwIdBlockSamples) + 1;
}

// Room for the longest identification ("DE " and twelve of the longest
// characters) up to the end of its last appended block.
inline constexpr std::size_t kCwIdLongestSamples =
    static_cast<std::size_t>(
        CwCharacterSamples(MorseTable.counts['D' - kMorseFirstCode], MorseTable.patterns['D' - kMorseFirstCode]) +
        CwCharacterSamples(MorseTable.counts['E' - kMorseFirstCode], MorseTable.patterns['E' - kMorseFirstCode]) +
        kCwBlankSamples) +
    kCwIdMaxCallsignChars * static_cast<std::size_t>(LongestCwCharacterSamples());
inline constexpr std::size_t kCwIdBufferSamples =
    static_cast<std::size_t>(CwIdBlocksFor(kCwIdLongestSamples)) * kCwIdBlockSamples;

// The station identification in Morse, built ahead of time so that "CW I/D"
// is a plain copy of whole blocks into the transmit ring.
class CwId {
 public:
  CwId();

  // Rebuilds the identification "DE <callsign>" at the given tone frequency.
  // Lower-case letters are sent as capitals; a character without Morse code
  // adds only the character gap.
  void BuildCwId(std::string_view callsign, float frequency, const RampTableType& ramp);

  int32_t CwIdBlocks() const { return blocks_; }
  // What a click appends: the identification and silence to the end of its
  // last block (CwIdBlocks() x 4096 samples).
  std::span<const int16_t> BlockSamples() const;
  // How long "CW I/D" stays disabled after a click.
  uint32_t LockoutMs() const { return static_cast<uint32_t>(blocks_ + 2) * 500u; }
  std::size_t SamplesWritten() const { return written_; }

 private:
  void WriteTone(float duration, float frequency, const RampTableType& ramp);
  void WriteSilence(int32_t samples);

  std::vector<int16_t> buffer_;
  std::size_t written_ = 0;
  int32_t blocks_ = 1;
};

}  // namespace qvr
