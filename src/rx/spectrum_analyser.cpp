// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/spectrum_analyser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "common/constants.h"
#include "rx/fft.h"
#include "rx/vector_lanes.h"

#ifdef QVR_RX_X86
#include <immintrin.h>
#endif

namespace qvr {
namespace {

using lanes::Double4;
using lanes::Float4;
using lanes::Int4;

// The first stage's butterfly pairs the points j and j + n/2 of the window
// (j < n/2), which the bit-reversed reordering puts side by side at
// BitReversedPlace(j, n) and the point after it. Those places, for each
// analysis length.
const uint16_t* PairPlaces(uint32_t n) {
  struct Places {
    std::array<uint16_t, kMaxFftSize / 2> forLength[3];
    Places() {
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t length = kMaxFftSize >> i;
        for (uint32_t j = 0; j < length / 2; ++j) forLength[i][j] = static_cast<uint16_t>(BitReversedPlace(j, length));
      }
    }
  };
  static const Places places;
  return places.forLength[n == kMaxFftSize ? 0 : n == kMaxFftSize / 2 ? 1 : 2].data();
}

QVR_INLINE Float4 Weigh(const Int4& v, const float* weights) {
  Float4 w;
  std::memcpy(&w, weights, sizeof w);
  return __builtin_convertvector(__builtin_convertvector(v, Double4) * __builtin_convertvector(w, Double4), Float4);
}

// The window's samples weighed into the transform's real parts (each sample
// times its weight in double, stored as float; imaginary parts +0) and laid
// out as FftInPlace's reordering and first stage leave them: that stage's
// twiddle factor is exactly 1, so its butterfly gives a + b and a - b, and
// +0 for the imaginary parts. Four pairs at a time; n is 1024, 2048 or
// 4096. Returns whether any sample is beyond the overload level.
QVR_INLINE bool WeighIntoFirstStage(const int32_t* window, const float* weights, float* data, uint32_t n) {
  const uint32_t half = n / 2;
  const uint16_t* places = PairPlaces(n);
  Int4 beyond = {0, 0, 0, 0};
  const Int4 level = {kOverloadLevel, kOverloadLevel, kOverloadLevel, kOverloadLevel};
  for (uint32_t j = 0; j < half; j += 4) {
    Int4 low, high;
    std::memcpy(&low, window + j, sizeof low);
    std::memcpy(&high, window + half + j, sizeof high);
    beyond |= (low > level) | (low < -level) | (high > level) | (high < -level);
    const Float4 a = Weigh(low, weights + j);
    const Float4 b = Weigh(high, weights + half + j);
    const Float4 sum = a + b;
    const Float4 difference = a - b;
    for (uint32_t lane = 0; lane < 4; ++lane) {
      const Float4 points = {sum[lane], 0.0f, difference[lane], 0.0f};
      std::memcpy(data + 2 * static_cast<size_t>(places[j + lane]), &points, sizeof points);
    }
  }
  return (beyond[0] | beyond[1] | beyond[2] | beyond[3]) != 0;
}

// magnitude[i] = |point first + i| for count points: the square root in
// double of re^2 + im^2, stored as float. The square root is correctly
// rounded, two lanes at a time as one.
QVR_INLINE void Magnitudes(const float* data, size_t first, size_t count, float* magnitude) {
  size_t i = 0;
#ifdef QVR_RX_X86
  for (; i + 2 <= count; i += 2) {
    const float* p = data + 2 * (first + i);
    const __m128d re = _mm_set_pd(p[2], p[0]);
    const __m128d im = _mm_set_pd(p[3], p[1]);
    const __m128d root = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im)));
    const __m128 single = _mm_cvtpd_ps(root);
    _mm_storel_pi(reinterpret_cast<__m64*>(magnitude + i), single);
  }
#endif
  for (; i < count; ++i) {
    const double re = data[2 * (first + i)];
    const double im = data[2 * (first + i) + 1];
    magnitude[i] = static_cast<float>(std::sqrt(re * re + im * im));
  }
}

}  // namespace

// Turns raw samples into column magnitudes, each frame sharing seven eighths of its window with
// the one before. The history stays in window_ as integers and fftData_ is refilled every frame,
// so the in-place transform cannot disturb it. RebuildWindowTable must run for a speed before
// AnalyseFrame, as the weights start at zero and depend on the length.
SpectrumAnalyser::SpectrumAnalyser() = default;

void SpectrumAnalyser::RebuildWindowTable(Speed speed) {
  const uint32_t n = TraitsOf(speed).fftSize;
  for (uint32_t i = 0; i < n; ++i) {
    const double c = std::cos(i * kTwoPi / n);
    windowTable_[i] = static_cast<float>((1.0 - c) * 0.5 * (1.0 / 32768.0));
  }
}

void SpectrumAnalyser::SlideWindow(Speed speed, std::span<const int16_t> raw) {
  const uint32_t n = TraitsOf(speed).fftSize;
  const uint32_t step = n / 8;

  // The ranges overlap, hence memmove: at 4096, 3584 samples move down by 512.
  std::memmove(window_.data(), window_.data() + step, (n - step) * sizeof(int32_t));
  for (uint32_t k = 0; k < step; ++k) {
    // A short slot (never in operation) is read as silence rather than past its end.
    const int16_t a = 2 * k < raw.size() ? raw[2 * k] : int16_t{0};
    const int16_t b = 2 * k + 1 < raw.size() ? raw[2 * k + 1] : int16_t{0};
    window_[n - step + k] = DecimatePair(a, b);
  }
}

void SpectrumAnalyser::FindOverloads(Speed speed, std::span<const int16_t> raw, std::span<bool> overloaded) const {
  const uint32_t n = TraitsOf(speed).fftSize;
  const uint32_t step = n / 8;
  const auto beyond = [](int32_t v) { return v > kOverloadLevel || v < -kOverloadLevel; };
  // Counted along the window's samples now followed by the frames' decimated
  // ones: frame f's window holds entries (f + 1) step .. (f + 1) step + n - 1.
  int64_t newestBeyond = -1;
  for (uint32_t k = 0; k < n; ++k) {
    if (beyond(window_[k])) newestBeyond = k;
  }
  for (size_t f = 0; f < overloaded.size(); ++f) {
    const size_t start = std::min(raw.size(), f * 2 * step);
    const std::span<const int16_t> frame = raw.subspan(start, std::min<size_t>(2 * step, raw.size() - start));
    for (uint32_t k = 0; k < step; ++k) {
      const int16_t a = 2 * k < frame.size() ? frame[2 * k] : int16_t{0};
      const int16_t b = 2 * k + 1 < frame.size() ? frame[2 * k + 1] : int16_t{0};
      if (beyond(DecimatePair(a, b))) newestBeyond = static_cast<int64_t>(n + f * step + k);
    }
    overloaded[f] = newestBeyond >= static_cast<int64_t>((f + 1) * step);
  }
}

FrameOutcome SpectrumAnalyser::AnalyseFrame(Speed speed, std::span<const int16_t> raw) {
  const SpeedTraits& traits = TraitsOf(speed);
  const uint32_t n = traits.fftSize;
  SlideWindow(speed, raw);

  // The whole window is tested: an overloaded sample spoils every frame it is in.
  if (WeighIntoFirstStage(window_.data(), windowTable_.data(), fftData_.data(), n)) return FrameOutcome::Overload;

  // The columns' bins: only what they need of the later stages is done.
  const auto first = static_cast<size_t>(traits.firstColumn);
  const auto columns = static_cast<uint32_t>(traits.lastColumn - traits.firstColumn + 1);
  FftStagesForBins(fftData_.data(), n, 2, static_cast<uint32_t>(traits.firstColumn + traits.binOffset), columns);
  Magnitudes(fftData_.data(), first + static_cast<size_t>(traits.binOffset), columns, binMagnitude_.data() + first);
  return FrameOutcome::Spectrum;
}

}  // namespace qvr
