// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rx/text_stacker.h"
#include "tool/hell_decoder.h"

namespace qvr {

// The stacked repeats as a picture: for every dot of a repeat's length, the
// levels of the dots heard there in each repeat of the stack, averaged with
// the repeats' weights, drawn as the plot draws its strip (columns of
// kPlotDotsPerColumn dots two pixels wide, first dot at the bottom; the
// upper copy and, a column later, the lower one). `dots` by timeline, in
// the order heard, one every `dotSamples`. Empty when no repeat carried
// weight.
Picture StackedStrip(std::span<const std::vector<HeardDot>> dots, const StackedText& stacked, uint64_t dotSamples);

}  // namespace qvr
