// SPDX-License-Identifier: GPL-3.0-or-later
// The station core without a window: its transmit/receive switch, the order
// of devices and PTT, what the view reports, and the periodic steps.
#include "station/station.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/text_send_boxes.h"
#include "platform/memory/pixel_surface.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

// Drives one Station over fake sound, serial and message-box devices and reads the outcome back
// from the fakes, the text boxes and the station's view. The fixture gives each test a scratch
// working directory with a settings file in it, since that file is found by its relative name. A
// test activates the station first, then switches it with ToggleTransmit() and calls the periodic
// steps by hand, where timers would otherwise do so. Where order matters, a hook on the message
// box samples the state while the box is up, because the end state alone cannot show it.
class StationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qvr-station-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = fs::current_path();
    fs::current_path(dir);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // a test activates the station.
    std::ofstream(kConfigFileName) << "PA3XYZ COM1 COM1";
    station.SetViewListener([this] { ++viewShown; });
  }
  void TearDown() override {
    // Leave the scratch directory before deleting it, so that the next test starts from a working
    // directory that exists.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // The two size pairs match the waterfall and plot surfaces declared below and must change
  // together with them.
  void Activate() { ASSERT_TRUE(station.Activate(Speed::Cpm12, DisplaySizes{600, 81, 521, 433})); }

  fs::path dir, previous;
  FakeMessageBox messages;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};
  TextSendBoxes boxes;
  // Declared after the fakes it is given, so it is built after them and destroyed before them.
  Station station{StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes}};
  int viewShown = 0;
};

TEST_F(StationTest, ActivationReadsTheSettingsOpensThePortAndReceives) {
  Activate();
  EXPECT_EQ(station.Settings().callsign, "PA3XYZ");
  // Comparing the whole list also proves that activation made no other serial call, such as one
  // that keys.
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"open COM1", "lines off"}));
  EXPECT_TRUE(soundIn.IsOpen());
  const StationView view = station.View();
  EXPECT_EQ(view.speed, Speed::Cpm12);
  // Nothing has tuned the station yet, so 1000 Hz is its starting frequency.
  EXPECT_EQ(view.tuning, Tuning::For(Speed::Cpm12, 1000.0f));
  EXPECT_FALSE(view.txButtonShowsOff);
  EXPECT_TRUE(view.receiveStepsRunning);
  EXPECT_FALSE(view.cwIdEnabled || view.tuneEnabled);
}

TEST_F(StationTest, TransmitClosesCaptureOpensOutputAndKeysLast) {
  Activate();
  // A failed output open shows its box before the transmitter is keyed, and
  // the window has been shown the transmit state by then.
  soundOut.failOpen = true;
  // Starts as true so that the check below also fails if the box never runs the hook.
  bool keyedDuringBox = true;
  int viewShownBeforeBox = 0;
  messages.whileShown = [&] {
    keyedDuringBox = serial.keyed;
    viewShownBeforeBox = viewShown;
  };
  station.ToggleTransmit();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Output Device");
  EXPECT_FALSE(keyedDuringBox);
  // Exactly one: activation did not call the listener, and the toggle called it once before trying
  // the output.
  EXPECT_EQ(viewShownBeforeBox, 1);
  EXPECT_FALSE(soundIn.IsOpen());
  EXPECT_TRUE(serial.keyed);  // transmitting goes on without sound

  const StationView view = station.View();
  EXPECT_TRUE(view.txButtonShowsOff);
  EXPECT_TRUE(view.TxIndicatorShown());
  EXPECT_FALSE(view.receiveStepsRunning);
  EXPECT_TRUE(view.refillRunning && view.cwIdEnabled && view.tuneEnabled);
  EXPECT_FALSE(view.setUpEnabled || view.speedChoiceEnabled);
}

TEST_F(StationTest, ReturnToReceiveReleasesThePttBeforeAnyBox) {
  Activate();
  station.ToggleTransmit();
  boxes.send = U"UNSENT";
  // Set only now, so that the capture open during activation succeeds and just the reopening
  // fails.
  soundIn.failOpen = true;
  bool keyedDuringBox = true;
  messages.whileShown = [&] { keyedDuringBox = serial.keyed; };
  station.ToggleTransmit();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot Open Audio Input Device");
  EXPECT_FALSE(keyedDuringBox);
  EXPECT_FALSE(soundOut.IsOpen());
  // An untimed return to receive throws away the text not yet sent.
  EXPECT_TRUE(boxes.send.empty());
  const StationView view = station.View();
  EXPECT_FALSE(view.txButtonShowsOff);
  // The receive steps count as running even though the input failed to open.
  EXPECT_TRUE(view.receiveStepsRunning && view.setUpEnabled && view.speedChoiceEnabled);
  EXPECT_FALSE(view.refillRunning || view.cwIdEnabled || view.tuneEnabled);
}

TEST_F(StationTest, LostOutputReturnsToReceiveReleasedThenSaysSo) {
  Activate();
  station.ToggleTransmit();
  ASSERT_TRUE(serial.keyed);
  bool keyedDuringBox = true;
  messages.whileShown = [&] { keyedDuringBox = serial.keyed; };
  soundOut.LoseDevice();
  // This one call finds the loss, goes back to receive, releases the PTT and only then shows the
  // box.
  EXPECT_EQ(station.RefillPlayedBuffer(), RefillResult::OutputLost);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Audio Output Device Lost");
  EXPECT_FALSE(keyedDuringBox);
  EXPECT_FALSE(station.View().txButtonShowsOff);
  // The station is receiving by now, so the loss is reported once and not again by the next poll.
  EXPECT_EQ(station.RefillPlayedBuffer(), RefillResult::Idle);
}

TEST_F(StationTest, RefillFeedsTheTextWhileTransmitting) {
  Activate();
  EXPECT_EQ(station.RefillPlayedBuffer(), RefillResult::Idle);
  station.ToggleTransmit();
  boxes.send = U"HI";
  // Nothing has been played yet, so there is no free buffer and no text is taken.
  EXPECT_EQ(station.RefillPlayedBuffer(), RefillResult::Waiting);
  ASSERT_TRUE(soundOut.Finish());
  EXPECT_EQ(station.RefillPlayedBuffer(), RefillResult::Refilled);
  // One refill takes one character: "H" has moved over and "I" still waits.
  EXPECT_EQ(boxes.sent, U"H");
  // The ring still holds samples after the refill, left for later buffers.
  EXPECT_GT(station.Ring().Queued(), 0u);
}

TEST_F(StationTest, ReceiveStepsRestWhileTransmitting) {
  Activate();
  const std::vector<int16_t> audio(4096, 100);
  ASSERT_TRUE(soundIn.Deliver(audio));
  // One delivered buffer of 4096 samples is enough for a whole slot at this speed.
  EXPECT_TRUE(station.DrainOneCaptureBuffer());
  EXPECT_TRUE(station.SlotWaiting());
  station.ToggleTransmit();
  // The slot seen a moment ago is neither offered nor analysed now, so transmitting itself is what
  // holds these steps back.
  EXPECT_FALSE(station.SlotWaiting());
  EXPECT_FALSE(station.AnalyseOldestSlot());
  EXPECT_FALSE(station.DrainOneCaptureBuffer());
}

TEST_F(StationTest, ToggleButtonsActOnWhatTheyShow) {
  Activate();
  station.ToggleTransmit();
  station.ToggleTuneUp();
  EXPECT_TRUE(station.View().tuneOn);
  EXPECT_FALSE(station.View().cwIdEnabled);
  station.ToggleTransmit();
  // The speed apply stops the carrier but leaves the button as it was.
  station.SetSpeed(Speed::Cpm3);
  StationView view = station.View();
  EXPECT_FALSE(view.tuneOn);
  EXPECT_TRUE(view.tuneButtonShowsCancel);
  station.ToggleTransmit();
  // The button still shows cancel, so this press cancels instead of starting a carrier, and both
  // flags end up false.
  station.ToggleTuneUp();
  view = station.View();
  EXPECT_FALSE(view.tuneOn);
  EXPECT_FALSE(view.tuneButtonShowsCancel);

  station.ToggleBeacon();
  EXPECT_TRUE(station.View().beaconOn && station.View().BeaconIndicatorShown());
  station.ToggleBeacon();
  EXPECT_FALSE(station.View().beaconOn);
}

TEST_F(StationTest, IdentificationLocksItsButtonUntilTheLockoutEnds) {
  Activate();
  station.ToggleTransmit();
  // The lockout's length goes back to the caller, who has to time it and then call
  // EndCwIdLockout().
  const uint32_t lockout = station.SendCwId();
  EXPECT_EQ(lockout, station.Identification().LockoutMs());
  // The ring holds the identification block and nothing more.
  EXPECT_EQ(station.Ring().Queued(), station.Identification().BlockSamples().size());
  EXPECT_FALSE(station.View().cwIdEnabled);
  station.EndCwIdLockout();
  EXPECT_TRUE(station.View().cwIdEnabled);
}

TEST_F(StationTest, OneTuningReachesReceiverAndTransmitter) {
  Activate();
  station.TuneToColumn(300);
  const Tuning expected = Tuning::For(Speed::Cpm12, ClickFrequency(Speed::Cpm12, 300));
  EXPECT_EQ(station.View().tuning, expected);
  // A speed change keeps the frequency and derives bin and step again.
  station.SetSpeed(Speed::Cpm3);
  EXPECT_EQ(station.View().tuning, Tuning::For(Speed::Cpm3, expected.frequency));
}

TEST_F(StationTest, MissingConfigurationWarnsAndKeysNothing) {
  // The fixture has already written the file, so it must go before activation reads it.
  fs::remove(kConfigFileName);
  EXPECT_FALSE(station.Activate(Speed::Cpm3, DisplaySizes{600, 81, 521, 433}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(station.Settings().pttPort, "NONE");
  station.ToggleTransmit();
  // With the port set to "NONE" the toggle makes no serial call at all, not even one to open a
  // port.
  EXPECT_TRUE(serial.calls.empty());
}

TEST_F(StationTest, ShutdownReleasesTheTransmitterAndClosesEverything) {
  Activate();
  // Shut down while keyed, so that there is a PTT to release and an open output to close.
  station.ToggleTransmit();
  station.Shutdown();
  EXPECT_FALSE(serial.keyed);
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_FALSE(soundOut.IsOpen());
  EXPECT_FALSE(soundIn.IsOpen());
}

TEST_F(StationTest, TrackingReceiverFollowsAToneOffTheTuningAndMarksIt) {
  Activate();
  station.SetReceiver(ReceiverKind::Tracking);
  // A steady tone 150 Hz above the tuning, inside the search range.
  const double step = 2.0 * 3.14159265358979 * 1150.0 / 11025.0;
  std::vector<int16_t> audio(4096);
  // Counts on across the buffers, so the tone's phase has no jump where one buffer meets the next.
  size_t n = 0;
  // Twelve buffers of 4096 samples are about 4.5 s of tone, each drained and analysed before the
  // next arrives.
  for (int slot = 0; slot < 12; ++slot) {
    for (int16_t& s : audio) s = static_cast<int16_t>(8000.0 * std::sin(step * static_cast<double>(n++)));
    ASSERT_TRUE(soundIn.Deliver(audio));
    ASSERT_TRUE(station.DrainOneCaptureBuffer());
    ASSERT_TRUE(station.AnalyseOldestSlot());
  }
  const StationView view = station.View();
  EXPECT_EQ(view.receiver, ReceiverKind::Tracking);
  EXPECT_NEAR(view.trackedFrequency, 1150.0f, 10.0f);
  // The column comes from the frequency actually tracked, which may be up to 10 Hz off 1150, so
  // the marker is looked for where it was drawn.
  const int32_t column = Tuning::For(Speed::Cpm12, view.trackedFrequency).bin;
  EXPECT_EQ(waterfall.Pixel(column, waterfall.Height() - 1), kTrackMarkerColour);
  // A click starts the search afresh at the clicked frequency.
  station.TuneToFrequency(900.0f);
  // No audio has arrived since the click, so the tuning call itself must have moved the tracked
  // frequency.
  EXPECT_NEAR(station.View().trackedFrequency, 900.0f, 10.0f);
}

}  // namespace
}  // namespace qvr
