// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/station_config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "harness/temp_folder.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 protected:
  static void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists every entry of the folder, so a helper file left behind by a write would show up as an
  // extra name.
  std::set<std::string> Names(const fs::path& where) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
    return names;
  }

  test::TempFolder dir{"qvr-config"};
  fs::path file = dir / kConfigFileName;
};

TEST(StationTokens, SeparatorsFieldsAndMissingTokens) {
  struct Case {
    std::string text;
    // The parser changes a field only when its word is present, so what was there before is part
    // of each case.
    StationSettings before;
    StationSettings after;
  };
  // Neither word may be cut to a fixed length: 300 letters and a long device path have to come
  // through whole.
  const std::string longCall(300, 'K');
  const std::string longPort = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0";
  // ONLY replaces the callsign and leaves COM3 standing. A run of separators counts as one gap,
  // and words after the second are ignored. The literals with \xA0 are split because the e behind
  // it would be read as another hex digit, and the text with a NUL needs its length given, as it
  // would otherwise end at the NUL.
  const Case cases[] = {
      {"XYZ COM2 COM2", {}, {"XYZ", "COM2"}},
      {"NOCALL  COM2 COM2\n", {}, {"NOCALL", "COM2"}},
      {"", {"OLD", "COM3"}, {"OLD", "COM3"}},
      {" \t\r\n\v\f ", {"OLD", "COM3"}, {"OLD", "COM3"}},
      {"ONLY", {"OLD", "COM3"}, {"ONLY", "COM3"}},
      {"\tA\r\nB\vC\fD", {}, {"A", "B"}},
      {"pa3abc none", {}, {"pa3abc", "none"}},
      {longCall + " " + longPort + " third fourth", {}, {longCall, longPort}},
      // Bytes above 127 and NUL are not separators in a plain 8-bit file.
      {"\xE9t\xA0"
       "e COM1",
       {},
       {"\xE9t\xA0"
        "e",
        "COM1"}},
      {std::string("A\0B C", 5), {}, {std::string("A\0B", 3), "C"}},
  };
  for (const Case& c : cases) {
    StationSettings s = c.before;
    ParseStationTokens(c.text, 3, s);
    EXPECT_EQ(s.callsign, c.after.callsign) << c.text;
    EXPECT_EQ(s.pttPort, c.after.pttPort) << c.text;
  }
}

TEST_F(ConfigFileTest, ReadTellsMissingFromUnreadable) {
  StationSettings s{"OLD", "COM3"};
  EXPECT_EQ(ReadStationConfig(file, 3, s), ConfigRead::Missing);
  // The link itself exists but its target does not, and that counts as missing, not as unreadable.
  fs::create_symlink(dir / "nowhere", file);
  EXPECT_EQ(ReadStationConfig(file, 3, s), ConfigRead::Missing);
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(ReadStationConfig(file, 3, s), ConfigRead::Unreadable);
  fs::remove(file);
  // Opening a pipe for reading normally waits until someone writes to it, so a plain open would
  // hang here.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // must not hang
  EXPECT_EQ(ReadStationConfig(file, 3, s), ConfigRead::Unreadable);
  // Checked after all four failed reads: none of them may touch the settings passed in.
  EXPECT_EQ(s.callsign, "OLD");
  EXPECT_EQ(s.pttPort, "COM3");
}

TEST_F(ConfigFileTest, WrittenBytesAreReadBackExactly) {
  // Bytes above 127 and the \r\n must reach the disk unchanged. Read back, the \r, the \n and the
  // blank form one gap between callsign and port.
  const std::string bytes = "\xE9l\xE8ve\r\n COM4 COM4";
  ASSERT_TRUE(WriteStationConfig(file, bytes));
  EXPECT_EQ(Get(file), bytes);
  StationSettings s;
  EXPECT_EQ(ReadStationConfig(file, 3, s), ConfigRead::Read);
  EXPECT_EQ(s.callsign, "\xE9l\xE8ve");
  EXPECT_EQ(s.pttPort, "COM4");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{kConfigFileName});
}

TEST_F(ConfigFileTest, NewFileGetsTheUsualRightsAndOldFileKeepsItsOwn) {
  // The mask is fixed so that the result does not depend on who runs the test: 0666 without 022 is
  // 0644. It belongs to the whole process and is therefore put back.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteStationConfig(file, "A COM1 COM1"));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
  ::umask(mask);

  // Different from the 0644 of a new file, so a write that replaced the file without carrying its
  // rights over would be noticed.
  fs::permissions(file, fs::perms(0640));
  ASSERT_TRUE(WriteStationConfig(file, "B COM2 COM2"));
  EXPECT_EQ(Get(file), "B COM2 COM2");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

TEST_F(ConfigFileTest, LinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(dir / "real");
  Put(dir / "real" / "station.ini", "OLD COM1 COM1");
  fs::permissions(dir / "real" / "station.ini", fs::perms(0600));
  // A relative target counts from the folder of the link, not from the working directory, so the
  // writer has to resolve it that way.
  fs::create_symlink(fs::path("real") / "station.ini", file);  // relative, as people make them

  ASSERT_TRUE(WriteStationConfig(file, "NEW COM2 COM2"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  EXPECT_EQ(fs::read_symlink(file), fs::path("real") / "station.ini");
  EXPECT_EQ(Get(dir / "real" / "station.ini"), "NEW COM2 COM2");
  EXPECT_EQ(fs::status(dir / "real" / "station.ini").permissions(), fs::perms(0600));
  // The target's folder is looked at here, since a helper file for the replacement could have been
  // left there.
  EXPECT_EQ(Names(dir / "real"), std::set<std::string>{"station.ini"});
}

// These fail for root too, which ignores permission bits.
TEST_F(ConfigFileTest, FailedWritesLeaveEverythingAsItWas) {
  fs::create_directory(file);
  EXPECT_FALSE(WriteStationConfig(file, "A COM1 COM1"));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(fs::is_empty(file));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{kConfigFileName});

  Put(dir / "plain", "x");
  // A plain file stands where the path needs a folder, so nothing can be created below it.
  EXPECT_FALSE(WriteStationConfig(dir / "plain" / kConfigFileName, "A COM1 COM1"));
  EXPECT_EQ(Get(dir / "plain"), "x");

  // The link points to itself. Following it has to end in an error, not in an endless search.
  fs::create_symlink("loop", dir / "loop");
  EXPECT_FALSE(WriteStationConfig(dir / "loop", "A COM1 COM1"));
}

TEST_F(ConfigFileTest, WriteCutShortByTheDiskKeepsTheOldFile) {
  Put(file, "OLD COM3 COM3");
  // A file size limit binds root as well: the write stops part way, as on a
  // full disk.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the code can handle.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays, so the old value can be set again without
  // special rights.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The text is over 5000 bytes against a limit of 1000. The result is kept and checked only after
  // the limit is lifted, so that test output going to a file is not cut off as well.
  const bool written = WriteStationConfig(file, std::string(5000, 'K') + " COM1 COM1");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  // The old text survives only if the new one is completed elsewhere first; emptying the file and
  // writing into it would have lost it.
  EXPECT_EQ(Get(file), "OLD COM3 COM3");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{kConfigFileName});
}

}  // namespace
}  // namespace qvr
