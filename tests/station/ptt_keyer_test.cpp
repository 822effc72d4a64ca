// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ptt_keyer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"

namespace qvr {
namespace {

using Calls = std::vector<std::string>;

class PttKeyerTest : public ::testing::Test {
 protected:
  // Both fakes belong to the fixture and outlive the keyer each test makes, so their records can
  // still be read after the keyer is gone.
  FakeSerialLine line;
  FakeMessageBox messages;
};

TEST_F(PttKeyerTest, OpenReleasesAndEachSwitchIsOneCall) {
  PttKeyer ptt(line, messages);
  ptt.OpenPttPort("COM1");
  // The lines are switched off straight after the open, so the port starts with the transmitter
  // unkeyed.
  EXPECT_EQ(line.calls, (Calls{"open COM1", "lines off"}));
  ptt.KeyPtt();
  ptt.UnkeyPtt();
  ptt.KeyPtt();
  EXPECT_EQ(line.calls, (Calls{"open COM1", "lines off", "lines on", "lines off", "lines on"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PttKeyerTest, NothingReachesTheLineWhileClosed) {
  PttKeyer ptt(line, messages);
  ptt.KeyPtt();
  ptt.UnkeyPtt();
  ptt.ClosePttPort();
  EXPECT_TRUE(line.calls.empty());
}

TEST_F(PttKeyerTest, FailedOpenSaysSoOnceAndStaysClosed) {
  PttKeyer ptt(line, messages);
  line.failOpen = true;
  ptt.OpenPttPort("COM3");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA Quillon Program");
  EXPECT_EQ(messages.shown[0].text, "Cannot open COM Port");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  ptt.KeyPtt();
  ptt.UnkeyPtt();
  ptt.ClosePttPort();
  // Only the attempt itself reaches the line. After a failed open there is no release, no keying
  // and no close, and the later calls show no second message.
  EXPECT_EQ(line.calls, (Calls{"open COM3"}));
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(ptt.PttPortOpen());
}

TEST_F(PttKeyerTest, CloseThenReopenStartsReleased) {
  PttKeyer ptt(line, messages);
  ptt.OpenPttPort("COM2");
  ptt.KeyPtt();
  ptt.ClosePttPort();
  ptt.OpenPttPort("COM2");
  // A keyed port is closed without a separate release; the release comes with the next open.
  EXPECT_EQ(line.calls, (Calls{"open COM2", "lines off", "lines on", "close", "open COM2", "lines off"}));
  EXPECT_FALSE(line.keyed);
}

TEST_F(PttKeyerTest, OpeningOverAnOpenPortClosesItFirst) {
  PttKeyer ptt(line, messages);
  ptt.OpenPttPort("COM1");
  ptt.OpenPttPort("COM2");
  EXPECT_EQ(line.calls, (Calls{"open COM1", "lines off", "close", "open COM2", "lines off"}));
}

TEST_F(PttKeyerTest, EndingTheProgramClosesTheKeyedPort) {
  {
    // The inner block ends the keyer's life before the checks, so it is its destructor that has to
    // close the port.
    PttKeyer ptt(line, messages);
    ptt.OpenPttPort("COM1");
    ptt.KeyPtt();
  }
  EXPECT_EQ(line.calls.back(), "close");
  EXPECT_FALSE(line.IsOpen());
}

}  // namespace
}  // namespace qvr
