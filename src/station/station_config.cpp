// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/station_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "station/file_descriptor.h"

namespace qvr {

namespace {

constexpr std::array<const char*, 5> kItemPorts = {"COM1", "COM2", "COM3", "COM4", kNoPort};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Where the content really lives: links are followed to the file they name,
// which may not exist yet.
std::optional<std::filesystem::path> FinalTarget(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    std::array<char, 4096> link{};
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return std::nullopt;
    const std::filesystem::path next(std::string(link.data(), static_cast<std::size_t>(n)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;  // a loop of links
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string PortNameForItem(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(kItemPorts.size())) return kNoPort;
  return kItemPorts[static_cast<std::size_t>(itemIndex)];
}

std::optional<int> ItemForPortName(std::string_view portName) {
  for (std::size_t i = 0; i < kItemPorts.size(); ++i) {
    if (portName == kItemPorts[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

void ParseStationTokens(std::string_view text, int tokenCount, StationSettings& settings) {
  std::string* fields[] = {&settings.callsign, &settings.pttPort};
  std::size_t pos = 0;
  for (int i = 0; i < tokenCount && i < 2; ++i) {
    std::string* field = fields[i];
    while (pos < text.size() && IsSeparator(text[pos])) ++pos;
    if (pos == text.size()) return;
    const std::size_t start = pos;
    while (pos < text.size() && !IsSeparator(text[pos])) ++pos;
    field->assign(text.substr(start, pos - start));
  }
}

ConfigRead ReadStationConfig(const std::filesystem::path& file, int tokenCount, StationSettings& settings) {
  // Non-blocking, so that a FIFO in the file's place cannot hang the window.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT ? ConfigRead::Missing : ConfigRead::Unreadable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ConfigRead::Unreadable;

  // One byte past the limit tells a longer file from one that just fits.
  std::string text(kConfigReadLimit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ConfigRead::Unreadable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const bool tooLong = got > kConfigReadLimit;
  text.resize(tooLong ? kConfigReadLimit : got);
  ParseStationTokens(text, tokenCount, settings);
  return tooLong ? ConfigRead::TooLong : ConfigRead::Read;
}

bool WriteStationConfig(const std::filesystem::path& file, std::string_view bytes) {
  const std::optional<std::filesystem::path> target = FinalTarget(file);
  if (!target) return false;

  struct stat old {};
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  // Renaming over a directory, device or pipe would not give a file back.
  if (exists && !S_ISREG(old.st_mode)) return false;

  const std::filesystem::path dir = target->has_parent_path() ? target->parent_path() : ".";
  std::filesystem::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = dir /
           ("." + target->filename().string() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
    // 0666 before the umask: a new file gets the same rights as any other
    // file the operator creates.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) return false;
  }
  if (raw < 0) return false;
  FileDescriptor fd(raw);

  bool ok = true;
  if (exists) {
    ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    // Only root can give the file back to another owner; anyone else ends up
    // owning the new file, as with any editor that saves this way.
    if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
      [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
    }
  }
  ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  ok = ok && ::rename(temp.c_str(), target->c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the directory.
  FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  return true;
}

}  // namespace qvr
