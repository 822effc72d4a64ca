// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/posix_serial_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/ptt_signal_guard.h"

namespace qvr {

namespace {

int SystemIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }

bool IsCharacterDevice(const struct stat& st) { return S_ISCHR(st.st_mode); }

// Highest COM number taken; far above any real machine, low enough that the
// device number cannot overflow.
constexpr unsigned kHighestComPort = 256;

}  // namespace

PosixSerialLine::PosixSerialLine() : ioctl_(SystemIoctl) {}

PosixSerialLine::PosixSerialLine(IoctlCall ioctlCall) : ioctl_(std::move(ioctlCall)) {}

PosixSerialLine::~PosixSerialLine() { Close(); }

std::optional<std::string> PosixSerialLine::DevicePathFor(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!name.empty() && name.front() == '/') return std::string(name);
  if (name.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = static_cast<char>(name[i] & ~0x20);  // upper case for letters
    if (c != "COM"[i]) return std::nullopt;
  }
  const std::string_view digits = name.substr(3);
  if (digits.size() > 3 || digits.front() == '0') return std::nullopt;
  unsigned number = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(d - '0');
  }
  if (number > kHighestComPort) return std::nullopt;
  return "/dev/ttyS" + std::to_string(number - 1);
}

int PosixSerialLine::SwitchLines(int fd, bool on) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  return ioctl_(fd, on ? TIOCMBIS : TIOCMBIC, &lines);
}

bool PosixSerialLine::Open(const std::string& portName) {
  Close();
  const std::optional<std::string> path = DevicePathFor(portName);
  if (!path) return false;
  // Looked at before opening: opening some devices has effects of its own,
  // and a name must never create a file.
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0 || !IsCharacterDevice(st)) return false;

  const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  auto refuse = [fd] {
    ::close(fd);
    return false;
  };
  termios settings{};
  if (::fstat(fd, &st) != 0 || !IsCharacterDevice(st)) return refuse();
  // Reading the terminal settings is the terminal test.
  if (ioctl_(fd, TCGETS, &settings) != 0) return refuse();
  // Someone else's port is not touched: its lines may be keying a transmitter.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse();
  if (ioctl_(fd, TIOCEXCL, nullptr) != 0) return refuse();
  // Linux raised both lines as it opened the port: drop them before anything
  // else, and refuse a device whose lines cannot be switched.
  if (SwitchLines(fd, false) != 0) return refuse();
  if ((settings.c_cflag & HUPCL) == 0) {
    settings.c_cflag |= HUPCL;
    ioctl_(fd, TCSETS, &settings);
  }
  fd_ = fd;
  GuardPttFd(fd_);
  return true;
}

void PosixSerialLine::SetKeyLines(bool on) {
  if (IsOpen()) SwitchLines(fd_, on);
}

void PosixSerialLine::Close() {
  if (!IsOpen()) return;
  SwitchLines(fd_, false);
  UnguardPttFd(fd_);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace qvr
