// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/capture_handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "capture_test_buffers.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_sound.h"

namespace qvr {
namespace {

// Drives CaptureHandover with fake sound devices and checks how audio buffers travel between the
// device and the ring. A delivery fills a buffer the device holds and reports its number through
// BufferDone; one drain call then copies that buffer into the ring slot at CaptureWriteCount and
// gives it back to the device. Eight buffers circulate, and slot indexes wrap at eight. The tests
// follow this cycle through a blocked window, speed changes, transmit, failed opens and device
// loss, and finally with delivery and draining on separate threads.
constexpr uint32_t kRate = 11025;
using test::Filled;
using test::SlotHolds;

// Sits between the fake device and the hand-over: can hold notifications back
// (to play a late return) and watch every buffer handed to the device.
class InterceptingInput final : public SoundInput, public SoundBufferListener {
 public:
  // The wrapper registers itself with the device and keeps the real listener aside, so every
  // notice passes through BufferDone here before the hand-over sees it.
  bool Open(uint32_t rate, SoundBufferListener& listener) override {
    listener_ = &listener;
    return device.Open(rate, *this);
  }
  // The hook runs before the device receives the buffer, so a check in it sees the state at the
  // moment of return. An empty hook has to be skipped, because calling an empty std::function
  // throws.
  void AddBuffer(int n, std::span<int16_t> samples) override {
    if (onAdd) onAdd(n);
    device.AddBuffer(n, samples);
  }
  void Start() override { device.Start(); }
  void Stop() override { device.Stop(); }
  void Reset() override { device.Reset(); }
  void Close() override { device.Close(); }
  bool IsOpen() const override { return device.IsOpen(); }
  void ChooseDevice(const std::string& name) override { device.ChooseDevice(name); }
  bool OpenedDefaultInstead() const override { return device.OpenedDefaultInstead(); }

  // Held numbers keep their arrival order. Forwarding needs an earlier Open, since the listener
  // pointer is null until then.
  void BufferDone(int n) override {
    if (holdNotices) {
      held.push_back(n);
    } else {
      listener_->BufferDone(n);
    }
  }
  // The flag is cleared first, so a notice arriving during the loop is forwarded directly instead
  // of being appended to the vector being iterated.
  void ReleaseHeld() {
    holdNotices = false;
    for (int n : held) listener_->BufferDone(n);
    held.clear();
  }

  // Public so that a test can deliver audio straight to the fake while the hand-over talks to the
  // wrapper.
  FakeSoundInput device;
  bool holdNotices = false;
  std::vector<int> held;
  std::function<void(int)> onAdd;

 private:
  SoundBufferListener* listener_ = nullptr;
};

// The fakes are declared before the hand-over that is built on them, so they are constructed
// before it and destroyed after it.
class CaptureTest : public ::testing::Test {
 protected:
  FakeSoundInput input;
  FakeMessageBox box;
  CaptureHandover cap{input, box};
};

TEST_F(CaptureTest, BuffersLandInRingSlotsInArrivalOrder) {
  cap.OpenCapture(kRate);
  EXPECT_EQ(input.openRate, kRate);
  EXPECT_EQ(input.QueuedNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(cap.NewAudio());
  // Nine rounds are one more than the ring has slots: round 9 writes index 8, which is slot 0
  // again, while slot 1 still holds round 2.
  for (int k = 1; k <= 9; ++k) {
    ASSERT_TRUE(input.Deliver(Filled(k)));
    EXPECT_TRUE(cap.NewAudio());
    EXPECT_EQ(cap.QueuedCount(), 1);
    EXPECT_TRUE(cap.DrainOneCaptureBuffer());
    EXPECT_EQ(cap.QueuedCount(), 0);
    EXPECT_FALSE(cap.DrainOneCaptureBuffer());  // nothing more this tick
    EXPECT_EQ(input.QueuedNumbers().size(), 8u) << "the buffer goes back to the device";
    EXPECT_EQ(cap.CaptureWriteCount(), static_cast<uint32_t>(k));
    EXPECT_TRUE(SlotHolds(cap, static_cast<uint32_t>(k - 1), k)) << "buffer " << k;
  }
  EXPECT_TRUE(SlotHolds(cap, 0, 9));  // the ninth buffer wraps to slot 0
  EXPECT_TRUE(SlotHolds(cap, 1, 2));
  EXPECT_EQ(input.refusedAdds, 0);
}

TEST(CaptureHandBack, BufferGoesBackOnlyAfterItsCopy) {
  InterceptingInput input;
  FakeMessageBox box;
  CaptureHandover cap{input, box};
  cap.OpenCapture(kRate);
  int checked = 0;
  // Installed after OpenCapture, because the eight buffers queued there would also run the hook
  // while the write count is still 0 and fail its first check.
  input.onAdd = [&](int n) {
    // By now the buffer's samples must already be in the ring.
    ASSERT_GE(cap.CaptureWriteCount(), 1u);
    // Buffers come round in number order, so round k fills buffer k % 8 and the tag can be worked
    // out from the buffer number: round 9 uses buffer 1 with tag 101.
    EXPECT_TRUE(SlotHolds(cap, cap.CaptureWriteCount() - 1, 100 + n));
    ++checked;
  };
  for (int k = 0; k < 10; ++k) {
    ASSERT_TRUE(input.device.Deliver(Filled(100 + k % 8)));
    ASSERT_TRUE(cap.DrainOneCaptureBuffer());
  }
  EXPECT_EQ(checked, 10);
}

TEST_F(CaptureTest, BlockedWindowCollectsAtMostEightThenDrainsInOrder) {
  cap.OpenCapture(kRate);
  for (int k = 0; k < 8; ++k) ASSERT_TRUE(input.Deliver(Filled(k + 1)));
  // All eight buffers now wait in the hand-over's queue, and the device gets none back until a
  // drain, so a ninth delivery has nowhere to go.
  EXPECT_FALSE(input.Deliver(Filled(99))) << "the device has no buffer left";
  EXPECT_EQ(cap.QueuedCount(), 8);
  for (int k = 0; k < 8; ++k) {
    ASSERT_TRUE(cap.DrainOneCaptureBuffer());
    // Each drain takes exactly one entry, so the count runs from 7 down to 0 while the slots fill
    // in delivery order.
    EXPECT_EQ(cap.QueuedCount(), 7 - k);
    EXPECT_TRUE(SlotHolds(cap, static_cast<uint32_t>(k), k + 1));
  }
  EXPECT_FALSE(cap.DrainOneCaptureBuffer());
}

TEST_F(CaptureTest, RepeatedOrUnknownNoticesNeverGrowTheQueue) {
  cap.OpenCapture(kRate);
  // A misbehaving device reporting the same buffers over and over, and
  // numbers it was never given: the queue keeps one entry per buffer.
  for (int k = 0; k < 100; ++k) cap.BufferDone(k % 8);
  cap.BufferDone(-1);
  cap.BufferDone(8);
  cap.BufferDone(1 << 30);
  EXPECT_EQ(cap.QueuedCount(), 8);
}

// A stop or reset may hand buffers back late: before or after the restart.
// Either way their old audio is never stored, and every buffer goes back to
// the device.
TEST(CaptureSpeedChange, LateReturnsAreNotNewAudioButAreRequeued) {
  for (bool releaseAfterRestart : {false, true}) {
    SCOPED_TRACE(releaseAfterRestart ? "late after restart" : "late before restart");
    InterceptingInput input;
    FakeMessageBox box;
    CaptureHandover cap{input, box};
    cap.OpenCapture(kRate);
    ASSERT_TRUE(input.device.Deliver(Filled(1)));
    ASSERT_TRUE(cap.DrainOneCaptureBuffer());
    // Holding starts after the first buffer is drained, so the notice for the second one, and any
    // that the stop or reset causes, stay in the wrapper until ReleaseHeld.
    input.holdNotices = true;
    ASSERT_TRUE(input.device.Deliver(Filled(2)));  // filled before the change, reported late

    cap.StopForSpeedChange();
    cap.ResetForSpeedChange();
    EXPECT_FALSE(cap.NewAudio());
    // A speed change sets both counts back to 0 although one buffer was already stored, so the
    // next fresh buffer lands in slot 0.
    EXPECT_EQ(cap.CaptureWriteCount(), 0u);
    EXPECT_EQ(cap.CaptureReadCount(), 0u);
    if (!releaseAfterRestart) input.ReleaseHeld();
    cap.RestartAfterSpeedChange();
    if (releaseAfterRestart) input.ReleaseHeld();

    EXPECT_FALSE(cap.NewAudio());
    EXPECT_EQ(cap.QueuedCount(), 0);
    EXPECT_FALSE(cap.DrainOneCaptureBuffer()) << "no stale buffer is moved";
    EXPECT_EQ(cap.CaptureWriteCount(), 0u);
    std::vector<int> queued = input.device.QueuedNumbers();
    // The order in which late buffers return to the device is left open; sorting checks that each
    // number is there exactly once.
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Fresh audio must still get through afterwards: ignoring the old notices may not leave their
    // buffers marked as stale.
    ASSERT_TRUE(input.device.Deliver(Filled(3)));
    EXPECT_TRUE(cap.NewAudio());
    ASSERT_TRUE(cap.DrainOneCaptureBuffer());
    EXPECT_EQ(cap.CaptureWriteCount(), 1u);
    EXPECT_TRUE(SlotHolds(cap, 0, 3));
  }
}

TEST_F(CaptureTest, SpeedChangeRestartsWithAllEightBuffers) {
  cap.OpenCapture(kRate);
  ASSERT_TRUE(input.Deliver(Filled(1)));  // queued, not yet drained
  cap.StopForSpeedChange();
  cap.ResetForSpeedChange();
  cap.RestartAfterSpeedChange();
  EXPECT_EQ(input.QueuedNumbers().size(), 8u);
  EXPECT_EQ(input.refusedAdds, 0);
  // One start comes from OpenCapture and the second from the restart.
  EXPECT_EQ(input.startCount, 2);
  EXPECT_EQ(cap.QueuedCount(), 0);
  EXPECT_FALSE(cap.DrainOneCaptureBuffer());
  ASSERT_TRUE(input.Deliver(Filled(5)));
  ASSERT_TRUE(cap.DrainOneCaptureBuffer());
  EXPECT_TRUE(SlotHolds(cap, 0, 5));
}

// Transmit and back: the entries the close appended are gone, and the first
// buffer after the return goes to slot CaptureWriteCount mod 8.
TEST(CaptureReturnToReceive, StaleEntriesGoneAndRingContinues) {
  // The second pass leaves EmptyQueue out, which shows that OpenCapture drops the leftover entries
  // by itself.
  for (bool emptyFirst : {true, false}) {
    SCOPED_TRACE(emptyFirst ? "EmptyQueue before OpenCapture" : "OpenCapture alone");
    FakeSoundInput input;
    FakeMessageBox box;
    CaptureHandover cap{input, box};
    cap.OpenCapture(kRate);
    for (int k = 1; k <= 11; ++k) {
      ASSERT_TRUE(input.Deliver(Filled(k)));
      ASSERT_TRUE(cap.DrainOneCaptureBuffer());
    }
    ASSERT_TRUE(input.Deliver(Filled(50)));  // never drained: the switch comes first
    cap.CloseCapture();
    EXPECT_EQ(input.closeCount, 1);
    EXPECT_FALSE(cap.IsOpen());
    EXPECT_FALSE(cap.DrainOneCaptureBuffer()) << "nothing is drained while closed";
    if (emptyFirst) {
      cap.EmptyQueue();
      EXPECT_EQ(cap.QueuedCount(), 0);
    }
    cap.OpenCapture(kRate);
    EXPECT_EQ(cap.QueuedCount(), 0);
    EXPECT_FALSE(cap.DrainOneCaptureBuffer());
    // Unlike a speed change, closing for transmit keeps the write count, so the ring goes on from
    // index 11.
    EXPECT_EQ(cap.CaptureWriteCount(), 11u);
    ASSERT_TRUE(input.Deliver(Filled(60)));
    ASSERT_TRUE(cap.DrainOneCaptureBuffer());
    EXPECT_EQ(cap.CaptureWriteCount(), 12u);
    // Index 11 is slot 3, as 11 mod 8 is 3; the last buffer before the switch had index 10, in
    // slot 2.
    EXPECT_TRUE(SlotHolds(cap, 11, 60));
    EXPECT_EQ(input.refusedAdds, 0);
  }
}

TEST_F(CaptureTest, FailedOpenWarnsOnceAndLaterCallsDoNothing) {
  input.failOpen = true;
  cap.OpenCapture(kRate);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(box.shown[0].text, "Cannot Open Audio Input Device");
  EXPECT_EQ(box.shown[0].icon, MessageIcon::Warning);

  // With capture not open, each of these calls must return without touching the device and without
  // a second warning.
  cap.QueueCaptureBuffers();
  cap.StopForSpeedChange();
  cap.ResetForSpeedChange();
  cap.RestartAfterSpeedChange();
  EXPECT_FALSE(cap.DrainOneCaptureBuffer());
  cap.CloseCapture();
  EXPECT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(input.openCount, 1);
  EXPECT_TRUE(input.QueuedNumbers().empty());
  // The counters count calls, so a sum of 0 means that none of the four operations reached the
  // device.
  EXPECT_EQ(input.startCount + input.stopCount + input.resetCount + input.closeCount, 0);

  cap.OpenCapture(kRate);  // the next return to receive tries again
  // Every failing OpenCapture shows its own box; the successful one below adds none.
  EXPECT_EQ(box.shown.size(), 2u);
  input.failOpen = false;
  cap.OpenCapture(kRate);
  EXPECT_EQ(box.shown.size(), 2u);
  EXPECT_TRUE(cap.IsOpen());
  EXPECT_EQ(input.QueuedNumbers().size(), 8u);
  EXPECT_EQ(input.startCount, 1);
}

TEST_F(CaptureTest, DeviceLossClosesCaptureUntilTheNextOpen) {
  cap.OpenCapture(kRate);
  ASSERT_TRUE(input.Deliver(Filled(1)));
  ASSERT_TRUE(cap.DrainOneCaptureBuffer());
  input.LoseDevice();  // hands back the seven empty buffers, then the loss
  EXPECT_FALSE(cap.IsOpen());
  EXPECT_FALSE(cap.DrainOneCaptureBuffer()) << "buffers handed back by a loss hold no new audio";
  EXPECT_EQ(cap.CaptureWriteCount(), 1u);
  // Taking the loss clears it, so the second call reports nothing.
  EXPECT_TRUE(cap.TakeDeviceLost());
  EXPECT_FALSE(cap.TakeDeviceLost());
  // After a loss, neither closing nor queueing may put buffers on the device; that waits for the
  // next OpenCapture.
  cap.CloseCapture();
  cap.QueueCaptureBuffers();
  EXPECT_TRUE(input.QueuedNumbers().empty());

  cap.OpenCapture(kRate);
  EXPECT_EQ(input.openCount, 2);
  EXPECT_EQ(cap.QueuedCount(), 0);
  EXPECT_EQ(input.QueuedNumbers().size(), 8u);
  ASSERT_TRUE(input.Deliver(Filled(7)));
  ASSERT_TRUE(cap.DrainOneCaptureBuffer());
  // One buffer was stored before the loss, so the first one after the reopening goes to slot 1.
  EXPECT_TRUE(SlotHolds(cap, 1, 7));
}

// The sound system's thread delivers while the window's thread drains: every
// buffer arrives whole and in order. Run under ThreadSanitizer as well.
TEST(CaptureThreads, ConcurrentDeliveryAndDrain) {
  // 3000 buffers go round the eight slots 375 times.
  constexpr int kBuffers = 3000;
  FakeSoundInput input;
  FakeMessageBox box;
  CaptureHandover cap{input, box};
  cap.OpenCapture(kRate);

  std::thread device([&] {
    std::vector<int16_t> samples(CaptureHandover::kBufferSamples);
    // The counter advances only when the device accepts the buffer. A refused one is tried again
    // with the same tag, so the sequence has no gaps.
    for (int k = 0; k < kBuffers;) {
      std::fill(samples.begin(), samples.end(), static_cast<int16_t>(k % 30000));
      if (input.Deliver(samples)) {
        ++k;
      } else {
        std::this_thread::yield();
      }
    }
  });

  int maxQueued = 0;
  // Results are gathered in plain variables and checked after the join. A fatal assertion inside
  // the loop would return while the thread is still joinable, and destroying such a thread ends
  // the program.
  bool inOrder = true;
  uint32_t stored = 0;
  while (stored < kBuffers) {
    maxQueued = std::max(maxQueued, cap.QueuedCount());
    if (!cap.DrainOneCaptureBuffer()) {
      std::this_thread::yield();
      continue;
    }
    // Here `stored` is still the count from before this drain, which is the index of the slot just
    // written. This thread alone drains, so the slot cannot be overwritten during the comparison.
    inOrder = inOrder && SlotHolds(cap, stored, static_cast<int>(stored % 30000));
    stored = cap.CaptureWriteCount();
  }
  device.join();
  EXPECT_TRUE(inOrder);
  EXPECT_LE(maxQueued, 8);
  EXPECT_EQ(cap.QueuedCount(), 0);
  EXPECT_EQ(input.refusedAdds, 0);
}

}  // namespace
}  // namespace qvr
