// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "station/ptt_keyer.h"
#include "station/station_config.h"

namespace qvr {

inline constexpr const char* kNoConfigText =
    "No Configuration File !\nRun Set Up if you want to\n use program to  Transmit";
inline constexpr const char* kCannotWriteConfigText = "Cannot write KORVTONE.INI";
inline constexpr const char* kCannotReadConfigText = "Cannot read KORVTONE.INI";
inline constexpr const char* kConfigTooLongText = "KORVTONE.INI is too long: only its first 64 KiB were read";
inline constexpr const char* kCallsignTooLongText =
    "The callsign is too long: KORVTONE.INI would be longer than the 64 KiB the program reads. Nothing was saved.";

// The callsign box holds Unicode text; the file holds bytes. Characters 0..255
// are that byte; anything above cannot be stored and becomes '?'.
std::string BoxTextToFileBytes(std::u32string_view text);
// File bytes back into the box, one character per byte.
std::u32string FileBytesToBoxText(std::string_view bytes);

// What OK does to the callsign box before writing it: an empty box first gets
// "NOCALL" and a blank at the caret, then " P P" goes in at the caret, the
// first piece replacing the selection. Caret and selection are positions in
// `text` (code points); selectionStart == selectionEnd means no selection,
// and either may be the caret. Out-of-range positions count as the end.
std::u32string EditCallsignBoxForOk(std::u32string text, std::size_t selectionStart, std::size_t selectionEnd,
                                    std::string_view portName);

// Whether OK's edited callsign box, written as the file (one byte per
// character), is short enough to be read back whole.
bool FitsConfigFile(std::u32string_view editedBox);

// Start-up: reads the settings, or sets the defaults and tells the operator
// when the file is missing or unreadable, and opens the port the file names.
// A file too long to read whole is used as far as it was read, with a
// warning. Returns true when the window must select the "NONE" item.
bool LoadStationConfig(const std::filesystem::path& file, StationSettings& settings, MessageBox& messages,
                       PttKeyer& ptt);

// OK after the box has been edited: writes `fileBytes`, reads the file back
// into the settings and replaces the open port. Bytes longer than the program
// reads back (kConfigReadLimit) are refused: the next start would lose the
// port. When the bytes are refused or the file cannot be written or read
// back, says so and changes nothing else; returns false, and the window skips
// its remaining steps.
bool ApplyStationSetUp(const std::filesystem::path& file, std::string_view fileBytes, StationSettings& settings,
                       MessageBox& messages, PttKeyer& ptt);

}  // namespace qvr
