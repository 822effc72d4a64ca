// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/posix_serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/temp_folder.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

// COM numbers count from 1 and ttyS numbers from 0, so COM10 gives ttyS9. Case is ignored, the
// range is 1 to 256 without leading zeros, and absolute paths under /dev pass unchanged.
TEST(PosixSerialLineNames, ComNamesAndAbsolutePaths) {
  const std::pair<const char*, const char*> accepted[] = {
      {"COM1", "/dev/ttyS0"},
      {"com3", "/dev/ttyS2"},
      {"Com10", "/dev/ttyS9"},
      {"COM256", "/dev/ttyS255"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/serial/by-id/usb-FTDI-if00-port0"},
  };
  for (const auto& [name, path] : accepted) EXPECT_EQ(PosixSerialLine::DevicePathFor(name), path) << name;
  for (const char* refused : {"", "NONE", "none", "COM", "COM0", "COM01", "COM1x", "COM257", "COM99999999999", "CON1",
                              "ttyS0", "dev/ttyS0", "./COM1", " COM1"}) {
    EXPECT_EQ(PosixSerialLine::DevicePathFor(refused), std::nullopt) << refused;
  }
  // The length of 11 keeps the embedded null in the string. As a C string the path would end there
  // and name /dev/tty instead.
  EXPECT_EQ(PosixSerialLine::DevicePathFor(std::string("/dev/tty\0S0", 11)), std::nullopt);
}

// One modem-control call as the line made it.
struct LineCall {
  int fd;
  unsigned long request;
  int bits;
  // Member-by-member equality lets a test compare a whole call log at once.
  bool operator==(const LineCall&) const = default;
};

// A pseudo-terminal stands in for the port. It refuses the modem-control
// ioctls, so the seam records them and answers success; every other ioctl
// reaches the kernel.
class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer, so the name is copied into a string. The slave can be
    // opened only after grantpt and unlockpt.
    slave = ::ptsname(master);
  }
  void TearDown() override { ::close(master); }

  // Lines made with this share one log, so calls from two lines appear in the order they were
  // made. The callable holds the fixture's pointer and must not outlive it.
  PosixSerialLine::IoctlCall Recorder() {
    return [this](int fd, unsigned long request, void* argument) {
      if (request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET) {
        // The bits are copied out now, because the argument points at the caller's integer.
        calls.push_back({fd, request, *static_cast<int*>(argument)});
        return 0;
      }
      return ::ioctl(fd, request, argument);
    };
  }
  std::vector<unsigned long> Requests() const {
    std::vector<unsigned long> r;
    for (const LineCall& c : calls) r.push_back(c.request);
    return r;
  }

  int master = -1;
  std::string slave;
  std::vector<LineCall> calls;
  // On Linux DTR is 2 and RTS is 4, so both together are 6.
  static constexpr int kBoth = TIOCM_DTR | TIOCM_RTS;
};

TEST_F(PtyLineTest, OpenDropsLinesAndEverySwitchIsOneCallOnBoth) {
  PosixSerialLine line(Recorder());
  ASSERT_TRUE(line.Open(slave));
  EXPECT_TRUE(line.IsOpen());
  ASSERT_EQ(calls.size(), 1u);
  // The descriptor is learned from the recorded call, to check later that Close really closed it.
  const int fd = calls[0].fd;
  EXPECT_EQ(calls[0], (LineCall{fd, TIOCMBIC, kBoth}));

  line.SetKeyLines(true);
  line.SetKeyLines(false);
  line.SetKeyLines(true);
  // The line is keyed at this point, so Close must add a release of its own: the fifth call in the
  // list below.
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(calls, (std::vector<LineCall>{{fd, TIOCMBIC, kBoth},
                                          {fd, TIOCMBIS, kBoth},
                                          {fd, TIOCMBIC, kBoth},
                                          {fd, TIOCMBIS, kBoth},
                                          {fd, TIOCMBIC, kBoth}}));
  // This must come before anything else opens a file, which could be given the same number.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "descriptor left open";

  // On a closed line both calls do nothing, so the count stays at five.
  line.SetKeyLines(true);
  line.Close();
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(PtyLineTest, SecondOpenerIsRefusedUntilTheFirstCloses) {
  PosixSerialLine first(Recorder());
  PosixSerialLine second(Recorder());
  ASSERT_TRUE(first.Open(slave));
  first.SetKeyLines(true);
  EXPECT_FALSE(second.Open(slave));
  EXPECT_FALSE(second.IsOpen());
  // The refused opener must not have released the holder's transmitter.
  EXPECT_EQ(Requests(), (std::vector<unsigned long>{TIOCMBIC, TIOCMBIS}));

  first.Close();
  EXPECT_TRUE(second.Open(slave));
}

TEST_F(PtyLineTest, SettingsStayButHangUpOnCloseIsTurnedOn) {
  // Terminal settings belong to the device, not to a descriptor, so this second one can set them
  // beforehand and read what Open changed.
  const int watcher = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(watcher, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(watcher, &before), 0);
  ::cfsetspeed(&before, B4800);
  // The character size is a field of several bits, so it is cleared before CS7 is put in.
  before.c_cflag &= ~(HUPCL | CSIZE | PARENB);
  before.c_cflag |= CS7 | PARENB | CRTSCTS;
  ASSERT_EQ(::tcsetattr(watcher, TCSANOW, &before), 0);
  // A pseudo-terminal keeps only some of the bits: compare with what it holds.
  ASSERT_EQ(::tcgetattr(watcher, &before), 0);
  // If hang-up on close were already set, the comparison below could not show that Open turns it
  // on.
  ASSERT_EQ(before.c_cflag & HUPCL, 0u);

  PosixSerialLine line(Recorder());
  ASSERT_TRUE(line.Open(slave));
  termios after{};
  ASSERT_EQ(::tcgetattr(watcher, &after), 0);
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B4800));
  EXPECT_EQ(after.c_cflag, before.c_cflag | HUPCL);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  line.Close();
  ::close(watcher);
}

TEST_F(PtyLineTest, NamesThatAreNotTerminalsAreRefusedAndNothingIsCreated) {
  const test::TempFolder folder("qvr-serial");
  const fs::path& dir = folder.Path();
  std::ofstream(dir / "plain") << "x";
  fs::create_directory(dir / "folder");
  fs::create_symlink("/dev/null", dir / "null-link");
  const fs::path cwd = fs::current_path();
  // The bare names "plain" and "missing" mean these entries only from inside the folder.
  fs::current_path(dir);

  for (const std::string& name :
       {(dir / "plain").string(), (dir / "folder").string(), (dir / "missing").string(), std::string("plain"),
        std::string("missing"), std::string("/dev/null"), (dir / "null-link").string(), std::string("NONE")}) {
    PosixSerialLine line(Recorder());
    EXPECT_FALSE(line.Open(name)) << name;
    EXPECT_FALSE(line.IsOpen()) << name;
  }
  EXPECT_TRUE(calls.empty()) << "modem lines touched on a device that is no port";
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(fs::exists(dir / "NONE"));
  // The three entries are plain, folder and null-link, all made by the test itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

  // The checks since the change of directory are EXPECT, which carry on after a failure, so this
  // line is still reached.
  fs::current_path(cwd);
}

TEST_F(PtyLineTest, LinesThatCannotBeSwitchedRefuseTheOpen) {
  PosixSerialLine line;  // the real ioctl: a pseudo-terminal has no modem lines
  EXPECT_FALSE(line.Open(slave));
  EXPECT_FALSE(line.IsOpen());
  // The refused line still exists here, so the port must have been freed by the failed Open
  // itself, not by a destructor.
  PosixSerialLine next(Recorder());
  EXPECT_TRUE(next.Open(slave)) << "the refused open left the port locked";
}

}  // namespace
}  // namespace qvr
