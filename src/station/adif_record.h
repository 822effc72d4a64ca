// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/utc_time.h"
#include "station/logged_contact.h"

namespace qvr {

// The contact log's format: ADI files of the amateur radio interchange
// format, version 3.1.0. A field is <NAME:length>value, the length in
// bytes; a record ends with <EOR>, the header with <EOH>.
inline constexpr const char* kAdifVersion = "3.1.0";
inline constexpr const char* kAdifProgramId = "QuillonVR";
// Very slow Feld Hell (3, 6 or 12 characters per minute) is logged as the
// mode HELL with its submode SLOWHELL.
inline constexpr const char* kHellMode = "HELL";
inline constexpr const char* kSlowHellSubmode = "SLOWHELL";

// The band whose edges (inclusive) hold `hz`, by the format's band table;
// nullopt for 0 (unknown) or a frequency outside every band.
std::optional<std::string_view> AdifBandFor(uint64_t hz);

// "144.301" for 144301000 Hz: MHz with the digits down to the Hz that are
// not trailing zeros, at least three decimals.
std::string AdifMegahertz(uint64_t hz);

// The file's header: a line of text for people, then the format version,
// the program's name and version and when the file was made, and <EOH>.
std::string AdifHeader(UtcTime created, std::string_view programVersion);

// Why the contact cannot be written, or an empty string: a text field of
// the format holds ASCII characters 32 to 126 only, and a record needs the
// other station's call and the own one.
std::string AdifProblem(const LoggedContact& contact);

// One record on one line, ending in <EOR> and a line feed. Empty fields are
// left out; so are the band and the frequency when the frequency is
// unknown, and the band when no band holds it. Call AdifProblem first: the
// record is only valid for a contact it accepts.
std::string AdifRecord(const LoggedContact& contact);

}  // namespace qvr
