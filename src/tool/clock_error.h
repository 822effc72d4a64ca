// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qvr {

// The sender's sound-card clock error: a card that runs ppm parts per
// million fast (positive) plays the recording at (1 + ppm x 1e-6) times the
// nominal rate, so the receiving card, at the nominal rate, hears every tone
// that much higher and every pixel that much shorter; a slow card (negative)
// the other way round. At most kMaxSenderClockPpm (rx/text_stacker.h).

// The recording as the receiving card takes it from a sender whose card runs
// ppm fast: output sample m is the input read at position m x (1 + ppm x 1e-6),
// between its samples by a band-limited interpolation (a Kaiser-windowed
// sinc, 128 taps), silent beyond its ends. ceil(n / (1 + ppm x 1e-6))
// samples. Flat to within 0.001 dB up to 4.9 kHz; above that, where a fast
// card would carry a tone past half the rate, the filter cuts it instead of
// folding it back.
std::vector<double> ResampleForClockError(std::span<const int16_t> samples, double ppm);

// The length of that output.
size_t ClockErrorLength(size_t inputLength, double ppm);

}  // namespace qvr
