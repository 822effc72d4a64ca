// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the configuration file: parsed from memory and read back from
// a file, the two must agree (the file as far as it is read), and every field
// must be a whole token.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "station/station_config.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// What a field holds before reading: no token can equal it, since a token
// never holds a line break.
const std::string kUnset = "\n<unset>\n";

// A field is either untouched or a non-empty run without separators.
void CheckField(const std::string& field) {
  if (field == kUnset) return;
  if (field.empty()) std::abort();
  for (char c : field) {
    if (IsSeparator(c)) std::abort();
  }
}

const std::filesystem::path& TempFile() {
  static const std::filesystem::path path = [] {
    char dir[] = "/tmp/qvr-fuzz-config.XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    return std::filesystem::path(dir) / qvr::kConfigFileName;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int tokens : {2, 3}) {
    qvr::StationSettings parsed{kUnset, kUnset};
    qvr::ParseStationTokens(text, tokens, parsed);
    CheckField(parsed.callsign);
    CheckField(parsed.pttPort);
    if (parsed.callsign == kUnset && parsed.pttPort != kUnset) std::abort();  // token 2 without token 1

    if (tokens == 3) {
      std::FILE* f = std::fopen(TempFile().c_str(), "wb");
      if (f == nullptr) std::abort();
      if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
      std::fclose(f);
      // The file is read only as far as the limit; parsing that part must
      // give the same fields.
      const bool tooLong = size > qvr::kConfigReadLimit;
      qvr::StationSettings expected{kUnset, kUnset};
      qvr::ParseStationTokens(text.substr(0, qvr::kConfigReadLimit), tokens, expected);
      qvr::StationSettings read{kUnset, kUnset};
      const qvr::ConfigRead result = qvr::ReadStationConfig(TempFile(), tokens, read);
      if (result != (tooLong ? qvr::ConfigRead::TooLong : qvr::ConfigRead::Read)) std::abort();
      if (read.callsign != expected.callsign || read.pttPort != expected.pttPort) std::abort();
      // A port name comes back to the set-up panel as an item or as none.
      if (const auto item = qvr::ItemForPortName(read.pttPort); item && (*item < 0 || *item > 4)) std::abort();
    }
  }
  return 0;
}
