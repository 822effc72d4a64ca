// SPDX-License-Identifier: GPL-3.0-or-later
// The station keying a rig through the real hamlib path: Tx ON keys it, and
// every way out of transmitting releases it, as hamlib's rig daemon reports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness/temp_folder.h"
#include "platform/fake/empty_send_boxes.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/hamlib/hamlib_ptt_line.h"
#include "platform/memory/pixel_surface.h"
#include "rigctld_server.h"
#include "station/station.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

// The station's services, in a working directory whose KORVTONE.INI names
// COM1, so a serial open would show if the wrong method keyed.
struct StationParts {
  // The station acts on these very objects: the tests read messages and serial after driving it. A
  // StationParts is therefore declared before its station, so that the station is destroyed first.
  FakeMessageBox messages;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  PixelSurface waterfall{600, 81};
  PixelSurface plot{521, 433};
  EmptySendBoxes boxes;
  HamlibPttLines rigLines;

  std::unique_ptr<Station> Make(const PttSettings& ptt) {
    // The braces pass the fakes in the order StationServices declares its members.
    auto station =
        std::make_unique<Station>(StationServices{messages, soundIn, soundOut, serial, waterfall, plot, boxes});
    station->SetPttLineMaker(rigLines);
    // The method is chosen before Activate, so that a station made for a rig never touches the
    // file's COM1; the tests expect the serial log to stay empty then.
    station->ChoosePttMethod(ptt);
    // These sizes repeat those of the waterfall and plot surfaces above; change them together.
    station->Activate(Speed::Cpm12, DisplaySizes{600, 81, 521, 433});
    return station;
  }
};

class HamlibStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Ready());
    // The working directory belongs to the whole process. Without the saved path, later tests
    // would run inside this test's temporary folder.
    previous = fs::current_path();
    fs::current_path(dir.Path());
    // The name is relative, so this must follow the change of directory. The unnamed stream closes
    // at the end of the statement, so the text is on disk before a station is made.
    std::ofstream(kConfigFileName) << "PA3XYZ COM1 COM1";
    cat.method = PttMethod::HamlibCat;
    cat.rigModel = 2;
    cat.rigPort = rig.Address();
  }
  void TearDown() override { fs::current_path(previous); }

  // GoogleTest builds a new fixture for each test, so a daemon stopped by one test is running
  // again for the next.
  test::RigctldServer rig;
  test::TempFolder dir{"qvr-hamlib"};
  fs::path previous;
  PttSettings cat;
};

TEST_F(HamlibStationTest, TxOnKeysTheRigAndEveryWayOutReleasesIt) {
  enum class Way { TxOff, Shutdown, OutputLost, StationDestroyed };
  const struct {
    const char* what;
    Way way;
  } ways[] = {
      {"Tx OFF", Way::TxOff},
      {"Exit and window close (Shutdown)", Way::Shutdown},
      {"sound output lost", Way::OutputLost},
      {"station destroyed", Way::StationDestroyed},
  };
  for (const auto& w : ways) {
    StationParts parts;
    auto station = parts.Make(cat);
    // Without an open line the later "released" checks would pass on a rig that was never keyed.
    ASSERT_TRUE(station->PttOpen()) << w.what;
    EXPECT_EQ(rig.Ptt(), false) << w.what;
    station->ToggleTransmit();
    EXPECT_EQ(rig.Ptt(), true) << w.what;
    switch (w.way) {
      case Way::TxOff: station->ToggleTransmit(); break;
      case Way::Shutdown:
        station->Shutdown();
        EXPECT_FALSE(station->PttOpen()) << w.what;
        break;
      case Way::OutputLost:
        // The loss is reported by the next refill, and the rig must be released by then without Tx
        // OFF or Shutdown.
        parts.soundOut.LoseDevice();
        EXPECT_EQ(station->RefillPlayedBuffer(), RefillResult::OutputLost) << w.what;
        break;
      // The station pointer is null from here on, so the checks after the switch use only the rig
      // and the parts.
      case Way::StationDestroyed: station.reset(); break;
    }
    EXPECT_EQ(rig.Ptt(), false) << w.what;
    // The file's serial port is not the keyed path under a rig method.
    EXPECT_TRUE(parts.serial.calls.empty()) << w.what;
  }
}

TEST_F(HamlibStationTest, PttTestKeysInReceiveOnlyAndEndsReleased) {
  StationParts parts;
  auto station = parts.Make(cat);
  ASSERT_TRUE(station->StartPttTest());
  EXPECT_EQ(rig.Ptt(), true);
  // A test that is already running refuses a second start and stays keyed.
  EXPECT_FALSE(station->StartPttTest());
  // Another method chosen during the test releases the rig first.
  PttSettings none;
  ASSERT_TRUE(station->ChoosePttMethod(none));
  EXPECT_EQ(rig.Ptt(), false);
  EXPECT_FALSE(station->PttTestRunning());
  ASSERT_TRUE(station->ChoosePttMethod(cat));
  ASSERT_TRUE(station->StartPttTest());
  station->EndPttTest();
  EXPECT_EQ(rig.Ptt(), false);

  // While transmitting, both a PTT test and a change of method are refused, so the keyed line
  // cannot be swapped out.
  station->ToggleTransmit();
  EXPECT_FALSE(station->StartPttTest());
  EXPECT_FALSE(station->ChoosePttMethod(none));
  // A test that ends during a transmission leaves the transmitter keyed.
  station->ToggleTransmit();
  ASSERT_TRUE(station->StartPttTest());
  station->ToggleTransmit();  // Tx ON takes over
  station->EndPttTest();
  EXPECT_EQ(rig.Ptt(), true);
  station->ToggleTransmit();
  EXPECT_EQ(rig.Ptt(), false);
  // The refusals above are told by return value alone, not by a message box.
  EXPECT_TRUE(parts.messages.shown.empty());
}

TEST_F(HamlibStationTest, Cm108WithoutDeviceSaysSoOnceAndKeysNothing) {
  PttSettings cm108;
  cm108.method = PttMethod::Cm108;
  // Nothing creates this path, so the open fails; the last check also shows that trying to open it
  // left no file behind.
  cm108.hidrawPath = (dir / "hidraw9").string();
  StationParts parts;
  auto station = parts.Make(cm108);
  ASSERT_EQ(parts.messages.shown.size(), 1u);
  EXPECT_EQ(parts.messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(parts.messages.shown[0].text, "Cannot open the CM108 device for PTT");
  EXPECT_FALSE(station->PttOpen());
  // On and then off again: neither toggle may repeat the message that Make already caused.
  station->ToggleTransmit();
  station->ToggleTransmit();
  EXPECT_EQ(parts.messages.shown.size(), 1u);
  EXPECT_TRUE(parts.serial.calls.empty());
  EXPECT_FALSE(fs::exists(cm108.hidrawPath));
}

TEST_F(HamlibStationTest, RigLostWhileReceivingIsSaidWhenKeyingFails) {
  StationParts parts;
  auto station = parts.Make(cat);
  ASSERT_TRUE(station->PttOpen());
  // The line was opened while the daemon ran, so the loss first shows when Tx ON tries to key.
  rig.Stop();
  station->ToggleTransmit();
  ASSERT_GE(parts.messages.shown.size(), 1u);
  EXPECT_EQ(parts.messages.shown[0].text, "Cannot key the transmitter");
}

TEST_F(HamlibStationTest, SerialLinesChosenAgainKeyTheFilesPort) {
  StationParts parts;
  auto station = parts.Make(cat);
  ASSERT_TRUE(station->ChoosePttMethod(PttSettings{}));
  // The log covers the fake's whole life, so this also proves that the serial port was untouched
  // while the rig method was chosen.
  EXPECT_EQ(parts.serial.calls, (std::vector<std::string>{"open COM1", "lines off"}));
  station->ToggleTransmit();
  EXPECT_EQ(rig.Ptt(), false);
  EXPECT_TRUE(parts.serial.keyed);
}

}  // namespace
}  // namespace qvr
