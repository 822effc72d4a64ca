// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/hell_encoder.h"

#include <array>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "tool/tool_error.h"
#include "tx/cw_id.h"
#include "tx/hell_modulator.h"
#include "tx/tx_ring.h"

namespace qvr {
namespace {

// Turns text into the transmitter's samples: UTF-8 bytes become code points, code points become
// 8-bit codes, and each code is modulated into a transmit ring that is emptied into the caller's
// sink before the next character goes in. A callsign, when set, follows the text as a Morse
// identification through the same ring and sink. A character without a code is skipped in the
// text, but makes a callsign unusable as a whole.
constexpr char32_t kReplacement = 0xFFFD;

void Drain(TxRing& ring, std::span<int16_t> buffer, const SampleSink& sink) {
  while (!ring.Empty()) {
    const size_t n = ring.Take(buffer);
    sink(buffer.first(n));
  }
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    // The smallest code point that needs a sequence of this length. C0 AF decodes to 0x2F, which
    // is below 0x80 and so an overlong form of '/', and comes out as U+FFFD.
    char32_t least = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra); ++j) {
      if (i + j >= text.size()) break;
      const auto next = static_cast<unsigned char>(text[i + j]);
      if ((next & 0xC0) != 0x80) break;
      c = (c << 6) | (next & 0x3F);
    }
    // j is the number of bytes accepted, the lead included. E2 82 41 stops with j = 2, giving one
    // U+FFFD, and the 'A' is then decoded on its own.
    if (j <= static_cast<size_t>(extra)) {
      // Broken sequence: replace the part read and go on at the next byte.
      out.push_back(kReplacement);
      i += j;
      continue;
    }
    const bool overlong = c < least;
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    out.push_back(overlong || surrogate || c > 0x10FFFF ? kReplacement : c);
    i += j;
  }
  return out;
}

std::optional<std::string> CallsignCodes(std::string_view utf8) {
  std::string codes;
  for (const char32_t c : DecodeUtf8(utf8)) {
    const std::optional<uint8_t> code = CodeForCharacter(c);
    if (!code) return std::nullopt;
    codes.push_back(static_cast<char>(*code));
  }
  return codes;
}

void EncodeText(std::u32string_view text, const EncodeSettings& settings, const SampleSink& sink) {
  const RampTableType ramp = BuildRampTable();
  const Tuning tuning = Tuning::For(settings.speed, settings.frequency);
  const ModulatorSettings modulation{settings.speed, tuning, &ramp};
  TxRing ring;
  std::array<int16_t, 16384> buffer{};

  for (const char32_t c : text) {
    const std::optional<uint8_t> code = CodeForCharacter(c);
    if (!code) continue;
    // The ring is empty here, and any one character fits an empty ring.
    if (!ModulateChar(*code, modulation, ring)) throw ToolError("transmit ring refused a character");
    Drain(ring, buffer, sink);
  }

  // The text loop leaves the ring drained, so the identification has the whole ring to itself. It
  // uses the tuning and ramp of the text.
  if (settings.callsign) {
    CwId id;
    id.BuildCwId(*settings.callsign, tuning.frequency, ramp);
    if (!ring.Append(id.BlockSamples())) throw ToolError("transmit ring refused the identification");
    Drain(ring, buffer, sink);
  }
}

std::vector<int16_t> EncodeTextToSamples(std::u32string_view text, const EncodeSettings& settings) {
  std::vector<int16_t> samples;
  EncodeText(text, settings,
             [&samples](std::span<const int16_t> piece) { samples.insert(samples.end(), piece.begin(), piece.end()); });
  return samples;
}

}  // namespace qvr
