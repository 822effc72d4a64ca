// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/utc_time.h"

#include <array>

namespace qvr {
namespace {

// Turns UTC time points into text and timing numbers, keeping no state between calls; the text
// functions pass a pattern to Format, which gets the calendar fields from UtcFields and returns an
// empty string if strftime cannot fit the result in 64 characters.
std::string Format(UtcTime time, const char* pattern) {
  const std::tm fields = UtcFields(time);
  std::array<char, 64> text{};
  const size_t n = std::strftime(text.data(), text.size(), pattern, &fields);
  return std::string(text.data(), n);
}

}  // namespace

std::tm UtcFields(UtcTime time) {
  // Whole seconds, rounded down also before 1970.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm fields{};
  gmtime_r(&whole, &fields);
  return fields;
}

std::string FormatUtcStatus(UtcTime time) { return Format(time, "%Y-%m-%d %H:%M:%S UTC"); }

std::string FormatUtcFileStamp(UtcTime time) { return Format(time, "%Y%m%d-%H%M%SZ"); }

std::string FormatUtcDay(UtcTime time) { return Format(time, "%Y%m%d"); }

std::string FormatUtcTimeOfDay(UtcTime time) { return Format(time, "%H:%M:%S"); }

int64_t UtcHourNumber(UtcTime time) { return std::chrono::floor<std::chrono::hours>(time.time_since_epoch()).count(); }

int MillisecondsToNextSecond(UtcTime time) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  // Floor keeps the remainder in 0..999 before 1970 too: -300 ms floors to -1 s, leaving 700, so
  // the answer is 300. Exactly on a second it is 1000, not 0.
  const auto intoSecond = sinceEpoch - std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  return static_cast<int>(1000 - intoSecond.count());
}

}  // namespace qvr
