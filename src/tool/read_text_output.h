// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <span>

#include "rx/read_text.h"

namespace qvr {

// `decode --text`: a row per plot line, the offset of the line's start in
// the recording and its text: "  123.4s  CQ DE PA3XYZ".
void PrintReadText(std::ostream& out, std::span<const TextLine> lines);

// `decode --text --json`: a JSON object per plot line, one a row:
//   {"line":0,"offset":1.234,"text":"CQ","characters":[
//     {"character":"C","confidence":0.912,"offset":1.234},...]}
// Offsets in seconds from the start of the recording.
void PrintReadTextJson(std::ostream& out, std::span<const TextLine> lines);

}  // namespace qvr
