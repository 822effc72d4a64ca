// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/constants.h"
#include "common/speed.h"

namespace qvr {

struct EncodeSettings {
  Speed speed = Speed::Cpm12;
  float frequency = kDefaultTuneFrequency;  // tone, Hz
  std::optional<std::string> callsign;      // adds "DE <callsign>" in Morse when set; 8-bit codes (CallsignCodes)
};

// Code points of UTF-8 text; a malformed sequence becomes U+FFFD (which has
// no glyph, so it is sent as nothing, like any other unknown character).
std::u32string DecodeUtf8(std::string_view text);

// A callsign given as UTF-8 as the window stores it: one 8-bit code per
// character, by the same mapping as the text (CodeForCharacter). nullopt
// when a character has no code: beyond U+00FF, or a malformed sequence.
std::optional<std::string> CallsignCodes(std::string_view utf8);

// Receives the samples in the order they are sent, in pieces.
using SampleSink = std::function<void(std::span<const int16_t>)>;

// The transmitter's signal for `text`, exactly as the window sends it: every
// character through the Hell modulator into a transmit ring, which is drained
// into `sink` as it fills; then, with a callsign, the whole blocks of the
// Morse identification that "CW I/D" appends.
void EncodeText(std::u32string_view text, const EncodeSettings& settings, const SampleSink& sink);

// The same, collected.
std::vector<int16_t> EncodeTextToSamples(std::u32string_view text, const EncodeSettings& settings);

}  // namespace qvr
