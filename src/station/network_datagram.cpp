// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/network_datagram.h"

#include <bit>
#include <chrono>

namespace qvr {
namespace {

// The Julian day number of 1970-01-01.
constexpr int64_t kJulianDayOfUnixEpoch = 2440588;
// Read as a length this would be 4294967295 bytes, so a reader must test for it before checking
// how much is left.
constexpr uint32_t kNullString = 0xffffffffu;
constexpr uint8_t kTimeSpecUtc = 1;

// Rounds down, not toward zero, so a time before 1970 also falls on its own day and its time of
// day is not negative.
std::chrono::sys_days DayOf(UtcTime time) { return std::chrono::floor<std::chrono::days>(time); }

}  // namespace

void DatagramWriter::U32(uint32_t v) {
  // The highest byte goes first: 0x01020304 is stored as 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
}

void DatagramWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v >> 32));
  U32(static_cast<uint32_t>(v));
}

void DatagramWriter::Double(double v) { U64(std::bit_cast<uint64_t>(v)); }

// The count is in bytes, not characters. Empty text is written with count 0, not as a null string.
void DatagramWriter::Utf8(std::string_view text) {
  U32(static_cast<uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void DatagramWriter::TimeOfDay(UtcTime time) { U32(MillisecondsOfDay(time)); }

void DatagramWriter::DateTime(UtcTime time) {
  I64(JulianDayOf(time));
  U32(MillisecondsOfDay(time));
  U8(kTimeSpecUtc);
}

// 1970-01-02 is day 1 since the epoch and gives 2440589.
int64_t JulianDayOf(UtcTime time) { return DayOf(time).time_since_epoch().count() + kJulianDayOfUnixEpoch; }

// The result lies in 0 to 86399999, so it fits 32 bits; fractions of a millisecond are dropped.
uint32_t MillisecondsOfDay(UtcTime time) {
  const auto sinceMidnight = std::chrono::floor<std::chrono::milliseconds>(time - DayOf(time));
  return static_cast<uint32_t>(sinceMidnight.count());
}

// Compares with what is left instead of adding `count` to `at_`, so a huge count from a datagram
// cannot overflow. A failure sticks, and later reads give nothing even if they would fit.
bool DatagramReader::Have(size_t count) {
  if (failed_ || bytes_.size() - at_ < count) failed_ = true;
  return !failed_;
}

std::optional<uint8_t> DatagramReader::U8() {
  if (!Have(1)) return std::nullopt;
  return bytes_[at_++];
}

std::optional<uint32_t> DatagramReader::U32() {
  if (!Have(4)) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | bytes_[at_++];
  return v;
}

std::optional<bool> DatagramReader::Bool() {
  const std::optional<uint8_t> v = U8();
  if (!v) return std::nullopt;
  return *v != 0;
}

std::optional<std::string> DatagramReader::Utf8() {
  const std::optional<uint32_t> size = U32();
  if (!size) return std::nullopt;
  // Must come before Have(), which would take the null mark for a huge length and fail the reader.
  if (*size == kNullString) return std::string();
  if (!Have(*size)) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), *size);
  at_ += *size;
  return text;
}

}  // namespace qvr
