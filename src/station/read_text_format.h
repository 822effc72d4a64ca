// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/utc_time.h"
#include "rx/read_text.h"

namespace qvr {

// Characters read with less confidence than this are shown as doubtful
// (grey in the window); the reader's own floor already turned the least
// certain ones into kNoMatchMark.
inline constexpr float kDoubtfulConfidence = 0.5f;

inline bool IsDoubtful(const ReadCharacter& c) {
  return c.character == kNoMatchMark || c.confidence < kDoubtfulConfidence;
}

// One code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// The characters' text as UTF-8, no-match marks as the mark itself.
std::string Utf8Text(std::span<const ReadCharacter> characters);

// Seconds from the start of a recording at the sound card's rate.
double SecondsAt(uint64_t sample);
// When sample `sample` was heard, given that the last sample received so far
// (`received` of them) was heard at `now`.
UtcTime TimeOfSample(UtcTime now, uint64_t received, uint64_t sample);

// A plot line's read text as the archive's day log records it:
// "2026-12-16 07:12:30 UTC\ttext\tCQ DE PA3XYZ", the time the line began.
// Tabs and line breaks are no glyphs, so the row stays one row.
std::string ArchiveTextRow(UtcTime lineStart, const TextLine& line);

}  // namespace qvr
