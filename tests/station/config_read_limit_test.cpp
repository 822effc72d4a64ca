// SPDX-License-Identifier: GPL-3.0-or-later
// A configuration file longer than the part the program reads: the tokens
// come from that part, a token running over its end is taken as cut there,
// and the operator is told; OK never writes a file longer than that part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/temp_folder.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "station/setup_panel.h"
#include "station/station_config.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLimit = 64 * 1024;  // the documented read limit
constexpr const char* kTooLongText = "KORVTONE.INI is too long: only its first 64 KiB were read";

class ConfigReadLimitTest : public ::testing::Test {
 protected:
  void Put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
  // `head` followed by a hole up to `size` bytes: a sparse file, cheap at any
  // size. The hole reads as NUL bytes, which belong to tokens.
  void PutSparse(const std::string& head, off_t size) const {
    Put(head);
    ASSERT_EQ(::truncate(file.c_str(), size), 0);
  }

  test::TempFolder dir{"qvr-limit"};
  fs::path file = dir / kConfigFileName;
};

// Compared without printing a field of 64 KiB when they differ.
void ExpectSettings(const StationSettings& actual, const StationSettings& expected) {
  EXPECT_EQ(actual.callsign.size(), expected.callsign.size());
  EXPECT_TRUE(actual.callsign == expected.callsign) << actual.callsign.substr(0, 20);
  EXPECT_EQ(actual.pttPort.size(), expected.pttPort.size());
  EXPECT_TRUE(actual.pttPort == expected.pttPort) << actual.pttPort.substr(0, 20);
}

// Blanks up to `at`, then `text`.
std::string At(std::size_t at, const std::string& text) { return std::string(at, ' ') + text; }

TEST_F(ConfigReadLimitTest, TokensComeFromTheFirst64KiBOnly) {
  struct Case {
    const char* name;
    std::string content;
    ConfigRead result;
    StationSettings expected;  // starting from {"OLD", "COM4"}
  };
  const Case cases[] = {
      {"exactly the limit", At(kLimit - 9, "CALL COM2"), ConfigRead::Read, {"CALL", "COM2"}},
      {"one byte over, a blank", At(kLimit - 9, "CALL COM2 "), ConfigRead::TooLong, {"CALL", "COM2"}},
      {"port cut at the limit", At(kLimit - 7, "CALL COM2"), ConfigRead::TooLong, {"CALL", "CO"}},
      {"callsign cut, port beyond", At(kLimit - 3, "ABCDEF COM3"), ConfigRead::TooLong, {"ABC", "COM4"}},
      {"token ends at the limit", At(kLimit - 3, "ABC DEF COM3"), ConfigRead::TooLong, {"ABC", "COM4"}},
      {"port far beyond", "CALL" + At(100000, "COM3"), ConfigRead::TooLong, {"CALL", "COM4"}},
      {"one long token", std::string(100000, 'K'), ConfigRead::TooLong, {std::string(kLimit, 'K'), "COM4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.content);
    StationSettings s{"OLD", "COM4"};
    EXPECT_EQ(ReadStationConfig(file, 3, s), c.result);
    ExpectSettings(s, c.expected);
  }
}

// A gigabyte file is read in bounded memory: in a child whose address space
// may grow by no more than 32 MiB, reading it must still succeed.
TEST_F(ConfigReadLimitTest, GigabyteFileIsReadInBoundedMemory) {
  PutSparse("CALL COM2 ", off_t{1} << 30);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::ifstream status("/proc/self/status");
    std::string line;
    rlim_t used = 0;
    while (std::getline(status, line)) {
      if (line.rfind("VmSize:", 0) == 0) used = std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    }
    if (used == 0) ::_exit(3);
    const rlimit limit{used + (32u << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    try {
      StationSettings s;
      const bool ok =
          ReadStationConfig(file, 3, s) == ConfigRead::TooLong && s.callsign == "CALL" && s.pttPort == "COM2";
      ::_exit(ok ? 0 : 1);
    } catch (...) {
      ::_exit(2);  // out of memory
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 2: out of memory, 3: could not set the limit";
}

class ConfigTooLongPanelTest : public ConfigReadLimitTest {
 protected:
  void ExpectOneTooLongBox() const {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
    EXPECT_EQ(messages.shown[0].text, kTooLongText);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  }

  StationSettings settings;
  FakeSerialLine line;
  FakeMessageBox messages;
  PttKeyer ptt{line, messages};
};

TEST_F(ConfigTooLongPanelTest, StartUpWarnsOnceAndUsesTheTokensRead) {
  PutSparse("CALL COM2 ", off_t{1} << 30);
  EXPECT_FALSE(LoadStationConfig(file, settings, messages, ptt));
  ExpectOneTooLongBox();
  ExpectSettings(settings, {"CALL", "COM2"});
  EXPECT_EQ(line.calls, (std::vector<std::string>{"open COM2", "lines off"}));
}

// OK never writes more than the program reads back: a callsign as long as
// the file's first 64 KiB (as SetUp shows it after reading a huge file) plus
// OK's " COM2 COM2" is refused, with nothing written and nothing changed.
TEST_F(ConfigTooLongPanelTest, OkRefusesAFileLongerThanTheReadLimit) {
  Put("XYZ COM1 COM1");
  LoadStationConfig(file, settings, messages, ptt);
  line.calls.clear();

  const std::string box = std::string(kLimit, 'K') + " COM2 COM2";
  EXPECT_FALSE(FitsConfigFile(FileBytesToBoxText(box)));
  EXPECT_FALSE(ApplyStationSetUp(file, box, settings, messages, ptt));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text,
            "The callsign is too long: KORVTONE.INI would be longer than the 64 KiB the program reads. Nothing was "
            "saved.");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  ExpectSettings(settings, {"XYZ", "COM1"});
  EXPECT_TRUE(line.calls.empty());
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "XYZ COM1 COM1");
}

// Exactly the read limit is written and read back whole.
TEST_F(ConfigTooLongPanelTest, OkWritesAFileOfExactlyTheReadLimit) {
  const std::string callsign(kLimit - 10, 'K');
  const std::string box = callsign + " COM2 COM2";
  ASSERT_EQ(box.size(), kLimit);
  EXPECT_TRUE(FitsConfigFile(FileBytesToBoxText(box)));
  EXPECT_TRUE(ApplyStationSetUp(file, box, settings, messages, ptt));
  EXPECT_TRUE(messages.shown.empty());
  ExpectSettings(settings, {callsign, "COM2"});
  EXPECT_EQ(fs::file_size(file), kLimit);
  EXPECT_EQ(line.calls, (std::vector<std::string>{"open COM2", "lines off"}));
}

}  // namespace
}  // namespace qvr
