// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <span>

#include <string>
#include <vector>

#include "rx/read_text.h"
#include "rx/text_stacker.h"

namespace qvr {

// `decode --text`: a row per plot line, the offset of the line's start in
// the recording and its text: "  123.4s  CQ DE PA3XYZ".
void PrintReadText(std::ostream& out, std::span<const TextLine> lines);

// `decode --text --json`: a JSON object per plot line, one a row:
//   {"line":0,"offset":1.234,"text":"CQ","characters":[
//     {"character":"C","confidence":0.912,"offset":1.234},...]}
// Offsets in seconds from the start of the recording.
void PrintReadTextJson(std::ostream& out, std::span<const TextLine> lines);

// `decode --text --stack`: a line on the repeats stacked, then the text:
//   "stacked 4 of 5 repeats (120.0 s each), clock error +498 ppm (estimated)"
//   "CQ DE PA3XYZ"
// With json, one JSON object with each repeat (its file and offset in
// seconds, its weight) and each character (its offset from a repeat's
// start). `files` names the timelines.
void PrintStackedText(std::ostream& out, const StackedText& stacked, const std::vector<std::string>& files, bool json);

}  // namespace qvr
