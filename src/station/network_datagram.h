// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/utc_time.h"

namespace qvr {

// The field encodings of the network messages, as Qt's data stream writes
// them (format version 5.4): big-endian integers, doubles as IEEE 754
// 64-bit, bools as one byte, UTF-8 strings as a 32-bit byte count and the
// bytes (0xffffffff for a null string), a time of day as milliseconds since
// midnight, a date and time as Julian day, milliseconds and a time zone
// kind byte (1 = UTC).
class DatagramWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Double(double v);
  void Utf8(std::string_view text);
  void TimeOfDay(UtcTime time);
  void DateTime(UtcTime time);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads the same fields back; any read past the end leaves the reader
// failed, and a failed reader gives nothing more.
class DatagramReader {
 public:
  explicit DatagramReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::optional<uint8_t> U8();
  std::optional<uint32_t> U32();
  std::optional<bool> Bool();
  // A null string reads as empty.
  std::optional<std::string> Utf8();

  bool Failed() const { return failed_; }
  size_t Remaining() const { return failed_ ? 0 : bytes_.size() - at_; }

 private:
  bool Have(size_t count);

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

// The date and time fields of a UTC time: Julian day number and
// milliseconds since midnight.
int64_t JulianDayOf(UtcTime time);
uint32_t MillisecondsOfDay(UtcTime time);

}  // namespace qvr
