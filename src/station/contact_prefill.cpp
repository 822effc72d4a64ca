// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/contact_prefill.h"

#include <algorithm>
#include <vector>

#include "rx/read_text.h"

namespace qvr {
namespace {

// PA/G4ABC/P with a base of eight characters and two portable parts of four.
constexpr size_t kLongestCallsign = 18;

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters outside a..z come back unchanged, so an accented letter stays outside A..Z and ends a
// word in IsWordCharacter().
char32_t Upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }
bool IsWordCharacter(char32_t c) {
  const char32_t u = Upper(c);
  return (u >= U'A' && u <= U'Z') || (u >= U'0' && u <= U'9') || u == U'/';
}

// JO22AB: two letters A..R, two digits, two letters A..X.
bool IsLocator(std::string_view w) {
  return w.size() == 6 && w[0] >= 'A' && w[0] <= 'R' && w[1] >= 'A' && w[1] <= 'R' && IsDigit(w[2]) && IsDigit(w[3]) &&
         w[4] >= 'A' && w[4] <= 'X' && w[5] >= 'A' && w[5] <= 'X';
}

// Expects upper-case text. 3DA0RU splits at its last digit, the 0, into prefix 3DA and suffix RU.
bool IsBaseCall(std::string_view w) {
  // Without the locator test JO22AB would pass as prefix JO2, digit 2 and suffix AB.
  if (w.size() < 3 || w.size() > 8 || IsLocator(w)) return false;
  // The area digit is the last digit; letters only after it.
  const size_t digit = w.find_last_of("0123456789");
  if (digit == std::string_view::npos || digit == 0) return false;
  const std::string_view prefix = w.substr(0, digit);
  const std::string_view suffix = w.substr(digit + 1);
  if (prefix.size() > 3 || suffix.empty() || suffix.size() > 4) return false;
  if (!std::all_of(suffix.begin(), suffix.end(), IsLetter)) return false;
  // The prefix needs a letter, so 73K (prefix 7, digit 3, suffix K) is refused.
  return std::all_of(prefix.begin(), prefix.end(), [](char c) { return IsLetter(c) || IsDigit(c); }) &&
         std::any_of(prefix.begin(), prefix.end(), IsLetter);
}

// The views point into `word`, which must outlive them. Empty parts are kept: G4ABC/ gives G4ABC
// and an empty part, and that makes LooksLikeCallsign() refuse it.
std::vector<std::string_view> Parts(std::string_view word) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    const size_t slash = word.find('/', from);
    parts.push_back(word.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
    if (slash == std::string_view::npos) return parts;
    from = slash + 1;
  }
}

// The part of a callsign that is the station's own: PA/G4ABC/P is G4ABC.
std::string_view BaseOf(std::string_view word) {
  // The first part that passes wins. A word without one is returned whole, so an own call of
  // unusual form is still compared as it stands.
  for (const std::string_view part : Parts(word)) {
    if (IsBaseCall(part)) return part;
  }
  return word;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return out;
}

std::string Narrow(std::u32string_view word) {
  std::string out;
  // The cast to char loses nothing because callers pass words made of IsWordCharacter()
  // characters, which are ASCII.
  for (const char32_t c : word) out += static_cast<char>(Upper(c));
  return out;
}

// The word as a callsign other than the own one, or empty.
std::string CallsignFrom(std::u32string_view word, std::string_view ownCall) {
  const std::string w = Narrow(word);
  if (!LooksLikeCallsign(w)) return {};
  // Comparing bases drops G4ABC/P when the own call is G4ABC. BaseOf() returns a view into the
  // temporary from UpperAscii(), which lives just to the end of this expression, so the view must
  // not be stored.
  if (BaseOf(w) == BaseOf(UpperAscii(ownCall))) return {};
  return w;
}

}  // namespace

// Parts that are no base may be one to four letters or digits, such as PA or P, but at least one
// part must be a base. PA/P alone is refused.
bool LooksLikeCallsign(std::string_view word) {
  const std::vector<std::string_view> parts = Parts(word);
  if (parts.size() > 3) return false;
  int bases = 0;
  for (const std::string_view part : parts) {
    if (IsBaseCall(part)) {
      ++bases;
    } else if (part.empty() || part.size() > 4 ||
               !std::all_of(part.begin(), part.end(), [](char c) { return IsLetter(c) || IsDigit(c); })) {
      return false;
    }
  }
  return bases >= 1;
}

std::string LastCallsignIn(std::u32string_view text, std::string_view ownCall) {
  std::string last;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && !IsWordCharacter(text[at])) ++at;
    const size_t from = at;
    while (at < text.size() && IsWordCharacter(text[at])) ++at;
    // Text ending in a separator gives an empty last word here, which is no callsign and leaves
    // `last` as it was.
    if (std::string call = CallsignFrom(text.substr(from, at - from), ownCall); !call.empty()) last = std::move(call);
  }
  return last;
}

void ContactPrefill::Begin(UtcTime when) {
  if (!start_) start_ = when;
}

void ContactPrefill::TransmitStarted(UtcTime when) { Begin(when); }

void ContactPrefill::CharacterRead(char32_t character, UtcTime heard, std::string_view ownCall) {
  if (character != U' ' && character != kNoMatchMark) Begin(heard);
  // The size is tested before the append, so the word holds at most 19 characters however long the
  // noise lasts.
  if (IsWordCharacter(character)) {
    // Longer than any callsign already: noise need not grow it further.
    if (word_.size() <= kLongestCallsign) word_ += character;
    return;
  }
  // A second blank in a row finds an empty word, and the callsign found earlier stays.
  if (std::string call = CallsignFrom(word_, ownCall); !call.empty()) lastCallsign_ = std::move(call);
  word_.clear();
}

// The unfinished word goes too, or its letters would join the first word of the next contact.
void ContactPrefill::ContactLogged() {
  start_.reset();
  lastCallsign_.clear();
  word_.clear();
}

// The unfinished word is newer than the stored callsign, so it is tried first. It can match early:
// while G4ABC is being read, the result is G4A, then G4AB, then G4ABC.
std::string ContactPrefill::LastCallsign(std::string_view ownCall) const {
  if (std::string call = CallsignFrom(word_, ownCall); !call.empty()) return call;
  return lastCallsign_;
}

}  // namespace qvr
