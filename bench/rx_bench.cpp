// SPDX-License-Identifier: GPL-3.0-or-later
// One receive tick (a whole 4096-sample capture slot: frames, FFTs, waterfall
// lines and plot dots on in-memory pictures) at each speed. The "xRealTime"
// counter is how many times faster than the audio arrives the tick runs; a
// slot is 4096 / 11025 s = 371.5 ms of audio.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/memory/pixel_surface.h"
#include "rx/capture_handover.h"
#include "rx/receiver.h"

namespace qvr {
namespace {

constexpr double kSlotSeconds = 4096.0 / 11025.0;

// A recording device that fills the next queued buffer on request.
class BenchInput final : public SoundInput {
 public:
  bool Open(uint32_t, SoundBufferListener& listener) override {
    listener_ = &listener;
    return true;
  }
  void AddBuffer(int n, std::span<int16_t> samples) override {
    queued_[static_cast<size_t>(tail_++ % 8)] = {n, samples};
  }
  void Start() override {}
  void Stop() override {}
  void Reset() override {}
  void Close() override {}
  bool IsOpen() const override { return true; }
  void ChooseDevice(const std::string&) override {}
  bool OpenedDefaultInstead() const override { return false; }

  void Deliver(const std::array<int16_t, 4096>& audio) {
    const Held h = queued_[static_cast<size_t>(head_++ % 8)];
    std::copy(audio.begin(), audio.end(), h.samples.begin());
    listener_->BufferDone(h.number);
  }

 private:
  struct Held {
    int number = 0;
    std::span<int16_t> samples;
  };
  SoundBufferListener* listener_ = nullptr;
  std::array<Held, 8> queued_{};
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
};

class SilentBox final : public MessageBox {
 public:
  void Show(const std::string&, const std::string&, MessageIcon) override {}
};

void BM_ReceiveTick(benchmark::State& state) {
  const Speed speed = SpeedFromIndex(static_cast<int>(state.range(0)));
  std::array<int16_t, 4096> audio{};
  for (size_t i = 0; i < audio.size(); ++i) {
    audio[i] = static_cast<int16_t>(std::lround(6000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 11025.0)));
  }
  BenchInput input;
  SilentBox box;
  CaptureHandover capture(input, box);
  capture.OpenCapture(kSampleRate);
  PixelSurface waterfallSurface(kWaterfallWidth, kWaterfallHeight);
  PixelSurface plotSurface(kPlotWidth, kPlotHeight);
  Receiver receiver(ReceiveSettings{speed, Tuning::For(speed, 1000.0f), 4.0f, 0.0f},
                    ComputeScrollRects(kWaterfallWidth, kWaterfallHeight, kPlotWidth, kPlotHeight), &waterfallSurface,
                    plotSurface);

  for (auto _ : state) {
    input.Deliver(audio);
    capture.DrainOneCaptureBuffer();
    receiver.ReceiveSlot(capture.OldestSlot());
    capture.AdvanceReadCount();
    benchmark::DoNotOptimize(plotSurface.Pixels().data());
  }
  state.counters["xRealTime"] =
      benchmark::Counter(kSlotSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvr
