// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/contact_log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "station/file_descriptor.h"

namespace qvr {
namespace {

constexpr off_t kTailLimit = 64 * 1024;

std::string Why(const std::filesystem::path& file, const std::string& what, int error) {
  return "cannot " + what + " " + file.string() + ": " + std::strerror(error);
}

// Where the last whole record or the header ends: just after the last <EOR>
// or <EOH> of `tail` (any case); nullopt when it holds neither.
std::optional<size_t> EndOfLastMark(std::string_view tail) {
  std::string lower(tail);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t eor = lower.rfind("<eor>");
  const size_t eoh = lower.rfind("<eoh>");
  size_t at = std::string::npos;
  if (eor != std::string::npos) at = eor;
  if (eoh != std::string::npos && (at == std::string::npos || eoh > at)) at = eoh;
  if (at == std::string::npos) return std::nullopt;
  return at + 5;
}

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Reads the last `count` bytes before `size`.
bool ReadTail(int fd, off_t size, off_t count, std::string& tail) {
  tail.assign(static_cast<size_t>(count), '\0');
  size_t got = 0;
  while (got < tail.size()) {
    const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, size - count + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string AppendContactRecord(const std::filesystem::path& file, std::string_view header, std::string_view record,
                                const FileWrite& write) {
  std::error_code made;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), made);
  if (made) return Why(file.parent_path(), "make the folder", made.value());

  FileDescriptor fd(::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fd.get() < 0) return Why(file, "open", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Why(file, "read", errno);
  if (!S_ISREG(st.st_mode)) return file.string() + " is not a file";
  // Another copy of the program may be appending to the same log.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Why(file, "lock", errno);
  }
  // The size once the lock is held: another writer may just have added.
  if (::fstat(fd.get(), &st) != 0) return Why(file, "read", errno);
  off_t size = st.st_size;

  std::string bytes;
  if (size == 0) {
    bytes = header;
  } else {
    std::string tail;
    if (!ReadTail(fd.get(), size, std::min(size, kTailLimit), tail)) return Why(file, "read", errno);
    const std::optional<size_t> end = EndOfLastMark(tail);
    if (!end) return file.string() + " does not end with an ADIF record or header; nothing was added";
    if (!Blank(std::string_view(tail).substr(*end))) {
      // What an interrupted write left behind is no record.
      size -= static_cast<off_t>(tail.size() - *end);
      if (::ftruncate(fd.get(), size) != 0) return Why(file, "repair", errno);
      tail.resize(*end);
    }
    if (tail.back() != '\n') bytes = "\n";
  }
  bytes += record;

  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = write ? write(fd.get(), rest.data(), rest.size()) : ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      // The log goes back to what it held; the record is not there at all.
      [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), size);
      return Why(file, "write", error);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd.get()) != 0) {
    const int error = errno;
    [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), size);
    return Why(file, "write", error);
  }
  if (!fd.Close()) return Why(file, "write", errno);
  if (st.st_size == 0) {
    // A new file's name reaches the disk with its folder.
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) ::fsync(dirFd.get());
  }
  return {};
}

}  // namespace qvr
