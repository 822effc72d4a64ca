// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/spectrum_analyser.h"

#include <cmath>
#include <cstring>

#include "common/constants.h"
#include "rx/fft.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QVR_ANALYSER_X86 1
#endif

namespace qvr {
namespace {

using Int4 = int32_t __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));
using Double4 = double __attribute__((vector_size(32)));

#define QVR_INLINE [[gnu::always_inline]] inline

// The window's samples weighted into the transform's real parts (each
// sample times its weight in double, stored as float), imaginary parts +0,
// four samples at a time with the same steps as one at a time; n is a
// multiple of four. Returns whether any sample is beyond the overload level.
QVR_INLINE bool WeighWindow(const int32_t* window, const float* weights, float* data, uint32_t n) {
  Int4 beyond = {0, 0, 0, 0};
  const Int4 level = {kOverloadLevel, kOverloadLevel, kOverloadLevel, kOverloadLevel};
  const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  for (uint32_t k = 0; k < n; k += 4) {
    Int4 v;
    Float4 w;
    std::memcpy(&v, window + k, sizeof v);
    std::memcpy(&w, weights + k, sizeof w);
    beyond |= (v > level) | (v < -level);
    const Double4 product = __builtin_convertvector(v, Double4) * __builtin_convertvector(w, Double4);
    const Float4 re = __builtin_convertvector(product, Float4);
    const Float8 points = __builtin_shufflevector(re, zero, 0, 4, 1, 5, 2, 6, 3, 7);
    std::memcpy(data + 2 * k, &points, sizeof points);
  }
  return (beyond[0] | beyond[1] | beyond[2] | beyond[3]) != 0;
}

// magnitude[i] = |point first + i| for count points: the square root in
// double of re^2 + im^2, stored as float. The square root is correctly
// rounded one lane as in four.
QVR_INLINE void Magnitudes(const float* data, size_t first, size_t count, float* magnitude) {
  size_t i = 0;
#ifdef QVR_ANALYSER_X86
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

  std::memmove(window_.data(), window_.data() + step, (n - step) * sizeof(int32_t));
  for (uint32_t k = 0; k < step; ++k) {
    // A short slot (never in operation) is read as silence rather than past its end.
    const int16_t a = 2 * k < raw.size() ? raw[2 * k] : int16_t{0};
    const int16_t b = 2 * k + 1 < raw.size() ? raw[2 * k + 1] : int16_t{0};
    window_[n - step + k] = DecimatePair(a, b);
  }
}

FrameOutcome SpectrumAnalyser::AnalyseFrame(Speed speed, std::span<const int16_t> raw) {
  const SpeedTraits& traits = TraitsOf(speed);
  const uint32_t n = traits.fftSize;
  SlideWindow(speed, raw);

  // The whole window is tested: an overloaded sample spoils every frame it is in.
  const bool overloaded = WeighWindow(window_.data(), windowTable_.data(), fftData_.data(), n);

  FftInPlace(fftData_.data(), n);
  if (overloaded) return FrameOutcome::Overload;

  const auto first = static_cast<size_t>(traits.firstColumn);
  Magnitudes(fftData_.data(), first + static_cast<size_t>(traits.binOffset),
             static_cast<size_t>(traits.lastColumn - traits.firstColumn + 1), binMagnitude_.data() + first);
  return FrameOutcome::Spectrum;
}

}  // namespace qvr
