// SPDX-License-Identifier: GPL-3.0-or-later
#include "readability_receivers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/memory/pixel_surface.h"
#include "rx/receiver.h"
#include "tx/hell_modulator.h"

#include "common/tuning.h"
#include "tool/hell_decoder.h"
#include "tool/readability_scorer.h"

namespace qvr {
namespace {

// Runs recorded samples through a receiver slot by slot and returns something that can be scored.
// One path draws the plot with a chosen receiver kind and reduces it to levels, which the caller
// compares with the font; the other collects the characters the tracking receiver reports. Both
// build a new receiver per call, feed it in order and finish it before taking results, so calls
// share no receiver state. Characters collected this way are then matched against the sent text by
// value and start time.
constexpr int kSensitivity = 20;

// Whole slots only; a short tail is completed with silence as the tool does.
std::vector<int> ReceiverLevels(std::span<const int16_t> samples, int speedMode, float tune, float captureHz,
                                ReceiverKind receiver) {
  const Speed speed = SpeedFromIndex(speedMode);
  // The slot count passed here is rounded up to cover a partial tail: 2.5 slots of samples give 3,
  // while exactly 3 slots give 4, one more than is fed.
  HellDecoder decoder(
      ReceiveSettings{speed, Tuning::For(speed, tune), PlotGainFor(kSensitivity), 0.0f, receiver, captureHz},
      samples.size() / kSlotSamples + 1, HellDecoder::WaterfallPicture::Left);
  std::array<int16_t, kSlotSamples> slot{};
  for (size_t at = 0; at < samples.size(); at += kSlotSamples) {
    const size_t n = std::min(kSlotSamples, samples.size() - at);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, slot.begin());
    // The slot array is reused, so without this fill a short tail would be followed by samples of
    // the previous slot.
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), int16_t{0});
    decoder.AnalyseSlot(slot);
  }
  decoder.Finish();
  return PlotFrameLevels(decoder.Plot(), decoder.PlotColumn());
}

std::vector<int> PeakScanReceiverLevels(std::span<const int16_t> samples, int speedMode, float tune, float captureHz) {
  return ReceiverLevels(samples, speedMode, tune, captureHz, ReceiverKind::PeakScan);
}

std::vector<int> TrackingReceiverLevels(std::span<const int16_t> samples, int speedMode, float tune, float captureHz) {
  return ReceiverLevels(samples, speedMode, tune, captureHz, ReceiverKind::Tracking);
}

}  // namespace

// The bench indexes its sums by position in this list and prints its tables in the same order.
std::vector<ReadabilityReceiver> ReadabilityReceivers() {
  return {{"Peak-scan", PeakScanReceiverLevels}, {"Tracking", TrackingReceiverLevels}};
}

namespace {

TextAndScores ReadWithReceiver(std::span<const int16_t> samples, int speedMode, float tune, float captureHz,
                               bool keepScores) {
  const Speed speed = SpeedFromIndex(speedMode);
  PixelSurface plot(kPlotWidth, kPlotHeight);
  Receiver receiver(ReceiveSettings{speed, Tuning::For(speed, tune), PlotGainFor(kSensitivity), 0.0f,
                                    ReceiverKind::Tracking, captureHz},
                    ComputeScrollRects(kWaterfallWidth, kWaterfallHeight, kPlotWidth, kPlotHeight), nullptr, plot);
  if (keepScores) receiver.KeepGlyphScores(HellDecoder::kKeepEverything);
  TextAndScores out;
  // Set before the first slot so that characters reported while slots are fed, or by Finish, all
  // land in the result.
  receiver.SetCharacterListener([&out](const ReadCharacter& c) { out.read.push_back(c); });
  std::array<int16_t, kSlotSamples> slot{};
  for (size_t at = 0; at < samples.size(); at += kSlotSamples) {
    const size_t n = std::min(kSlotSamples, samples.size() - at);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, slot.begin());
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), int16_t{0});
    receiver.ReceiveSlot(slot);
  }
  receiver.Finish();
  if (keepScores) out.scores = receiver.KeptGlyphScores();
  return out;
}

}  // namespace

std::vector<ReadCharacter> ReadText(std::span<const int16_t> samples, int speedMode, float tune, float captureHz) {
  return ReadWithReceiver(samples, speedMode, tune, captureHz, false).read;
}

TextAndScores ReadTextKeepingScores(std::span<const int16_t> samples, int speedMode, float tune, float captureHz) {
  return ReadWithReceiver(samples, speedMode, tune, captureHz, true);
}

// Walks the sent text with a running sample position and looks for each counted letter near its
// expected start. Extra or wrong characters in the reading don't lower the result.
int CharactersReadCorrectly(std::span<const ReadCharacter> read, std::string_view text, int speedMode,
                            uint64_t firstSample, const std::vector<bool>& counted) {
  const Speed speed = SpeedFromIndex(speedMode);
  // Tolerance either side of the expected start: an fftSize of 1024 gives 3584 samples.
  const int64_t halfColumn = static_cast<int64_t>(TraitsOf(speed).fftSize) * 7 / 2;
  std::vector<bool> used(read.size(), false);
  int correct = 0;
  uint64_t at = firstSample;
  size_t index = 0;
  for (const char c : text) {
    const uint8_t code = static_cast<uint8_t>(c);
    const char32_t upper = c >= 'a' && c <= 'z' ? static_cast<char32_t>(c - 32) : static_cast<char32_t>(c);
    // The index advances on letters only, since the flags leave spaces out; letters beyond the
    // flags don't count.
    if (c != ' ' && index < counted.size() && counted[index++]) {
      for (size_t k = 0; k < read.size(); ++k) {
        if (used[k] || read[k].character != upper) continue;
        // Both positions are made signed first, because a reading that starts early would wrap
        // around in unsigned subtraction.
        if (std::llabs(static_cast<int64_t>(read[k].startSample) - static_cast<int64_t>(at)) > halfColumn) continue;
        // One read character can satisfy only one sent letter.
        used[k] = true;
        ++correct;
        break;
      }
    }
    // Spaces and uncounted letters take up time too, so the position moves on for them as well.
    at += ModulatedLength(code, speed);
  }
  return correct;
}

}  // namespace qvr
