// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/parallel_analysis.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qvr {
namespace {

constexpr size_t kHistoryFrames = SlotAnalyser::kHistoryFrames;

// Raw samples of the frames before the batch, then the batch's slots; filled
// by the calling thread, analysed by one worker, painted by the caller.
struct Batch {
  std::vector<int16_t> raw;
  size_t historySamples = 0;
  size_t slots = 0;
  std::vector<SlotSpectra> spectra;
  bool analysed = false;

  std::span<int16_t, kSlotSamples> Slot(size_t i) {
    return std::span<int16_t, kSlotSamples>(raw.data() + historySamples + i * kSlotSamples, kSlotSamples);
  }
};

// A ring of batches: the caller fills them in order, workers take them in
// order and analyse them side by side, the caller paints them in order.
// Every hand-over of a batch passes through the one mutex.
class AnalysisWorkers {
 public:
  AnalysisWorkers(Speed speed, SpectraFrames frames, unsigned threads, size_t slotsPerBatch)
      : speed_(speed), frames_(frames), batches_(threads + 2) {
    const size_t history = kHistoryFrames * SlotAnalyser::RawPerFrame(speed);
    for (Batch& b : batches_) {
      b.raw.resize(history + slotsPerBatch * kSlotSamples);
      b.spectra.resize(slotsPerBatch);
    }
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~AnalysisWorkers() { Stop(); }
  AnalysisWorkers(const AnalysisWorkers&) = delete;
  AnalysisWorkers& operator=(const AnalysisWorkers&) = delete;

  bool HasFreeBatch() const { return filled_ - painted_ < batches_.size(); }
  bool AllPainted() const { return painted_ == filled_; }
  Batch& FreeBatch() { return batches_[filled_ % batches_.size()]; }

  // Hands FreeBatch() to the workers.
  void Submit() {
    {
      const std::lock_guard lock(mutex_);
      ++filled_;
    }
    workReady_.notify_one();
  }

  // The oldest batch not yet painted, once it is analysed.
  Batch& WaitForOldest() {
    Batch& b = batches_[painted_ % batches_.size()];
    std::unique_lock lock(mutex_);
    analysed_.wait(lock, [&b] { return b.analysed; });
    return b;
  }

  // Frees the batch WaitForOldest() gave.
  void Painted() {
    const std::lock_guard lock(mutex_);
    batches_[painted_ % batches_.size()].analysed = false;
    ++painted_;
  }

 private:
  void Work() {
    while (true) {
      Batch* b = nullptr;
      {
        std::unique_lock lock(mutex_);
        workReady_.wait(lock, [this] { return stopping_ || taken_ < filled_; });
        if (stopping_) return;
        b = &batches_[taken_++ % batches_.size()];
      }
      SlotAnalyser analyser(speed_);
      analyser.Prime(std::span<const int16_t>(b->raw.data(), b->historySamples));
      for (size_t i = 0; i < b->slots; ++i) analyser.Analyse(b->Slot(i), b->spectra[i], frames_);
      {
        const std::lock_guard lock(mutex_);
        b->analysed = true;
      }
      analysed_.notify_one();
    }
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  Speed speed_;
  SpectraFrames frames_;
  std::vector<Batch> batches_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable analysed_;
  bool stopping_ = false;
  // Batches ever filled, taken by a worker, painted. filled_ and painted_
  // change only on the calling thread, under the mutex.
  size_t filled_ = 0;
  size_t taken_ = 0;
  size_t painted_ = 0;
};

}  // namespace

unsigned DefaultAnalysisThreads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors, 1u, 8u);
}

void AnalyseInParallel(Speed speed, unsigned threads,
                       const std::function<bool(std::span<int16_t, kSlotSamples>)>& readSlot,
                       const std::function<void(std::span<const int16_t, kSlotSamples>, const SlotSpectra&)>& paintSlot,
                       size_t slotsPerBatch, SpectraFrames frames) {
  slotsPerBatch = std::max<size_t>(slotsPerBatch, 1);
  AnalysisWorkers workers(speed, frames, std::max(threads, 1u), slotsPerBatch);
  const size_t historyLimit = kHistoryFrames * SlotAnalyser::RawPerFrame(speed);
  // The raw samples just before the next batch: whole frames, since slots are.
  std::vector<int16_t> history;
  bool more = true;
  while (true) {
    while (more && workers.HasFreeBatch()) {
      Batch& b = workers.FreeBatch();
      b.historySamples = history.size();
      std::copy(history.begin(), history.end(), b.raw.begin());
      b.slots = 0;
      while (b.slots < slotsPerBatch && (more = readSlot(b.Slot(b.slots)))) ++b.slots;
      if (b.slots == 0) break;
      const auto end = b.raw.begin() + static_cast<std::ptrdiff_t>(b.historySamples + b.slots * kSlotSamples);
      const auto kept = static_cast<std::ptrdiff_t>(std::min(historyLimit, b.historySamples + b.slots * kSlotSamples));
      history.assign(end - kept, end);
      workers.Submit();
    }
    if (workers.AllPainted()) break;
    Batch& b = workers.WaitForOldest();
    for (size_t i = 0; i < b.slots; ++i) paintSlot(b.Slot(i), b.spectra[i]);
    workers.Painted();
  }
}

}  // namespace qvr
