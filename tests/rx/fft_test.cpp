// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rx/fft.h"
#include "rx/fft_instruction_sets.h"
#include "rx/fft_steps.h"

namespace qvr {
namespace {

// Checks the optimised FFT routes against the plain reference by comparing raw bytes, so even a
// zero of the wrong sign counts as a difference. Data is interleaved, real part then imaginary
// part, so n points take 2n floats. The two length tests fill such a buffer and hand it to
// ExpectSameBits, which transforms a fresh copy per route. The thread test and the bin-range test
// call the transform or its stages directly and compare there. Random data comes from fixed seeds,
// so a failure repeats as long as the order of the draws is kept.
const char* Name(FftInstructionSet set) {
  switch (set) {
    case FftInstructionSet::Avx2: return "AVX2";
    default: return "portable";
  }
}

// Runs the plain transform and the optimised one, as the program calls it
// and on every instruction set this processor has, each on a copy of
// `input`, and compares every byte.
void ExpectSameBits(const std::vector<float>& input, uint32_t n) {
  std::vector<float> plain = input;
  FftInPlaceReference(plain.data(), n);
  // The empty entry stands for FftInPlace, which takes no instruction set; the others name the set
  // to force.
  std::vector<std::optional<FftInstructionSet>> paths = {std::nullopt};
  for (const FftInstructionSet set : SupportedFftInstructionSets()) paths.push_back(set);
  for (const auto& path : paths) {
    SCOPED_TRACE(path ? Name(*path) : "as called");
    std::vector<float> fast = input;
    if (path) {
      FftInPlaceWith(*path, fast.data(), n);
    } else {
      FftInPlace(fast.data(), n);
    }
    // Compares the whole buffer at once; the loop below runs only on a mismatch, to find the first
    // point that differs. ASSERT_EQ then leaves this function, so later paths go untried for that
    // input, but the calling test goes on to its next one.
    if (std::memcmp(fast.data(), plain.data(), plain.size() * sizeof(float)) == 0) continue;
    for (uint32_t k = 0; k < n; ++k) {
      ASSERT_EQ(std::memcmp(&fast[2 * k], &plain[2 * k], 2 * sizeof(float)), 0)
          << "first difference at point " << k << ": (" << fast[2 * k] << ", " << fast[2 * k + 1] << ") instead of ("
          << plain[2 * k] << ", " << plain[2 * k + 1] << ")";
    }
  }
}

struct Input {
  std::string name;
  // Fills the 2n floats of a transform of n points.
  std::function<void(std::vector<float>&, std::mt19937&)> fill;
};

std::vector<Input> Inputs() {
  // Makes a filler for one range. The bounds are captured by value because the filler outlives
  // this call.
  auto uniform = [](float low, float high) {
    return [low, high](std::vector<float>& d, std::mt19937& rng) {
      std::uniform_real_distribution<float> dist(low, high);
      for (float& v : d) v = dist(rng);
    };
  };
  return {
      {"random complex", uniform(-1.0f, 1.0f)},
      {"large random complex", uniform(-40000.0f, 40000.0f)},
      {"analysis frame: windowed 16-bit noise, imaginary +0",
       [](std::vector<float>& d, std::mt19937& rng) {
         std::uniform_int_distribution<int> sample(-32768, 32767);
         const size_t n = d.size() / 2;
         for (size_t k = 0; k < n; ++k) {
           // The window rises from 0 at k = 0 to 1/32768 at k = n/2, so it also scales the samples
           // to within ±1. It is rounded to float before the product is taken in double; a
           // different order of rounding could change the input's last bits.
           const double hann = (1.0 - std::cos(k * 6.2831852 / n)) * 0.5 * (1.0 / 32768.0);
           d[2 * k] = static_cast<float>(sample(rng) * static_cast<double>(static_cast<float>(hann)));
           d[2 * k + 1] = 0.0f;
         }
       }},
      {"impulses of both signs at random points",
       [](std::vector<float>& d, std::mt19937& rng) {
         std::fill(d.begin(), d.end(), 0.0f);
         std::uniform_int_distribution<size_t> at(0, d.size() - 1);
         // Draws a float, not a point, so an impulse may land in an imaginary part. The signs go
         // +1, -1, +1; equal draws overwrite each other, and the two fixed impulses below are set
         // last so that they stay.
         for (int i = 0; i < 3; ++i) d[at(rng)] = i % 2 ? -1.0f : 1.0f;
         d[0] = 1.0f;
         d[d.size() - 2] = -0.5f;  // the last point
       }},
      {"full scale: +1 everywhere", [](std::vector<float>& d, std::mt19937&) { std::fill(d.begin(), d.end(), 1.0f); }},
      {"full scale: alternating +1 and -1 real parts",
       [](std::vector<float>& d, std::mt19937&) {
         for (size_t k = 0; k < d.size() / 2; ++k) {
           d[2 * k] = k % 2 ? -1.0f : 1.0f;
           d[2 * k + 1] = 0.0f;
         }
       }},
      {"a tone exactly on a bin",
       [](std::vector<float>& d, std::mt19937&) {
         const size_t n = d.size() / 2;
         for (size_t k = 0; k < n; ++k) {
           // 37 whole cycles in n samples put the energy in bins 37 and n - 37, leaving little but
           // rounding error in the others.
           d[2 * k] = static_cast<float>(std::cos(2.0 * std::numbers::pi * 37.0 * k / n));
           d[2 * k + 1] = 0.0f;
         }
       }},
      {"zeros", [](std::vector<float>& d, std::mt19937&) { std::fill(d.begin(), d.end(), 0.0f); }},
      {"zeros of random sign",
       [](std::vector<float>& d, std::mt19937& rng) {
         // The two zeros are equal under ==, so only the byte comparison can tell whether a path
         // keeps their signs.
         for (float& v : d) v = rng() % 2 ? -0.0f : 0.0f;
       }},
      {"subnormals",
       [](std::vector<float>& d, std::mt19937& rng) {
         const float tiny = std::numeric_limits<float>::denorm_min();
         std::uniform_int_distribution<int> steps(-1000, 1000);
         // Whole multiples of the smallest float, at most 1000 steps from zero, are exact and far
         // below the normal range. Arithmetic that flushes subnormals to zero would give other
         // bits than arithmetic that keeps them.
         for (float& v : d) v = tiny * static_cast<float>(steps(rng));
       }},
      {"subnormals mixed with normal values",
       [](std::vector<float>& d, std::mt19937& rng) {
         std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
         for (size_t i = 0; i < d.size(); ++i) {
           // A step of three over pairs alternates between the parts: floats 0, 3 and 6 are point
           // 0's real, point 1's imaginary and point 3's real part.
           d[i] = dist(rng) * (i % 3 == 0 ? 1e-39f : 1.0f);
         }
       }},
  };
}

TEST(FftInPlaceTest, SameBitsAsTheReferenceAtEveryAnalysisLength) {
  std::mt19937 rng(2024);
  for (uint32_t n : {1024u, 2048u, 4096u}) {
    for (const Input& input : Inputs()) {
      SCOPED_TRACE(std::to_string(n) + " points, " + input.name);
      std::vector<float> data(2 * static_cast<size_t>(n));
      input.fill(data, rng);
      ExpectSameBits(data, n);
    }
  }
}

TEST(FftInPlaceTest, SameBitsAsTheReferenceAtOtherLengths) {
  // The short lengths have only the first stages; past the tables the plain
  // path takes over.
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  // Starts at a single point, two floats, and doubles up to 8192.
  for (uint32_t n = 1; n <= 8192; n *= 2) {
    SCOPED_TRACE(n);
    std::vector<float> data(2 * static_cast<size_t>(n));
    for (float& v : data) v = dist(rng);
    ExpectSameBits(data, n);
  }
}

TEST(FftInPlaceTest, RepeatedAndConcurrentTransformsAgree) {
  // The tables are built on first use; threads racing for them must all see
  // them whole, and a second transform must not find them changed.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> input(2 * 4096);
  for (float& v : input) v = dist(rng);
  std::vector<float> expected = input;
  FftInPlaceReference(expected.data(), 4096);

  std::vector<std::vector<float>> results(4, input);
  std::vector<std::thread> threads;
  // Each thread works on its own vector; results is not resized while they run, so the references
  // stay valid.
  for (auto& r : results) threads.emplace_back([&r] { FftInPlace(r.data(), 4096); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(std::memcmp(r.data(), expected.data(), r.size() * sizeof(float)), 0);
}

TEST(FftInPlaceTest, StagesForBinsGiveTheReferencesBitsInTheirRange) {
  // Ranges narrower than the late stages (with and without wrapping round a
  // stage's half, starting on and off a multiple of four), as wide as them,
  // at the ends, and the whole length.
  struct Range {
    uint32_t first;
    uint32_t count;
  };
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (const uint32_t n : {8u, 64u, 1024u, 4096u}) {
    // With n at least 8, the subtractions cannot drop below zero. For n = 64, {n / 2 - 3, 9}
    // covers bins 29 to 37, across the middle at 32, and {n / 16 + 3, 57} covers 7 to 63, ending
    // at the last bin.
    for (const Range range :
         {Range{0, 1}, Range{1, 3}, Range{5, 2}, Range{6, 7}, Range{n / 2 - 3, 9}, Range{n / 4 - 1, n / 4},
          Range{n / 8 + 1, n / 2 - 1}, Range{n - 4, 4}, Range{0, n}, Range{n / 16 + 3, 57}}) {
      // Short lengths drop the ranges that do not fit: for n = 8, {6, 7} would end at 13.
      if (range.first + range.count > n) continue;
      SCOPED_TRACE(std::to_string(n) + " points, bins " + std::to_string(range.first) + " + " +
                   std::to_string(range.count));
      std::vector<float> input(2 * static_cast<size_t>(n));
      for (float& v : input) v = dist(rng);
      std::vector<float> plain = input;
      FftInPlaceReference(plain.data(), n);
      std::vector<float> reordered = input;
      // The stages are called without the reordering step, so it is done here. Both floats of a
      // point move together, and a pair must come only once, as a second swap would undo the
      // first. For n = 8 the pairs are 1 with 4 and 3 with 6.
      WalkBitReversal(n, [&reordered](uint32_t i, uint32_t j) {
        std::swap(reordered[2 * i], reordered[2 * j]);
        std::swap(reordered[2 * i + 1], reordered[2 * j + 1]);
      });
      for (const FftInstructionSet set : SupportedFftInstructionSets()) {
        SCOPED_TRACE(Name(set));
        // The stages work in place, so each set needs its own copy of the reordered input.
        std::vector<float> fast = reordered;
        FftStagesForBinsWith(set, fast.data(), n, 1, range.first, range.count);
        // Only the requested bins are compared; nothing is expected of the points outside the
        // range.
        for (uint32_t k = range.first; k < range.first + range.count; ++k) {
          ASSERT_EQ(std::memcmp(&fast[2 * k], &plain[2 * k], 2 * sizeof(float)), 0) << "point " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qvr
