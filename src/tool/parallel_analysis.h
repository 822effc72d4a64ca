// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "common/constants.h"
#include "rx/receiver.h"

namespace qvr {

// Analysis threads for a decode unless told otherwise: one per processor
// the system reports, at most 8 (the painting, which stays on one thread,
// keeps more from helping).
unsigned DefaultAnalysisThreads();

inline constexpr size_t kSlotsPerBatch = 32;

// Analyses a recording slot by slot on `threads` worker threads while the
// calling thread paints. `readSlot` fills the next slot and returns false
// when there is none; `paintSlot` gets every slot with its spectra, in
// order, on the calling thread, exactly as one SlotAnalyser run over all the
// slots would give them.
//
// The slots go out in batches of `slotsPerBatch`. A batch's analyser starts
// fresh and is first given the seven frames before the batch, which is all
// that a frame's analysis depends on; what an overloaded frame inherits from
// earlier frames is left to the painting, which sees every frame in order.
// An exception from either callback stops the workers and is passed on.
// `frames` says which frames' magnitudes the painting reads.
void AnalyseInParallel(Speed speed, unsigned threads,
                       const std::function<bool(std::span<int16_t, kSlotSamples>)>& readSlot,
                       const std::function<void(std::span<const int16_t, kSlotSamples>, const SlotSpectra&)>& paintSlot,
                       size_t slotsPerBatch = kSlotsPerBatch, SpectraFrames frames = SpectraFrames::Every);

}  // namespace qvr
