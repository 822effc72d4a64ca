// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/read_text_output.h"

#include <array>
#include <cstdio>
#include <ostream>
#include <string>

#include "station/read_text_format.h"

namespace qvr {
namespace {

// Formats the lines of read text as plain rows or as one JSON object per row, turning sample
// positions into seconds on the way. Numbers are printed through a small buffer with a printf
// format; JSON strings are quoted and escaped byte by byte. Both printers write straight to the
// stream and leave it to the caller to check its state.
std::string Fixed(double value, const char* format) {
  std::array<char, 64> text{};
  const int n = std::snprintf(text.data(), text.size(), format, value);
  return std::string(text.data(), static_cast<size_t>(n));
}

// A JSON string: the glyphs are printable, but a quote or a backslash has
// one, and nothing else may break the row.
std::string JsonString(const std::string& utf8) {
  // Bytes of 0x80 and above belong to multi-byte characters and are copied as they are. Without
  // the cast to unsigned char they could be negative and pass for control characters.
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped.data();
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace

void PrintReadText(std::ostream& out, std::span<const TextLine> lines) {
  for (const TextLine& line : lines) {
    out << Fixed(SecondsAt(line.startSample), "%7.1fs") << "  " << Utf8Text(line.characters) << '\n';
  }
}

void PrintReadTextJson(std::ostream& out, std::span<const TextLine> lines) {
  for (const TextLine& line : lines) {
    out << "{\"line\":" << line.line << ",\"offset\":" << Fixed(SecondsAt(line.startSample), "%.3f")
        << ",\"text\":" << JsonString(Utf8Text(line.characters)) << ",\"characters\":[";
    for (size_t i = 0; i < line.characters.size(); ++i) {
      const ReadCharacter& c = line.characters[i];
      // Starts empty for each character because AppendUtf8 adds to the string it is given.
      std::string character;
      AppendUtf8(character, c.character);
      out << (i > 0 ? "," : "") << "{\"character\":" << JsonString(character)
          << ",\"confidence\":" << Fixed(static_cast<double>(c.confidence), "%.3f")
          << ",\"offset\":" << Fixed(SecondsAt(c.startSample), "%.3f") << '}';
    }
    out << "]}\n";
  }
}

}  // namespace qvr
