// SPDX-License-Identifier: GPL-3.0-or-later
#include "readability_receivers.h"

#include <algorithm>
#include <array>

#include "common/tuning.h"
#include "tool/hell_decoder.h"
#include "tool/readability_scorer.h"

namespace qvr {
namespace {

constexpr int kSensitivity = 20;

// Whole slots only; a short tail is completed with silence as the tool does.
std::vector<int> ReceiverLevels(std::span<const int16_t> samples, int speedMode, float tune, float captureHz,
                                ReceiverKind receiver) {
  const Speed speed = SpeedFromIndex(speedMode);
  HellDecoder decoder(
      ReceiveSettings{speed, Tuning::For(speed, tune), PlotGainFor(kSensitivity), 0.0f, receiver, captureHz},
      samples.size() / kSlotSamples + 1, HellDecoder::WaterfallPicture::Left);
  std::array<int16_t, kSlotSamples> slot{};
  for (size_t at = 0; at < samples.size(); at += kSlotSamples) {
    const size_t n = std::min(kSlotSamples, samples.size() - at);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, slot.begin());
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

std::vector<ReadabilityReceiver> ReadabilityReceivers() {
  return {{"Peak-scan", PeakScanReceiverLevels}, {"Tracking", TrackingReceiverLevels}};
}

}  // namespace qvr
