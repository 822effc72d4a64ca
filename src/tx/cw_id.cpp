// SPDX-License-Identifier: GPL-3.0-or-later
#include "tx/cw_id.h"

#include <cmath>

#include "common/constants.h"

namespace qvr {

namespace {

// Synthesizes a Morse identification into a fixed buffer that is handed out in whole blocks.
// BuildCwId() clears the buffer, then sends "DE " and the callsign character by character through
// WriteTone() and WriteSilence(), which share the write index written_. The block count is derived
// last, so BlockSamples() reflects the latest build.
constexpr float kDotSeconds = 0.067f;
constexpr float kDashSeconds = 0.2f;
constexpr double kRate = kSampleRate;

// Truncation matters here: 0.067 x 11025 is 738.675, which gives 738.
static_assert(static_cast<int32_t>(static_cast<double>(kDotSeconds) * kRate) == kCwDotSamples);
static_assert(static_cast<int32_t>(static_cast<double>(kDashSeconds) * kRate) == kCwDashSamples);

}  // namespace

CwId::CwId() : buffer_(kCwIdBufferSamples, 0) {}

std::span<const int16_t> CwId::BlockSamples() const {
  // Before any build blocks_ is 1, so this yields one silent block.
  return std::span<const int16_t>(buffer_).first(static_cast<std::size_t>(blocks_) * kCwIdBlockSamples);
}

void CwId::WriteSilence(int32_t samples) {
  // The buffer was cleared before building, so silence only moves the index.
  written_ += static_cast<std::size_t>(samples);
}

void CwId::WriteTone(float duration, float frequency, const RampTableType& ramp) {
  const float span = static_cast<float>(static_cast<double>(duration) * kRate);
  const int32_t length = static_cast<int32_t>(span);
  // Phase in radians over the whole element, scaled by e / span below: 0.2 s at 800 Hz makes 160
  // turns.
  const double turnsPerSecond = kTwoPi * static_cast<double>(duration) * static_cast<double>(frequency);
  for (int32_t e = 1; e <= length; ++e) {
    // Every element restarts the phase, so all elements begin alike.
    float s = static_cast<float>(std::sin(turnsPerSecond * (static_cast<double>(e) / static_cast<double>(span))));
    // An infinite or NaN frequency has no sine; send silence rather than an
    // undefined sample.
    if (std::isnan(s)) s = 0.0f;
    if (e <= 100) s = s * ramp[static_cast<std::size_t>(e - 1)];
    // The fade-out mirrors the fade-in: in a 738-sample dot, sample 638 uses ramp[99], sample 737
    // uses ramp[0] and sample 738 is zero.
    const int32_t k = length - e;
    if (k == 0) {
      s = 0.0f;
    } else if (k <= 100) {
      s = s * ramp[static_cast<std::size_t>(k - 1)];
    }
    buffer_[written_++] = static_cast<int16_t>(static_cast<int32_t>(kToneAmplitude * static_cast<double>(s)));
  }
}

void CwId::BuildCwId(std::string_view callsign, float frequency, const RampTableType& ramp) {
  std::fill(buffer_.begin(), buffer_.end(), int16_t{0});
  written_ = 0;

  auto send = [&](unsigned char c) {
    if (c == ' ') {
      WriteSilence(kCwBlankSamples);
      return;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= kMorseFirstCode && c <= kMorseLastCode) {
      const std::size_t entry = c - kMorseFirstCode;
      const uint8_t pattern = MorseTable.patterns[entry];
      // Elements go from the highest counted bit down, so count 2 with pattern 01 sends dot, dash.
      for (int32_t i = MorseTable.counts[entry] - 1; i >= 0; --i) {
        WriteTone(((pattern >> i) & 1) ? kDashSeconds : kDotSeconds, frequency, ramp);
        WriteSilence(kCwElementGapSamples);
      }
    }
    // Adds to the last element's gap, so coded characters stand 738 + 2205 = 2943 samples apart.
    WriteSilence(kCwCharacterGapSamples);
  };

  for (char c : std::string_view("DE ")) send(static_cast<unsigned char>(c));
  for (char c : callsign.substr(0, kCwIdMaxCallsignChars)) send(static_cast<unsigned char>(c));

  // Exactly 8192 samples written gives 3 blocks, the last one silent.
  blocks_ = CwIdBlocksFor(written_);
}

}  // namespace qvr
