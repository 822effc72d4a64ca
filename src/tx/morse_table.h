// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qvr {

// Morse code of the characters 44 (",") to 90 ("Z"), entry = code - 44.
// Elements go out from bit count - 1 down to bit 0; a set bit is a dash.
// The hyphen and the at sign have no elements, and ":", ";", "<" and ">"
// carry this program's own codes rather than the international ones; on-air
// identifications already rely on them, so they stay.
inline constexpr int kMorseFirstCode = 44;
inline constexpr int kMorseLastCode = 90;
inline constexpr std::size_t kMorseEntryCount = kMorseLastCode - kMorseFirstCode + 1;

struct MorseTableType {
  std::array<int32_t, kMorseEntryCount> counts;
  std::array<uint8_t, kMorseEntryCount> patterns;
};

inline constexpr MorseTableType MorseTable = {
    {
        6, 0, 6, 5,                             // , - . /
        5, 5, 5, 5, 5, 5, 5, 5, 5, 5,           // 0..9
        6, 5, 6, 5, 6, 6, 0,                    // : ; < = > ? @
        2, 4, 4, 3, 1, 4, 3, 4, 2, 4, 3, 4, 2,  // A..M
        2, 3, 4, 4, 3, 3, 1, 3, 4, 3, 4, 4, 4,  // N..Z
    },
    {
        0x33, 0x00, 0x15, 0x12,                                                        // , - . /
        0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00, 0x10, 0x18, 0x1C, 0x1E,                    // 0..9
        0x05, 0x0A, 0x21, 0x11, 0x16, 0x0C, 0x00,                                      // : ; < = > ? @
        0x01, 0x08, 0x0A, 0x04, 0x00, 0x02, 0x06, 0x00, 0x00, 0x07, 0x05, 0x04, 0x03,  // A..M
        0x02, 0x07, 0x06, 0x0D, 0x02, 0x00, 0x01, 0x01, 0x01, 0x03, 0x09, 0x0B, 0x0C,  // N..Z
    },
};

}  // namespace qvr
