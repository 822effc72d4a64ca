// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "rx/glyph_scores.h"
#include "rx/read_text.h"

namespace qvr {

// A receiver as the readability bench runs it: the recording in, the plot's
// grey level per analysis frame out, at the operator's default settings
// (sensitivity 20, threshold 0) tuned to `tune` Hz; the tracking receiver
// looks for the signal within +-captureHz of it.
struct ReadabilityReceiver {
  const char* name;
  std::function<std::vector<int>(std::span<const int16_t> samples, int speedMode, float tune, float captureHz)> decode;
};

std::vector<ReadabilityReceiver> ReadabilityReceivers();

// The text reader on the tracking receiver, as the tool runs it: the
// recording in, every character read out (the receiver finished at the end).
std::vector<ReadCharacter> ReadText(std::span<const int16_t> samples, int speedMode, float tune, float captureHz);

// The same reading with every glyph score kept, as the tool keeps them for
// stacking repeats (decode --text --stack): the characters read plainly and
// the stretches of scores, all of timeline 0.
struct TextAndScores {
  std::vector<ReadCharacter> read;
  std::vector<GlyphScores> scores;
};
TextAndScores ReadTextKeepingScores(std::span<const int16_t> samples, int speedMode, float tune, float captureHz);

// How many of the text's characters (spaces not counted) were read exactly
// where they were sent: a read character counts when it is the sent one (a
// lower-case letter as its capital) and began within half a column of where
// the encoder started it. `firstSample` is where the text starts in the
// recording. Each read character counts once. `counted` holds, for each
// character of the text but the spaces, whether it counts (on a reflection,
// those sent within it).
int CharactersReadCorrectly(std::span<const ReadCharacter> read, std::string_view text, int speedMode,
                            uint64_t firstSample, const std::vector<bool>& counted);

}  // namespace qvr
