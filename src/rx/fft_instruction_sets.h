// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace qvr {

// The instruction sets FftInPlace can run its butterflies with. It takes the
// widest one the processor has; every one gives the same bits, since each
// lane does the same single- and double-precision steps. (AVX-512 was tried
// and ran no faster than AVX2.)
enum class FftInstructionSet { Portable, Avx2 };

// Those this processor can run, Portable first.
std::vector<FftInstructionSet> SupportedFftInstructionSets();

// FftInPlace on the given set, which must be supported.
void FftInPlaceWith(FftInstructionSet set, float* data, uint32_t n);

// FftStagesForBins on the given set, which must be supported.
void FftStagesForBinsWith(FftInstructionSet set, float* data, uint32_t n, uint32_t fromHalf, uint32_t first,
                          uint32_t count);

}  // namespace qvr
