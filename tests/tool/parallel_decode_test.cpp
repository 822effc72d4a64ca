// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "rx/receiver.h"
#include "rx/waterfall_painter.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool/parallel_analysis.h"
#include "tool/tool_error.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

// Text at `mode` repeated to `slots` slots and a short last one, clipped in
// places: across the boundary of the first two default batches, and for
// longer than a whole batch, so that an overloaded stretch carries the last
// clean spectrum from one batch into later ones.
std::vector<int16_t> ClippedRecording(int mode, size_t slots) {
  const auto text = EncodeTextToSamples(U"CQ DE PA3XYZ", EncodeSettings{SpeedFromIndex(mode), 1000.0f, std::nullopt});
  std::vector<int16_t> samples;
  while (samples.size() < slots * kSlotSamples) samples.insert(samples.end(), text.begin(), text.end());
  // The loop ends at or past `slots` whole slots, so this either cuts the last text or adds up to
  // 1000 zeros; 1000 samples remain for the short slot.
  samples.resize(slots * kSlotSamples + 1000);
  // The end is held to the recording's size, so a stretch wholly past a short recording changes
  // nothing.
  auto clip = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < samples.size(); ++i) samples[i] = i % 2 ? 32767 : 32760;
  };
  clip(kSlotsPerBatch * kSlotSamples - 300, kSlotsPerBatch * kSlotSamples + 300);
  // Touches kSlotsPerBatch + 4 slots, from 123 samples into slot kSlotsPerBatch + 8 up to slot 2 *
  // kSlotsPerBatch + 12, so the third batch starts with 12 clipped slots.
  clip((kSlotsPerBatch + 8) * kSlotSamples + 123, (2 * kSlotsPerBatch + 12) * kSlotSamples);
  clip(samples.size() - 50, samples.size());
  return samples;
}

// A failed ASSERT returns from this helper only; the calling test goes on to its next thread
// count.
void ExpectSamePictures(const HellDecoder& a, const HellDecoder& b) {
  EXPECT_EQ(a.Slots(), b.Slots());
  EXPECT_EQ(a.PlotColumn(), b.PlotColumn());
  EXPECT_EQ(a.PlotRow(), b.PlotRow());
  // Held in locals because the loop below works through pointers to them.
  const Picture plotA = a.Plot();
  const Picture plotB = b.Plot();
  for (const auto& [x, y] : {std::pair{&a.Waterfall(), &b.Waterfall()}, std::pair{&plotA, &plotB}}) {
    ASSERT_EQ(x->width, y->width);
    ASSERT_EQ(x->height, y->height);
    // Reads as many pixels from y as x holds, so the sizes must have matched above. The index
    // gives the place: at width 600, pixel 1205 is row 2, column 5.
    const auto mismatch = std::mismatch(x->pixels.begin(), x->pixels.end(), y->pixels.begin());
    EXPECT_TRUE(mismatch.first == x->pixels.end())
        << "first different pixel at row " << (mismatch.first - x->pixels.begin()) / x->width << ", column "
        << (mismatch.first - x->pixels.begin()) % x->width;
  }
}

TEST(ParallelDecodeTest, ThreadedDecodeGivesTheSinglyThreadedPictures) {
  for (const auto& [mode, receiver] : {std::pair{0, ReceiverKind::PeakScan},
                                       {2, ReceiverKind::PeakScan},
                                       {0, ReceiverKind::Tracking},
                                       {2, ReceiverKind::Tracking}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode << (receiver == ReceiverKind::Tracking ? " tracking" : ""));
    // Made inside the loop so that it is removed after each pass: the folder's name comes from the
    // test's name, the same for all four cases.
    const auto dir = test::ScratchFolder();
    test::WriteWav(dir / "in.wav", ClippedRecording(mode, 2 * kSlotsPerBatch + 40));
    const ReceiveSettings settings{SpeedFromIndex(mode), Tuning::For(SpeedFromIndex(mode), 1000.0f), PlotGainFor(20),
                                   0.0f, receiver};

    HellDecoder single(settings);
    DecodeFile((dir / "in.wav").string(), single, {}, 1);
    // The recording does what it is meant to: both kinds of frame, and more
    // than two batches.
    ASSERT_GT(single.Slots(), 2 * kSlotsPerBatch);
    const auto& rows = single.Waterfall().pixels;
    // This counts pixels, so the bound is 36 full rows' worth of overload colour.
    ASSERT_GT(std::count(rows.begin(), rows.end(), kOverloadColour), 36 * single.Waterfall().width);

    for (unsigned threads : {2u, 3u}) {
      SCOPED_TRACE(threads);
      HellDecoder threaded(settings);
      DecodeFile((dir / "in.wav").string(), threaded, {}, threads);
      ExpectSamePictures(single, threaded);
    }
  }
}

// Every slot's spectra, bit for bit, against one analyser run over all
// slots; small batches put batch starts everywhere, and at 3 chars/min the
// seven frames before a batch reach back past the slot before it.
TEST(ParallelDecodeTest, EveryBatchSizeGivesTheSameSpectra) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const size_t slots = 11;
    std::vector<int16_t> samples = ClippedRecording(mode, slots);
    // Drops the 1000-sample tail, leaving 11 whole slots for `slot` to view.
    samples.resize(slots * kSlotSamples);
    // Overloaded frames in the third slot and at the start of the ninth.
    std::fill(samples.begin() + 2 * kSlotSamples + 500, samples.begin() + 2 * kSlotSamples + 600, int16_t{-32768});
    // Slot 8 opens a batch when batches hold 1 or 2 slots, and lies inside one at the larger
    // sizes.
    std::fill(samples.begin() + 8 * kSlotSamples, samples.begin() + 8 * kSlotSamples + 10, int16_t{32767});
    auto slot = [&](size_t i) {
      return std::span<const int16_t, kSlotSamples>(samples.data() + i * kSlotSamples, kSlotSamples);
    };

    // One analyser takes the slots in order, so each slot's first frames can use the samples
    // before it. That history is what the batches must reproduce.
    SlotAnalyser analyser(SpeedFromIndex(mode));
    std::vector<SlotSpectra> expected(slots);
    int overloaded = 0;
    for (size_t i = 0; i < slots; ++i) {
      analyser.Analyse(slot(i), expected[i]);
      // Only the first `frames` outcomes belong to the slot; the rest of the array is left out of
      // the count.
      overloaded += static_cast<int>(std::count(
          expected[i].outcomes.begin(), expected[i].outcomes.begin() + static_cast<std::ptrdiff_t>(expected[i].frames),
          FrameOutcome::Overload));
    }
    ASSERT_GE(overloaded, 16);

    // Eleven slots split as 5, 5 and 1 in batches of 5, and as 3, 3, 3 and 2 in batches of 3; a
    // batch of 32 is never filled.
    for (size_t batch : {1u, 2u, 3u, 5u, 32u}) {
      for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(::testing::Message() << "batches of " << batch << ", " << threads << " threads");
        // Each counter belongs to one callback and has no lock, so calls of the same callback must
        // not overlap.
        size_t read = 0;
        size_t painted = 0;
        AnalyseInParallel(
            SpeedFromIndex(mode), threads,
            [&](std::span<int16_t, kSlotSamples> out) {
              // Returning false without filling `out` ends the input.
              if (read == slots) return false;
              std::copy(slot(read).begin(), slot(read).end(), out.begin());
              ++read;
              return true;
            },
            [&](std::span<const int16_t, kSlotSamples> samples, const SlotSpectra& got) {
              // Keeps `expected[painted]` in range should too many slots arrive. A failure here
              // leaves the lambda, not the test.
              ASSERT_LT(painted, slots);
              // Comparing the samples shows that slots are painted in the order they were read.
              ASSERT_TRUE(std::equal(samples.begin(), samples.end(), slot(painted).begin()));
              // The count moves on here, so the messages below name the slot as painted - 1.
              const SlotSpectra& want = expected[painted++];
              ASSERT_EQ(got.frames, want.frames);
              for (size_t f = 0; f < want.frames; ++f) {
                ASSERT_EQ(got.outcomes[f], want.outcomes[f]) << "slot " << painted - 1 << " frame " << f;
                // Magnitudes are compared only where a spectrum was made; for an overloaded frame
                // the outcome alone has to agree.
                if (want.outcomes[f] == FrameOutcome::Spectrum) {
                  // Compares bytes, which is stricter than float equality: 0.0 and -0.0 would
                  // differ.
                  ASSERT_EQ(std::memcmp(got.magnitudes[f].data(), want.magnitudes[f].data(),
                                        sizeof(float) * kWaterfallColumns),
                            0)
                      << "slot " << painted - 1 << " frame " << f;
                }
              }
            },
            batch);
        // Catches slots lost at the end, which the checks inside the callback cannot see.
        EXPECT_EQ(painted, slots);
      }
    }
  }
}

TEST(ParallelDecodeTest, AFailureWhileReadingOrPaintingStopsTheThreadsAndIsPassedOn) {
  const auto dir = test::ScratchFolder();
  test::WriteWav(dir / "good.wav", ClippedRecording(2, 3 * kSlotsPerBatch));
  {
    // The header still promises every sample.
    std::ifstream in(dir / "good.wav", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // decode opens it.
    std::ofstream(dir / "cut.wav", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  HellDecoder cut(ReceiveSettings{SpeedFromIndex(2), Tuning::For(SpeedFromIndex(2), 1000.0f), PlotGainFor(20), 0.0f});
  EXPECT_THROW(DecodeFile((dir / "cut.wav").string(), cut, {}, 2), ToolError);

  size_t painted = 0;
  const auto paintThenFail = [&](std::span<const int16_t, kSlotSamples>, const SlotSpectra&) {
    // Throws at the third slot of the second default batch, after a whole batch has been painted.
    if (++painted == kSlotsPerBatch + 3) throw std::runtime_error("painting failed");
  };
  // Never reports an end, so the call below can finish only by passing the exception on.
  const auto endless = [](std::span<int16_t, kSlotSamples> out) {
    std::fill(out.begin(), out.end(), int16_t{0});
    return true;
  };
  EXPECT_THROW(AnalyseInParallel(Speed::Cpm12, 2, endless, paintThenFail), std::runtime_error);
  // Equality also shows that the painter was not called again after it threw.
  EXPECT_EQ(painted, kSlotsPerBatch + 3);
}

}  // namespace
}  // namespace qvr
