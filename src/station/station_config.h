// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvr {

// The configuration file, looked up in the working directory.
inline constexpr const char* kConfigFileName = "KORVTONE.INI";

// The station's two settings as the file holds them: 8-bit text, whole tokens
// however long.
struct StationSettings {
  std::string callsign;
  std::string pttPort;
};

inline constexpr const char* kNoPort = "NONE";

// "PTT Function" item index to the port name written: 0..3 are COM1..COM4;
// 4, no selection (-1) and anything else mean no keying.
std::string PortNameForItem(int itemIndex);
// The item that shows a stored port name (exact, case-sensitive); nullopt
// when no item matches and the group keeps its selection.
std::optional<int> ItemForPortName(std::string_view portName);

// At most this much of the file is read, whatever its size, so that a huge
// file costs neither memory nor time. The settings are no longer than a few
// dozen bytes; anything near this size is a mistake.
inline constexpr std::size_t kConfigReadLimit = 64 * 1024;

enum class ConfigRead {
  Missing,     // no such file (a dangling link counts as none)
  Read,        // read; the settings hold what the file names
  TooLong,     // longer than kConfigReadLimit: the settings hold what its
               // first kConfigReadLimit bytes name, a token running over
               // that end taken as cut there
  Unreadable,  // something is there but it cannot be read as a file
};

// Token 1 is the callsign, token 2 the port; later tokens are ignored. Blank,
// tab, CR, LF, VT and FF separate tokens; every other byte is part of one. At
// most `tokenCount` tokens are taken, and a token the text does not contain
// leaves its field as it was.
void ParseStationTokens(std::string_view text, int tokenCount, StationSettings& settings);

// Reads the file as bytes (at most kConfigReadLimit of them) and parses it.
// Settings are touched only on Read and TooLong.
ConfigRead ReadStationConfig(const std::filesystem::path& file, int tokenCount, StationSettings& settings);

// Replaces the file's content with `bytes` so that a reader sees either the
// old or the new file, never a part: written beside the target, flushed to
// disk, then renamed over it. A symbolic link stays a link and its target is
// replaced; an existing file keeps its permission bits. Returns false, with
// the old file untouched and nothing left behind, when any step fails.
bool WriteStationConfig(const std::filesystem::path& file, std::string_view bytes);

}  // namespace qvr
