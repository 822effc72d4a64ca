// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/pixel_spectrum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "rx/fft.h"

namespace qvr {
namespace {

// The energies as the plain way gives them: the newest pixel of samples,
// zero-padded to twice its length, through the whole reference transform.
std::vector<float> PlainEnergies(const std::deque<float>& pixel, int firstBin, size_t bins) {
  const size_t n = 2 * pixel.size();
  std::vector<float> data(2 * n, 0.0f);
  for (size_t k = 0; k < pixel.size(); ++k) data[2 * k] = pixel[k];
  FftInPlaceReference(data.data(), static_cast<uint32_t>(n));
  std::vector<float> energy(bins);
  for (size_t i = 0; i < bins; ++i) {
    const double re = data[2 * (static_cast<size_t>(firstBin) + i)];
    const double im = data[2 * (static_cast<size_t>(firstBin) + i) + 1];
    energy[i] = static_cast<float>(re * re + im * im);
  }
  return energy;
}

TEST(PixelSpectrumTest, EnergiesHaveThePlainTransformsBits) {
  // Every pixel length, a narrow and a wide range and one reaching the top
  // bin; random 16-bit samples with stretches of silence and full scale.
  struct Case {
    uint32_t pixel;
    float centreHz;
    float spanHz;
  };
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (const Case c : {Case{2048, 1000.0f, 300.0f}, Case{1024, 1000.0f, 1000.0f}, Case{512, 1000.0f, 300.0f},
                       Case{512, 5400.0f, 300.0f}, Case{2048, 30.0f, 1000.0f}}) {
    SCOPED_TRACE(std::to_string(c.pixel) + " samples, " + std::to_string(c.centreHz) + " Hz");
    PixelSpectrum spectrum;
    spectrum.Reset(c.pixel, c.centreHz, c.spanHz);
    std::deque<float> pixel(c.pixel, 0.0f);
    for (int frame = 0; frame < 12; ++frame) {
      std::vector<int16_t> raw(c.pixel / 2);
      for (size_t k = 0; k < raw.size(); ++k) {
        raw[k] = frame % 5 == 2 ? int16_t{0} : frame % 5 == 4 ? int16_t{-32768} : static_cast<int16_t>(sample(rng));
        pixel.pop_front();
        pixel.push_back(static_cast<float>(raw[k]) / 32768.0f);
      }
      spectrum.AddFrame(raw);
      const std::vector<float> plain = PlainEnergies(pixel, spectrum.FirstBin(), spectrum.Energies().size());
      ASSERT_FALSE(plain.empty());
      ASSERT_EQ(std::memcmp(spectrum.Energies().data(), plain.data(), plain.size() * sizeof(float)), 0)
          << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace qvr
