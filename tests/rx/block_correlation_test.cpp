// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/block_correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace qvr {
namespace {

// The lanes must give the plain loop's bits for any number of blocks (full
// and partly filled vectors), any length (with and without a tail of fewer
// than four samples) and blocks that overlap or lie apart.
TEST(BlockCorrelationTest, GivesThePlainLoopsBits) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
  std::vector<float> samples(8192);
  for (float& x : samples) x = static_cast<float>(sample(rng)) / 32768.0f;
  struct Case {
    size_t blocks;
    uint32_t length;
    size_t spacing;
  };
  for (const Case c : {Case{1, 128, 128}, Case{3, 128, 128}, Case{4, 512, 512}, Case{8, 128, 128}, Case{10, 256, 256},
                       Case{10, 130, 64}, Case{5, 7, 3}, Case{16, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.blocks << " blocks of " << c.length);
    std::vector<ToneBlock> blocks;
    for (size_t i = 0; i < c.blocks; ++i) {
      const double phase = angle(rng);
      const double step = angle(rng) / 8.0;
      blocks.push_back(
          {samples.data() + i * c.spacing, {std::cos(phase), std::sin(phase)}, {std::cos(step), -std::sin(step)}});
    }
    std::vector<std::complex<double>> plain(c.blocks), fast(c.blocks, {7.0, 7.0});
    CorrelateBlocksReference(blocks, c.length, plain);
    CorrelateBlocks(blocks, c.length, fast);
    for (size_t i = 0; i < c.blocks; ++i) {
      EXPECT_EQ(std::memcmp(&plain[i], &fast[i], sizeof plain[i]), 0)
          << "block " << i << ": " << fast[i] << " instead of " << plain[i];
    }
  }
}

}  // namespace
}  // namespace qvr
