// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/read_text_format.h"

#include <chrono>

#include "common/constants.h"

namespace qvr {

// Turns read characters and sample positions into text and UTC times for reports and the day log.
// AppendUtf8 picks one to four bytes by the code point's size, so U+00E9 becomes C3 A9; Utf8Text
// and, through it, ArchiveTextRow build on it.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8Text(std::span<const ReadCharacter> characters) {
  std::string text;
  // A lower bound: characters beyond ASCII take more bytes and may grow the string.
  text.reserve(characters.size());
  for (const ReadCharacter& c : characters) AppendUtf8(text, c.character);
  return text;
}

double SecondsAt(uint64_t sample) { return static_cast<double>(sample) / kSampleRate; }

UtcTime TimeOfSample(UtcTime now, uint64_t received, uint64_t sample) {
  // The comparison keeps the unsigned difference from wrapping; a sample not yet received is timed
  // at now.
  const double ago = received > sample ? SecondsAt(received - sample) : 0.0;
  return now - std::chrono::duration_cast<UtcTime::duration>(std::chrono::duration<double>(ago));
}

std::string ArchiveTextRow(UtcTime lineStart, const TextLine& line) {
  return FormatUtcStatus(lineStart) + "\ttext\t" + Utf8Text(line.characters);
}

}  // namespace qvr
