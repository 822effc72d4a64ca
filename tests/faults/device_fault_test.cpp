// SPDX-License-Identifier: GPL-3.0-or-later
// The window with the real sound input and output, as in the program, while
// the sound server takes its devices away: a killed stream, an unloaded sink,
// a stopped server. The serial line and the message boxes are fakes, so the
// test sees the PTT lines and no box blocks.
//
// The case that unloads the sink loads it again; the one that stops the
// server comes last (ctest runs every case in a process of its own anyway).
#include <gtest/gtest.h>
#include <signal.h>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "harness/config_work_dir.h"
#include "harness/main_window_probe.h"
#include "harness/pulse_harness.h"
#include "platform/fake/fake_help_opener.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/pulse/pulse_device_catalog.h"
#include "platform/pulse/pulse_sound_input.h"
#include "platform/pulse/pulse_sound_output.h"
#include "platform/utc_clock.h"
#include "rx/capture_handover.h"
#include "station/station.h"

namespace qvr {
namespace {

constexpr const char* kApp = "QuillonVR";

class DeviceFaultTest : public test::PulseTest {
 protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    workDir = std::make_unique<test::ConfigWorkDir>("PA3XYZ COM1 COM1");
    ASSERT_TRUE(workDir->Ready());
    soundIn = std::make_unique<PulseSoundInput>();
    soundOut = std::make_unique<PulseSoundOutput>();
  }
  void TearDown() override {
    form.reset();
    soundIn.reset();
    soundOut.reset();
    workDir.reset();
  }

  void Start() {
    form =
        std::make_unique<MainWindow>(WindowServices{messages, help, *soundIn, *soundOut, serial, soundDevices, clock});
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->Activated(); }, 3000));
  }
  MainWindowProbe Window() const { return MainWindowProbe(*form); }

  // Waits until the capture ring has taken `more` buffers beyond now.
  bool ReceivesBuffers(uint32_t more, int timeoutMs) {
    const uint32_t start = Window().Core().Capture().CaptureWriteCount();
    return QTest::qWaitFor([&] { return Window().Core().Capture().CaptureWriteCount() - start >= more; }, timeoutMs);
  }
  // Buffers flow into the capture ring again within a few retries, after
  // exactly one box: the loss.
  void ExpectReceivingResumesAfterOneLoss() {
    EXPECT_TRUE(ReceivesBuffers(2, 3 * CaptureHandover::kReopenIntervalMs + 4000))
        << "receiving did not resume by itself";
    EXPECT_EQ(Count("Audio Input Device Lost"), 1u);
    EXPECT_EQ(messages.shown.size(), 1u) << "a box per retry, or another warning";
  }
  // The server's devices as the harness made them.
  void LoadHarnessDevicesAgain() {
    const std::string rate = "rate=" + std::to_string(test::kHarnessRate);
    EXPECT_TRUE(test::Pactl({"load-module", "module-null-sink", std::string("sink_name=") + test::kHarnessSink, rate,
                             "channels=1", "format=s16le", "norewinds=1"}));
    EXPECT_TRUE(test::Pactl({"set-default-sink", test::kHarnessSink}));
    EXPECT_TRUE(
        test::Pactl({"load-module", "module-remap-source", std::string("source_name=") + test::kHarnessSource,
                     std::string("master=") + test::kHarnessSink + ".monitor", rate, "channels=1", "format=s16le"}));
    EXPECT_TRUE(test::Pactl({"set-default-source", test::kHarnessSource}));
  }
  bool StreamAppears(const char* kind) {
    return QTest::qWaitFor([&] { return test::StreamIndices(kind, kApp).size() == 1; }, 3000);
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (const auto& box : messages.shown) {
      if (box.text == text) {
        EXPECT_EQ(box.caption, "KORVA QuillonVR Program");
        ++n;
      }
    }
    return n;
  }
  bool BoxShown(const std::string& text, int timeoutMs) {
    return QTest::qWaitFor([&] { return Count(text) > 0; }, timeoutMs);
  }

  // Transmits, checks that the transmitter is keyed and playing, then
  // records what the PTT lines do while the output's warning is shown.
  void TransmitAndWatchTheLines() {
    Window().Click("txButton");
    ASSERT_EQ(Window().Button("txButton")->text(), "Tx OFF");
    ASSERT_TRUE(serial.keyed);
    ASSERT_TRUE(StreamAppears("sink-inputs"));
    messages.whileShown = [this] { keyedWhileShown = serial.keyed; };
  }
  // The window is back in receive as "Tx OFF" leaves it.
  void ExpectReturnedToReceive() {
    EXPECT_EQ(Window().Button("txButton")->text(), "Tx ON");
    EXPECT_FALSE(Window().Core().PlaybackState().Transmitting());
    EXPECT_FALSE(soundOut->IsOpen());
    EXPECT_FALSE(serial.keyed);
    EXPECT_FALSE(keyedWhileShown) << "the transmitter was still keyed while the box was shown";
    EXPECT_EQ(serial.calls.back(), "lines off");
  }

  std::unique_ptr<test::ConfigWorkDir> workDir;
  FakeMessageBox messages;
  FakeHelpOpener help;
  FakeSerialLine serial;
  PulseDeviceCatalog soundDevices;
  SystemUtcClock clock;
  std::unique_ptr<PulseSoundInput> soundIn;
  std::unique_ptr<PulseSoundOutput> soundOut;
  std::unique_ptr<MainWindow> form;
  bool keyedWhileShown = true;
};

// Each way the server takes the input away while receiving: the loss is shown
// once, and receiving resumes by itself (no Tx cycle, no box per retry).
TEST_F(DeviceFaultTest, KilledInputWarnsOnceAndReceivesAgainByItself) {
  Start();
  ASSERT_TRUE(messages.shown.empty());
  ASSERT_TRUE(ReceivesBuffers(2, 4000)) << "capture never delivered";
  ASSERT_TRUE(StreamAppears("source-outputs"));
  ASSERT_TRUE(test::KillStream("source-outputs", test::StreamIndices("source-outputs", kApp)[0]));

  ASSERT_TRUE(BoxShown("Audio Input Device Lost", 4000));
  EXPECT_EQ(Window().Button("txButton")->text(), "Tx ON") << "a lost input does not switch anything";
  ExpectReceivingResumesAfterOneLoss();

  // The reopened input goes through a transmission and back as before.
  Window().Click("txButton");
  Window().Click("txButton");
  EXPECT_TRUE(ReceivesBuffers(2, 4000)) << "receiving did not resume after Tx ON, Tx OFF";
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(DeviceFaultTest, UnloadedAndReloadedSinkWhileReceivingWarnsOnceAndResumes) {
  // The source records the sink's monitor: with the sink it goes too, and
  // the server has no other source to move the stream to.
  Start();
  ASSERT_TRUE(ReceivesBuffers(2, 4000)) << "capture never delivered";
  ASSERT_TRUE(test::Pactl({"unload-module", "module-null-sink"}));
  ASSERT_TRUE(BoxShown("Audio Input Device Lost", 4000));
  EXPECT_FALSE(ReceivesBuffers(1, 4000)) << "no source, yet buffers arrived";
  LoadHarnessDevicesAgain();
  ExpectReceivingResumesAfterOneLoss();
}

TEST_F(DeviceFaultTest, ServerRestartedWhileReceivingWarnsOnceAndResumes) {
  Start();
  ASSERT_TRUE(ReceivesBuffers(2, 4000)) << "capture never delivered";
  ASSERT_TRUE(test::PulseHarness::Get()->KillServer());
  ASSERT_TRUE(BoxShown("Audio Input Device Lost", 4000));
  QTest::qWait(4000);  // a retry or more without a server: silent
  ASSERT_TRUE(test::PulseHarness::Get()->StartAgain());
  ExpectReceivingResumesAfterOneLoss();

  // The output opens on the new server too.
  Window().Click("txButton");
  EXPECT_TRUE(StreamAppears("sink-inputs")) << "no transmission on the restarted server";
  EXPECT_TRUE(soundOut->IsOpen());
  Window().Click("txButton");
  EXPECT_TRUE(ReceivesBuffers(2, 4000));
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(DeviceFaultTest, KilledOutputReturnsToReceiveWithPttReleasedThenWarnsOnce) {
  Start();
  TransmitAndWatchTheLines();
  ASSERT_TRUE(test::KillStream("sink-inputs", test::StreamIndices("sink-inputs", kApp)[0]));

  ASSERT_TRUE(BoxShown("Audio Output Device Lost", 4000));
  ExpectReturnedToReceive();
  EXPECT_TRUE(ReceivesBuffers(2, 4000)) << "capture did not reopen";
  QTest::qWait(500);
  EXPECT_EQ(Count("Audio Output Device Lost"), 1u);
  EXPECT_EQ(messages.shown.size(), 1u);

  // The next transmit period plays again.
  Window().Click("txButton");
  EXPECT_TRUE(serial.keyed);
  EXPECT_TRUE(StreamAppears("sink-inputs"));
  Window().Click("txButton");
  EXPECT_FALSE(serial.keyed);
}

TEST_F(DeviceFaultTest, LateCallbacksAfterRepeatedSwitchesTouchNothingReleased) {
  // Switching fast while buffers are in flight: notifications for buffers of
  // a closed device may still be on their way (AddressSanitizer watches).
  Start();
  for (int i = 0; i < 6; ++i) {
    Window().Click("txButton");
    QTest::qWait(40 + 30 * i);
    Window().Click("txButton");
    QTest::qWait(40);
  }
  EXPECT_TRUE(ReceivesBuffers(2, 4000));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(serial.keyed);
}

TEST_F(DeviceFaultTest, UnloadedSinkWhileTransmittingReturnsToReceiveWithoutHanging) {
  Start();
  TransmitAndWatchTheLines();
  ASSERT_TRUE(test::Pactl({"unload-module", "module-null-sink"}));

  ASSERT_TRUE(BoxShown("Audio Output Device Lost", 5000));
  ExpectReturnedToReceive();
  QTest::qWait(500);
  EXPECT_EQ(Count("Audio Output Device Lost"), 1u);
  // The window still answers: another switch neither hangs nor keys for long.
  Window().Click("txButton");
  Window().Click("txButton");
  EXPECT_EQ(Window().Button("txButton")->text(), "Tx ON");
  EXPECT_FALSE(serial.keyed);

  // The server's devices as they were; receiving then resumes by itself.
  LoadHarnessDevicesAgain();
  EXPECT_TRUE(ReceivesBuffers(2, 3 * CaptureHandover::kReopenIntervalMs + 4000));
}

TEST_F(DeviceFaultTest, ServerStoppedWhileTransmittingReturnsToReceiveWithoutHanging) {
  Start();
  TransmitAndWatchTheLines();
  std::string pid;
  std::ifstream(test::PulseHarness::Get()->Dir() + "/pulse.pid") >> pid;
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);

  ASSERT_TRUE(BoxShown("Audio Output Device Lost", 5000));
  ExpectReturnedToReceive();
  QTest::qWait(500);
  EXPECT_EQ(Count("Audio Output Device Lost"), 1u);
  // Without a server the input cannot open again: reported as at start-up.
  Window().Click("txButton");
  EXPECT_FALSE(serial.keyed && soundOut->IsOpen());
  Window().Click("txButton");
  EXPECT_EQ(Window().Button("txButton")->text(), "Tx ON");
  EXPECT_FALSE(serial.keyed);
}

}  // namespace
}  // namespace qvr
