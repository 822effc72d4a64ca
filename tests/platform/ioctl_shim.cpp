// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only preload library. Pseudo-terminals refuse the modem-control
// ioctls, so a program keying one could not show what it did to DTR and RTS.
// Preloaded, this shim writes every modem-control call to the file named by
// QVR_IOCTL_LOG ("BIS 6", "BIC 6", ...) and answers success for pseudo-
// terminals; everything else goes to the kernel. It stays async-signal-safe,
// because the calls it records come from signal handlers too.
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

char gLogPath[4096];

__attribute__((constructor)) void ReadLogPath() {
  const char* path = getenv("QVR_IOCTL_LOG");
  if (path != nullptr && strlen(path) < sizeof gLogPath) strcpy(gLogPath, path);
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  // Unix98 pseudo-terminal slaves have majors 136 to 143.
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

void Record(const char* name, int bits) {
  if (gLogPath[0] == '\0') return;
  char line[32];
  size_t n = strlen(name);
  memcpy(line, name, n);
  line[n++] = ' ';
  char digits[12];
  size_t d = 0;
  unsigned value = static_cast<unsigned>(bits);
  do {
    digits[d++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (d > 0) line[n++] = digits[--d];
  line[n++] = '\n';
  const int fd = open(gLogPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, line, n);
  close(fd);
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long int request, ...) __THROW {
  va_list ap;
  va_start(ap, request);
  void* argument = va_arg(ap, void*);
  va_end(ap);

  const char* name = nullptr;
  switch (request) {
    case TIOCMBIS: name = "BIS"; break;
    case TIOCMBIC: name = "BIC"; break;
    case TIOCMSET: name = "SET"; break;
    default: break;
  }
  if (name == nullptr) return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
  Record(name, argument != nullptr ? *static_cast<const int*>(argument) : -1);
  if (IsPseudoTerminal(fd)) return 0;
  return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}
