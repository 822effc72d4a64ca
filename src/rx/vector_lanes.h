// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The lane types and helpers of the receive chain's vector code (the FFT's
// butterflies, the analyser's window and magnitudes, the pixel detector's
// block correlations). Each lane takes the steps the plain code takes for
// one value, so the vector code gives the plain code's bits.

#if defined(__x86_64__) || defined(__i386__)
#define QVR_RX_X86 1
#endif

// Helpers that must vanish into their callers, so that the callers' target
// attributes (AVX2) apply to them.
#define QVR_INLINE [[gnu::always_inline]] inline

namespace qvr::lanes {

using Int4 = int32_t __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Float8 = float __attribute__((vector_size(32)));
using Double8 = double __attribute__((vector_size(64)));

}  // namespace qvr::lanes
