// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/adif_record.h"

#include <array>

namespace qvr {
namespace {

// Turns a logged contact into the text of an ADIF header or record, and tells beforehand why a
// contact cannot be written. Header and record are both built by appending tagged fields to one
// string, closed by an end mark. The frequency yields two fields, a band name looked up in the
// table below and a decimal megahertz value. AdifRecord does not run the check itself, so its
// caller has to. Nothing is kept between calls.
struct Band {
  const char* name;
  uint64_t lowHz;
  uint64_t highHz;
};

// The format's band table, version 3.1.0.
constexpr std::array<Band, 30> kBands = {{
    {"2190m", 135'700, 137'800},
    {"630m", 472'000, 479'000},
    {"560m", 501'000, 504'000},
    {"160m", 1'800'000, 2'000'000},
    {"80m", 3'500'000, 4'000'000},
    {"60m", 5'060'000, 5'450'000},
    {"40m", 7'000'000, 7'300'000},
    {"30m", 10'100'000, 10'150'000},
    {"20m", 14'000'000, 14'350'000},
    {"17m", 18'068'000, 18'168'000},
    {"15m", 21'000'000, 21'450'000},
    {"12m", 24'890'000, 24'990'000},
    {"10m", 28'000'000, 29'700'000},
    {"6m", 50'000'000, 54'000'000},
    {"4m", 70'000'000, 71'000'000},
    {"2m", 144'000'000, 148'000'000},
    {"1.25m", 222'000'000, 225'000'000},
    {"70cm", 420'000'000, 450'000'000},
    {"33cm", 902'000'000, 928'000'000},
    {"23cm", 1'240'000'000, 1'300'000'000},
    {"13cm", 2'300'000'000, 2'450'000'000},
    {"9cm", 3'300'000'000, 3'500'000'000},
    {"6cm", 5'650'000'000, 5'925'000'000},
    {"3cm", 10'000'000'000, 10'500'000'000},
    {"1.25cm", 24'000'000'000, 24'250'000'000},
    {"6mm", 47'000'000'000, 47'200'000'000},
    {"4mm", 75'500'000'000, 81'000'000'000},
    {"2.5mm", 119'980'000'000, 120'020'000'000},
    {"2mm", 142'000'000'000, 149'000'000'000},
    {"1mm", 241'000'000'000, 250'000'000'000},
}};

// "HELL" under MODE becomes "<MODE:4>HELL ". The closing blank only separates fields and is not
// counted in the length. A '<' inside a value needs no escape, since the length tells where the
// value ends.
void AddField(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(value.size());
  out += '>';
  out += value;
  out += ' ';
}

bool IsAdifText(std::string_view text) {
  for (const char c : text) {
    // Bytes above 127, as in UTF-8 letters, fail whether char is signed (negative, below 32) or
    // unsigned (above 126). Line breaks and tabs fail too.
    if (c < 32 || c > 126) return false;
  }
  return true;
}

// Keeps the last two digits, zero-padded: 7 gives "07".
std::string TwoDigits(int v) { return {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

std::string Date(UtcTime time) {
  const std::tm f = UtcFields(time);
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2, 5 gives "20240305".
  return std::to_string(f.tm_year + 1900) + TwoDigits(f.tm_mon + 1) + TwoDigits(f.tm_mday);
}

std::string TimeOfDay(UtcTime time) {
  const std::tm f = UtcFields(time);
  return TwoDigits(f.tm_hour) + TwoDigits(f.tm_min) + TwoDigits(f.tm_sec);
}

}  // namespace

std::optional<std::string_view> AdifBandFor(uint64_t hz) {
  for (const Band& band : kBands) {
    // The table's ranges do not overlap, so their order cannot change the answer. The returned
    // view points at a string literal and stays valid.
    if (hz >= band.lowHz && hz <= band.highHz) return band.name;
  }
  return std::nullopt;
}

std::string AdifMegahertz(uint64_t hz) {
  std::string fraction = std::to_string(hz % 1'000'000);
  // Restores the zeros to_string drops: for 7050500 Hz the remainder "50500" becomes "050500",
  // then is trimmed to "0505", giving "7.0505" and not "7.505".
  fraction.insert(0, 6 - fraction.size(), '0');
  while (fraction.size() > 3 && fraction.back() == '0') fraction.pop_back();
  return std::to_string(hz / 1'000'000) + "." + fraction;
}

std::string AdifHeader(UtcTime created, std::string_view programVersion) {
  std::string out = "QuillonVR contact log\n";
  AddField(out, "ADIF_VER", kAdifVersion);
  AddField(out, "PROGRAMID", kAdifProgramId);
  AddField(out, "PROGRAMVERSION", programVersion);
  // The blank between date and time is part of the value, so the length is 15.
  AddField(out, "CREATED_TIMESTAMP", Date(created) + " " + TimeOfDay(created));
  out += "<EOH>\n";
  return out;
}

std::string AdifProblem(const LoggedContact& c) {
  if (c.theirCall.empty()) return "their call is empty";
  if (c.ownCall.empty()) return "the own callsign is not set (SetUp)";
  const std::array<std::pair<const char*, const std::string*>, 8> fields = {{
      {"their call", &c.theirCall},
      {"their locator", &c.theirGrid},
      {"the own callsign", &c.ownCall},
      {"the report sent", &c.reportSent},
      {"the report received", &c.reportReceived},
      {"the mode", &c.mode},
      {"the submode", &c.submode},
      {"the comment", &c.comment},
  }};
  for (const auto& [name, value] : fields) {
    if (!IsAdifText(*value)) {
      return std::string(name) +
             " holds a character the log cannot take (only ASCII letters, digits, "
             "punctuation and blanks)";
    }
  }
  return {};
}

std::string AdifRecord(const LoggedContact& c) {
  std::string out;
  AddField(out, "CALL", c.theirCall);
  AddField(out, "QSO_DATE", Date(c.start));
  AddField(out, "TIME_ON", TimeOfDay(c.start));
  // The end has its own date, so a contact running past midnight UTC is logged correctly.
  AddField(out, "QSO_DATE_OFF", Date(c.end));
  AddField(out, "TIME_OFF", TimeOfDay(c.end));
  if (c.frequencyHz != 0) {
    if (const std::optional<std::string_view> band = AdifBandFor(c.frequencyHz)) AddField(out, "BAND", *band);
    AddField(out, "FREQ", AdifMegahertz(c.frequencyHz));
  }
  AddField(out, "MODE", c.mode);
  AddField(out, "SUBMODE", c.submode);
  AddField(out, "RST_SENT", c.reportSent);
  AddField(out, "RST_RCVD", c.reportReceived);
  AddField(out, "STATION_CALLSIGN", c.ownCall);
  AddField(out, "GRIDSQUARE", c.theirGrid);
  AddField(out, "COMMENT", c.comment);
  out += "<EOR>\n";
  return out;
}

}  // namespace qvr
