// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/utc_time.h"
#include "station/logged_contact.h"

namespace qvr {

// Whether `word` (upper-case letters, digits and '/') looks like an amateur
// callsign: a prefix of one to three letters and digits with at least one
// letter, the area digit, and one to four letters (G4ABC, PA3XYZ, 2E0ABC,
// 3DA0RU), optionally with portable parts before or after a '/' (PA/G4ABC,
// G4ABC/P). A six-character locator (JO22AB) is not taken for one.
bool LooksLikeCallsign(std::string_view word);

// The last callsign in `text` other than `ownCall` (its base, whatever the
// portable parts), upper-cased; empty when there is none. Words are split at
// every character that is no letter, digit or '/'.
std::string LastCallsignIn(std::u32string_view text, std::string_view ownCall);

// The contact as the log's dialog first shows it.
struct ContactDraft {
  // Its frequency is the dial plus the tone, 0 while the dial is unknown.
  LoggedContact contact;
  // The rig's dial frequency read over CAT, else the one the operator typed
  // last; nullopt when neither is known.
  std::optional<uint64_t> dialHz;
  bool dialFromRig = false;
  // The tuned audio tone, whole Hz: on upper sideband the signal is on the
  // air this far above the dial.
  uint64_t toneHz = 0;
};

// The frequency on the air: the dial plus the audio tone (upper sideband).
inline uint64_t AirFrequency(uint64_t dialHz, uint64_t toneHz) { return dialHz + toneHz; }

// What the contact log's dialog starts from, gathered while the contact is
// made: when it began (the first Tx ON or the first character read since
// the last logged contact) and the last callsign the reader saw.
class ContactPrefill {
 public:
  void TransmitStarted(UtcTime when);
  // A character the reader decided; blanks and undecided marks start no
  // contact, but end the word before them.
  void CharacterRead(char32_t character, UtcTime heard, std::string_view ownCall);
  // The contact was logged: the next one starts afresh.
  void ContactLogged();

  // nullopt until something was sent or read since the last contact.
  std::optional<UtcTime> Start() const { return start_; }
  // The last callsign read, also one still being read.
  std::string LastCallsign(std::string_view ownCall) const;

 private:
  void Begin(UtcTime when);

  std::optional<UtcTime> start_;
  std::string lastCallsign_;
  std::u32string word_;  // the word being read
};

}  // namespace qvr
