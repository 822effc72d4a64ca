// SPDX-License-Identifier: GPL-3.0-or-later
// Receiving without a device: the silent retries that bring capture back
// after a loss or a failed open, and nothing of the kind while transmitting.
#include <gtest/gtest.h>

#include <vector>

#include "capture_test_buffers.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_sound.h"
#include "rx/capture_handover.h"

namespace qvr {
namespace {

constexpr uint32_t kRate = 11025;
using test::Filled;
using test::SlotHolds;

class CaptureReopenTest : public ::testing::Test {
 protected:
  // Receiving with two buffers in the ring, then the device is lost.
  void ReceiveThenLose() {
    cap.OpenCapture(kRate);
    for (int k = 1; k <= 2; ++k) {
      ASSERT_TRUE(input.Deliver(Filled(k)));
      ASSERT_TRUE(cap.DrainOneCaptureBuffer());
    }
    input.LoseDevice();
  }

  FakeSoundInput input;
  FakeMessageBox box;
  CaptureHandover cap{input, box};
};

TEST_F(CaptureReopenTest, LostInputIsReopenedSilentlyOnceTheLossIsTakenAndRingContinues) {
  ReceiveThenLose();
  EXPECT_FALSE(cap.WaitingToReopen()) << "the loss is shown before any retry";
  EXPECT_FALSE(cap.RetryOpenCapture(kRate));
  EXPECT_EQ(input.openCount, 1);
  ASSERT_TRUE(cap.TakeDeviceLost());
  EXPECT_EQ(input.closeCount, 1) << "the lost device is closed before it is opened again";

  input.failOpen = true;  // the server is still away
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_TRUE(cap.WaitingToReopen());
    EXPECT_FALSE(cap.RetryOpenCapture(kRate));
    EXPECT_FALSE(cap.DrainOneCaptureBuffer());
  }
  EXPECT_EQ(input.openCount, 4);
  EXPECT_TRUE(box.shown.empty()) << "no box per try";

  input.failOpen = false;
  EXPECT_TRUE(cap.RetryOpenCapture(kRate));
  EXPECT_FALSE(cap.WaitingToReopen());
  EXPECT_EQ(input.QueuedNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(input.startCount, 2);
  ASSERT_TRUE(input.Deliver(Filled(3)));
  ASSERT_TRUE(cap.DrainOneCaptureBuffer());
  EXPECT_EQ(cap.CaptureWriteCount(), 3u);
  EXPECT_TRUE(SlotHolds(cap, 2, 3)) << "the ring goes on where it stopped";
  EXPECT_TRUE(box.shown.empty());

  EXPECT_TRUE(cap.RetryOpenCapture(kRate));
  EXPECT_EQ(input.openCount, 5) << "an open capture is not opened again";
}

TEST_F(CaptureReopenTest, FailedOpenIsReportedOnceThenRetriedSilently) {
  input.failOpen = true;
  cap.OpenCapture(kRate);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, "Cannot Open Audio Input Device");
  EXPECT_TRUE(cap.WaitingToReopen());
  EXPECT_FALSE(cap.RetryOpenCapture(kRate));
  input.failOpen = false;
  EXPECT_TRUE(cap.RetryOpenCapture(kRate));
  EXPECT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(input.QueuedNumbers().size(), 8u);
}

TEST_F(CaptureReopenTest, NoRetryOnceCaptureIsClosedForTransmit) {
  // Lost, then the switch to transmit: the output has the sound card now.
  ReceiveThenLose();
  ASSERT_TRUE(cap.TakeDeviceLost());
  cap.CloseCapture();
  EXPECT_FALSE(cap.WaitingToReopen());
  EXPECT_FALSE(cap.RetryOpenCapture(kRate));
  EXPECT_EQ(input.openCount, 1);

  // Open failed at the return to receive, then transmit again.
  input.failOpen = true;
  cap.OpenCapture(kRate);
  cap.CloseCapture();
  EXPECT_FALSE(cap.RetryOpenCapture(kRate));
  EXPECT_EQ(input.openCount, 2);
}

TEST_F(CaptureReopenTest, EachLossAfterARecoveryIsTakenOnce) {
  ReceiveThenLose();
  ASSERT_TRUE(cap.TakeDeviceLost());
  ASSERT_TRUE(cap.RetryOpenCapture(kRate));
  EXPECT_FALSE(cap.TakeDeviceLost());
  input.LoseDevice();
  EXPECT_TRUE(cap.TakeDeviceLost());
  EXPECT_FALSE(cap.TakeDeviceLost());
  EXPECT_TRUE(cap.RetryOpenCapture(kRate));
  EXPECT_EQ(input.openCount, 3);
}

}  // namespace
}  // namespace qvr
