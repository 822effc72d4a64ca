// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/read_text_output.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "station/read_text_format.h"

namespace qvr {
namespace {

// Formats what the receiver has read, as rows for a person or as JSON with one object to a row.
// Offsets, confidences and clock errors are formatted by snprintf, so the output stream's own
// precision settings do not change them. Text is quoted and escaped in one place, and the per-line
// and the stacked JSON share the code that writes their characters, so both carry the same fields.
std::string Fixed(double value, const char* format) {
  std::array<char, 64> text{};
  const int n = std::snprintf(text.data(), text.size(), format, value);
  return std::string(text.data(), static_cast<size_t>(n));
}

// A JSON string: the glyphs are printable, but a quote or a backslash has
// one, and nothing else may break the row.
std::string JsonString(const std::string& utf8) {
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

// Each character's glyph, confidence and offset, comma-separated objects.
void PrintCharactersJson(std::ostream& out, std::span<const ReadCharacter> characters) {
  for (size_t i = 0; i < characters.size(); ++i) {
    const ReadCharacter& c = characters[i];
    std::string character;
    AppendUtf8(character, c.character);
    // The comma goes before each object but the first, so an empty list leaves a valid "[]".
    out << (i > 0 ? "," : "") << "{\"character\":" << JsonString(character)
        << ",\"confidence\":" << Fixed(static_cast<double>(c.confidence), "%.3f")
        << ",\"offset\":" << Fixed(SecondsAt(c.startSample), "%.3f") << '}';
  }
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
    PrintCharactersJson(out, line.characters);
    out << "]}\n";
  }
}

void PrintStackedText(std::ostream& out, const StackedText& stacked, const std::vector<std::string>& files, bool json) {
  const std::string text = Utf8Text(stacked.characters);
  // NaN stands for a clock error that is not known. The plain form then leaves that part out, and
  // the JSON form writes null, as JSON has no NaN.
  const bool clock = !std::isnan(stacked.clockPpm);
  if (!json) {
    out << "stacked " << stacked.added << " of " << stacked.repeats.size() << " repeats ("
        << Fixed(SecondsAt(stacked.periodSamples), "%.1f") << " s each)";
    if (clock) {
      out << ", clock error " << Fixed(stacked.clockPpm, "%+.0f") << " ppm"
          << (stacked.clockEstimated ? " (estimated)" : " (given)");
    }
    out << '\n' << text << '\n';
    return;
  }
  out << "{\"added\":" << stacked.added << ",\"period\":" << Fixed(SecondsAt(stacked.periodSamples), "%.3f")
      << ",\"clock_ppm\":" << (clock ? Fixed(stacked.clockPpm, "%.1f") : std::string("null"))
      << ",\"clock_estimated\":" << (stacked.clockEstimated ? "true" : "false") << ",\"repeats\":[";
  for (size_t i = 0; i < stacked.repeats.size(); ++i) {
    const StackedRepeat& r = stacked.repeats[i];
    // A timeline is an index into `files`; one past its end gives an empty name instead of a read
    // outside the vector.
    out << (i > 0 ? "," : "")
        << "{\"file\":" << JsonString(r.timeline < files.size() ? files[r.timeline] : std::string())
        << ",\"offset\":" << Fixed(SecondsAt(r.startSample), "%.3f") << ",\"weight\":" << Fixed(r.weight, "%.3f")
        << '}';
  }
  out << "],\"text\":" << JsonString(text) << ",\"characters\":[";
  PrintCharactersJson(out, stacked.characters);
  out << "]}\n";
}

}  // namespace qvr
