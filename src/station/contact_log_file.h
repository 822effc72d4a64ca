// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qvr {

// The contact log's file, in the log folder.
inline constexpr const char* kContactLogFileName = "quillonvr.adi";

// How the log's bytes reach the file: ::write when empty, or a failing
// stand-in in tests.
using FileWrite = std::function<ssize_t(int fd, const void* bytes, size_t size)>;

// Appends one record to the log `file`, made with `header` first when it is
// missing or empty; the folder is made when missing. Returns why the record
// could not be added (the file's name and the system's reason), or an empty
// string.
//
// A record is added whole or not at all: it goes to the end in one append,
// is flushed to the disk before success is reported, and a write that fails
// part way is cut off again, so the log keeps exactly what it held. A tail
// left by a crash in the middle of an earlier write (bytes after the last
// <EOR> or <EOH>) is cut off before the record is added, so it cannot swallow
// the new record. A file whose last 64 KiB hold neither mark is not the
// program's log and is left alone. Two programs appending at once take
// turns (an exclusive lock on the file).
std::string AppendContactRecord(const std::filesystem::path& file, std::string_view header, std::string_view record,
                                const FileWrite& write = {});

}  // namespace qvr
