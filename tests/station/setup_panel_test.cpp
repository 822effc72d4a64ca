// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/setup_panel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "harness/temp_folder.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

TEST(PortItems, MappingBothWays) {
  // Items 0 to 3 are ports and everything else tried gives NONE, including -1 for no selection.
  const std::pair<int, const char*> items[] = {{0, "COM1"}, {1, "COM2"},  {2, "COM3"}, {3, "COM4"},
                                               {4, "NONE"}, {-1, "NONE"}, {5, "NONE"}};
  for (const auto& [item, port] : items) EXPECT_EQ(PortNameForItem(item), port) << item;
  // The way back is checked for 0 to 4 only: -1 and 5 also give NONE, which leads back to 4.
  for (int item = 0; item <= 4; ++item) EXPECT_EQ(ItemForPortName(PortNameForItem(item)), item);
  // Names must match to the letter, so case and a trailing blank matter. An unknown name gives no
  // item at all, which keeps it apart from a chosen NONE.
  for (const char* other : {"none", "com1", "COM5", "COM1 ", "", "/dev/ttyUSB0"}) {
    EXPECT_EQ(ItemForPortName(other), std::nullopt) << other;
  }
}

TEST(CallsignBoxEdit, PiecesGoInAtTheCaret) {
  struct Case {
    const char* name;
    std::u32string text;
    // The two ends may come in either order and may lie past the end of the text: 3 and 1 select
    // the same as 1 and 3, and 99 in a text of two letters means its end.
    std::size_t selStart, selEnd;
    const char* port;
    std::u32string expected;
  };
  // The piece put in is a blank, the port, a blank and the port again, and it replaces any
  // selection: ABCD with 1 to 3 selected keeps A and D around it. An empty box first gets NOCALL
  // and a blank of its own, hence the two blanks in that row. Nothing is put between the piece and
  // the text after the caret, so COM1 and CD run together.
  const Case cases[] = {
      {"after the callsign", U"XYZ", 3, 3, "COM2", U"XYZ COM2 COM2"},
      {"empty box", U"", 0, 0, "COM2", U"NOCALL  COM2 COM2"},
      {"lower case kept", U"pa3abc", 6, 6, "COM1", U"pa3abc COM1 COM1"},
      {"caret in the middle", U"ABCD", 2, 2, "COM1", U"AB COM1 COM1CD"},
      {"single blank is not empty", U" ", 1, 1, "COM1", U"  COM1 COM1"},
      {"selection replaced", U"ABCD", 1, 3, "COM1", U"A COM1 COM1D"},
      {"selection made backwards", U"ABCD", 3, 1, "COM1", U"A COM1 COM1D"},
      {"caret at the start", U"ABCD", 0, 0, "NONE", U" NONE NONEABCD"},
      {"caret past the end", U"AB", 99, 99, "COM3", U"AB COM3 COM3"},
      {"line break kept", U"AB\nCD", 5, 5, "COM4", U"AB\nCD COM4 COM4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditCallsignBoxForOk(c.text, c.selStart, c.selEnd, c.port), c.expected) << c.name;
  }
}

TEST(CallsignBoxText, LatinOneBytesAndQuestionMarksBeyond) {
  // U+00FF is the last character that fits in one byte. The two beyond it become one question mark
  // each, since the box text holds whole code points and the emoji is not a pair.
  EXPECT_EQ(BoxTextToFileBytes(U"K\u00E9\u0141\U0001F600\u00FF\n"), "K\xE9??\xFF\n");
  // Each byte becomes the code point of the same number, so 0x80 turns into U+0080 and not into a
  // Windows code page character.
  EXPECT_EQ(FileBytesToBoxText("on\xE9\x80"), U"on\u00E9\u0080");
}

// The window's OK and start-up steps, run against a real file, a fake port
// and a fake message box.
class SetUpPanelTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the next line of a test runs.
  void Put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
  std::string Get() const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Goes the way of the OK button: edit the box text, turn it into file bytes, then write and
  // apply. The caret is passed as both ends, which means no selection.
  bool Ok(const std::u32string& box, std::size_t caret, int item) {
    const std::u32string edited = EditCallsignBoxForOk(box, caret, caret, PortNameForItem(item));
    return ApplyStationSetUp(file, BoxTextToFileBytes(edited), settings, messages, ptt);
  }

  test::TempFolder dir{"qvr-setup"};
  fs::path file = dir / kConfigFileName;
  StationSettings settings;
  FakeSerialLine line;
  FakeMessageBox messages;
  // Last on purpose: it is bound to the line and the message box above, so it must be made after
  // them and destroyed before them.
  PttKeyer ptt{line, messages};
};

TEST_F(SetUpPanelTest, StartUpWithoutFileWarnsOnceAndKeysNothing) {
  // True means that the program runs without a configuration. A file that was read gives false
  // even when its port cannot be opened, as the next test shows.
  EXPECT_TRUE(LoadStationConfig(file, settings, messages, ptt));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "No Configuration File !\nRun Set Up if you want to\n use program to  Transmit");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(settings.callsign, "");
  EXPECT_EQ(settings.pttPort, "NONE");
  EXPECT_TRUE(line.calls.empty());
  // Starting up only reads; the file first comes into being with OK.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SetUpPanelTest, StartUpReadsTheFile) {
  struct Case {
    const char* content;
    bool failOpen;
    StationSettings expected;
    Calls calls;
    std::size_t boxes;
  };
  // Only the exact word NONE keeps the port shut, so none in small letters is tried as a port
  // name. The last row has no third word and is read all the same.
  const Case cases[] = {
      {"XYZ COM2 COM2", false, {"XYZ", "COM2"}, {"open COM2", "lines off"}, 0},
      {"XYZ NONE NONE\n", false, {"XYZ", "NONE"}, {}, 0},
      // An empty name is not "NONE": the open is tried and fails.
      {"", true, {"", ""}, {"open "}, 1},
      {"XYZ none none", true, {"XYZ", "none"}, {"open none"}, 1},
      {"XYZ COM3", true, {"XYZ", "COM3"}, {"open COM3"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Put(c.content);
    // Fresh objects for each row, so that settings, calls and messages of one case cannot show up
    // in the next.
    StationSettings s;
    FakeSerialLine serial;
    FakeMessageBox boxes;
    PttKeyer keyer(serial, boxes);
    serial.failOpen = c.failOpen;
    EXPECT_FALSE(LoadStationConfig(file, s, boxes, keyer));
    EXPECT_EQ(s.callsign, c.expected.callsign);
    EXPECT_EQ(s.pttPort, c.expected.pttPort);
    EXPECT_EQ(serial.calls, c.calls);
    ASSERT_EQ(boxes.shown.size(), c.boxes);
    if (c.boxes) {
      // This caption is the keyer's own and differs from the one for a missing file, so it tells
      // that the box came from the failed open.
      EXPECT_EQ(boxes.shown[0].caption, "KORVA Quillon Program");
    }
  }
}

TEST_F(SetUpPanelTest, UnreadableFileRunsLikeNoFileButSaysWhy) {
  // A directory of that name exists but cannot be read as a file, whatever rights the user has.
  fs::create_directory(file);
  // The old values have to go: after a failed load the station has no callsign and no port, though
  // the plain file reader leaves the settings it is given alone.
  settings = {"OLD", "COM1"};
  EXPECT_TRUE(LoadStationConfig(file, settings, messages, ptt));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot read KORVTONE.INI");
  EXPECT_EQ(settings.callsign, "");
  EXPECT_EQ(settings.pttPort, "NONE");
  EXPECT_TRUE(line.calls.empty());
}

TEST_F(SetUpPanelTest, OkWritesReadsBackAndReopens) {
  struct Case {
    const char* name;
    std::u32string box;
    std::size_t caret;
    int item;
    std::string file;
    StationSettings expected;
  };
  // The settings expected are what the written file says, not what was typed. A single blank gives
  // a file whose first word is COM1, so COM1 becomes the callsign as well. With the caret in the
  // middle the third word is COM1CD, which is ignored.
  const Case cases[] = {
      {"empty box", U"", 0, 1, "NOCALL  COM2 COM2", {"NOCALL", "COM2"}},
      {"lower case", U"pa3abc", 6, 0, "pa3abc COM1 COM1", {"pa3abc", "COM1"}},
      {"caret in the middle", U"ABCD", 2, 0, "AB COM1 COM1CD", {"AB", "COM1"}},
      {"single blank", U" ", 1, 0, "  COM1 COM1", {"COM1", "COM1"}},
      {"no item selected", U"XYZ", 3, -1, "XYZ NONE NONE", {"XYZ", "NONE"}},
      {"long callsign kept whole",
       U"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       26,
       3,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ COM4 COM4",
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "COM4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.calls.clear();
    EXPECT_TRUE(Ok(c.box, c.caret, c.item));
    EXPECT_EQ(Get(), c.file);
    EXPECT_EQ(settings.callsign, c.expected.callsign);
    EXPECT_EQ(settings.pttPort, c.expected.pttPort);
    if (c.expected.pttPort == "NONE") {
      EXPECT_FALSE(ptt.PttPortOpen());
    } else {
      // The keyer is shared by all rows, so from the second row on a close can come before the
      // open. Only the last two calls are compared, and this check keeps end() - 2 inside the
      // list.
      ASSERT_GE(line.calls.size(), 2u);
      EXPECT_EQ((Calls{line.calls.end() - 2, line.calls.end()}), (Calls{"open " + c.expected.pttPort, "lines off"}));
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SetUpPanelTest, OkWithSamePortOrNoneClosesFirst) {
  Put("XYZ COM1 COM1");
  LoadStationConfig(file, settings, messages, ptt);
  ptt.KeyPtt();
  line.calls.clear();

  EXPECT_TRUE(Ok(U"XYZ", 3, 0));
  // The same port is closed and opened again all the same, and that also releases the transmitter
  // keyed above.
  EXPECT_EQ(line.calls, (Calls{"close", "open COM1", "lines off"}));
  EXPECT_FALSE(line.keyed);

  line.calls.clear();
  // Item 4 is NONE: the open port is closed and no other is opened, so the KeyPtt after it has no
  // line to reach.
  EXPECT_TRUE(Ok(U"XYZ", 3, 4));
  EXPECT_EQ(line.calls, (Calls{"close"}));
  ptt.KeyPtt();
  EXPECT_EQ(line.calls, (Calls{"close"}));
}

TEST_F(SetUpPanelTest, FailedWriteChangesNothingElse) {
  Put("XYZ COM1 COM1");
  LoadStationConfig(file, settings, messages, ptt);
  line.calls.clear();
  const fs::path blocked = dir / "blocked";
  fs::create_directory(blocked);  // a directory where the file should be fails even for root

  const std::u32string edited = EditCallsignBoxForOk(U"NEW", 3, 3, "COM2");
  // The file is written before anything else is touched. When that fails, the settings are not
  // read back and COM1 stays open without a single call to the line.
  EXPECT_FALSE(ApplyStationSetUp(blocked, BoxTextToFileBytes(edited), settings, messages, ptt));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "Cannot write KORVTONE.INI");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(settings.callsign, "XYZ");
  EXPECT_EQ(settings.pttPort, "COM1");
  EXPECT_TRUE(line.calls.empty());
  EXPECT_TRUE(ptt.PttPortOpen());
}

}  // namespace
}  // namespace qvr
