// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/setup_panel.h"

#include <algorithm>

namespace qvr {

// Turns the callsign box into the config file's bytes and keeps the settings and the PTT port in
// step with that file. At OK the edited text is narrowed to bytes, size-checked, written and read
// back; only then are the settings replaced and the port reopened. Start-up runs the same read but
// falls back to defaults when it fails.
std::string BoxTextToFileBytes(std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char32_t c : text) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return bytes;
}

std::u32string FileBytesToBoxText(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  // Without the cast a signed char would sign-extend: byte 0xE9 must become U+00E9, not
  // 0xFFFFFFE9.
  for (char b : bytes) text.push_back(static_cast<unsigned char>(b));
  return text;
}

std::u32string EditCallsignBoxForOk(std::u32string text, std::size_t selectionStart, std::size_t selectionEnd,
                                    std::string_view portName) {
  std::size_t from = std::min({selectionStart, selectionEnd, text.size()});
  std::size_t to = std::min(std::max(selectionStart, selectionEnd), text.size());
  auto insert = [&](std::u32string_view piece) {
    // Only the first piece replaces the selection; afterwards from equals to, so later pieces are
    // pure insertions.
    text.replace(from, to - from, piece);
    from += piece.size();
    to = from;
  };
  const std::u32string port = FileBytesToBoxText(portName);
  // An empty box with COM1 ends as "NOCALL  COM1 COM1"; the parser skips both blanks and takes
  // NOCALL and the first COM1.
  if (text.empty()) {
    insert(U"NOCALL");
    insert(U" ");
  }
  insert(U" ");
  insert(port);
  insert(U" ");
  insert(port);
  return text;
}

bool FitsConfigFile(std::u32string_view editedBox) { return editedBox.size() <= kConfigReadLimit; }

bool LoadStationConfig(const std::filesystem::path& file, StationSettings& settings, MessageBox& messages,
                       PttKeyer& ptt) {
  switch (ReadStationConfig(file, 3, settings)) {
    case ConfigRead::Missing: messages.Show(kProgramCaption, kNoConfigText, MessageIcon::Warning); break;
    case ConfigRead::Unreadable:
      // Transmitting without keying is safe; keying a port nobody chose is not.
      messages.Show(kProgramCaption, kCannotReadConfigText, MessageIcon::Warning);
      break;
    case ConfigRead::TooLong: messages.Show(kProgramCaption, kConfigTooLongText, MessageIcon::Warning); [[fallthrough]];
    case ConfigRead::Read:
      // A file with fewer than two tokens leaves the missing fields at the caller's values.
      if (settings.pttPort != kNoPort) ptt.OpenPttPort(settings.pttPort);
      return false;
  }
  settings = StationSettings{"", kNoPort};
  return true;
}

bool ApplyStationSetUp(const std::filesystem::path& file, std::string_view fileBytes, StationSettings& settings,
                       MessageBox& messages, PttKeyer& ptt) {
  if (fileBytes.size() > kConfigReadLimit) {
    messages.Show(kProgramCaption, kCallsignTooLongText, MessageIcon::Warning);
    return false;
  }
  if (!WriteStationConfig(file, fileBytes)) {
    messages.Show(kProgramCaption, kCannotWriteConfigText, MessageIcon::Warning);
    return false;
  }
  // Reading into a copy keeps the live settings intact on failure, and supplies old values for
  // absent tokens.
  StationSettings readBack = settings;
  const ConfigRead read = ReadStationConfig(file, 2, readBack);
  if (read != ConfigRead::Read && read != ConfigRead::TooLong) {
    messages.Show(kProgramCaption, kCannotReadConfigText, MessageIcon::Warning);
    return false;
  }
  if (read == ConfigRead::TooLong) messages.Show(kProgramCaption, kConfigTooLongText, MessageIcon::Warning);
  settings = readBack;
  // Closed even when the new choice is kNoPort, so the old port does not stay open.
  ptt.ClosePttPort();
  if (settings.pttPort != kNoPort) ptt.OpenPttPort(settings.pttPort);
  return true;
}

}  // namespace qvr
