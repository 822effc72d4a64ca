// SPDX-License-Identifier: GPL-3.0-or-later
// One 10 ms playback poll that finds a played buffer: the refill from the
// transmit ring plus the text feed step that modulates the widest glyph. The
// whole call must finish well within the 0.37 s the other buffer plays, or
// the sound output runs dry.
#include <benchmark/benchmark.h>

#include <optional>

#include "common/constants.h"
#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/fake/fake_sound.h"
#include "tx/playback.h"
#include "tx/send_boxes.h"
#include "tx/tx_ring.h"

namespace qvr {
namespace {

// A send box that always holds one more 'M' (the widest glyph).
class EndlessSendBox final : public SendBoxes {
 public:
  std::optional<char32_t> TakeFirstCharacter() override { return U'M'; }
  void InsertIntoSentBox(char32_t) override { ++sent; }
  void ClearSendBox() override {}
  size_t CopyBeaconIntoSendBox() override { return 0; }
  int sent = 0;
};

class SilentBox final : public MessageBox {
 public:
  void Show(const std::string&, const std::string&, MessageIcon) override {}
};

void BM_RefillPlayback(benchmark::State& state) {
  const Speed speed = SpeedFromIndex(static_cast<int>(state.range(0)));
  const RampTableType ramp = BuildRampTable();
  const ModulatorSettings settings{speed, Tuning::For(speed, kDefaultTuneFrequency), &ramp};
  FakeSoundOutput output;
  SilentBox box;
  TxRing ring;
  Playback playback(output, box, ring);
  EndlessSendBox boxes;
  playback.SetTransmitting(true);
  playback.OpenPlayback(kSampleRate);

  bool refilled = true;
  for (auto _ : state) {
    state.PauseTiming();
    // The device finishes the oldest buffer, and the ring holds exactly one
    // buffer above the feed threshold, so the refill leaves the threshold
    // queued and the feed step takes a character.
    output.Finish();
    output.played.clear();
    output.writes.clear();
    ring.Clear();
    ring.AppendZeros(Playback::kFeedThreshold + static_cast<uint32_t>(Playback::kBufferSamples));
    state.ResumeTiming();
    refilled = playback.RefillPlayedBuffer(settings, boxes) && refilled;
    benchmark::ClobberMemory();
  }
  if (!refilled || boxes.sent != static_cast<int>(state.iterations())) state.SkipWithError("no feed step");
  state.counters["queued"] = ring.Queued();
}
BENCHMARK(BM_RefillPlayback)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr
