// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace qvr {

using UtcTime = std::chrono::system_clock::time_point;

// The calendar fields of a time in UTC.
std::tm UtcFields(UtcTime time);
// "2026-12-16 07:12:30 UTC": the status line and the saved pictures' text.
std::string FormatUtcStatus(UtcTime time);
// "20261216-071230Z": the start of the names of saved and archived files.
std::string FormatUtcFileStamp(UtcTime time);
// "20261216": the day of an archive picture and its log.
std::string FormatUtcDay(UtcTime time);
// "07:12:30": a line's time in the archive picture's margin.
std::string FormatUtcTimeOfDay(UtcTime time);
// Whole hours since 1970: two times in the same UTC hour give the same number.
int64_t UtcHourNumber(UtcTime time);
// Milliseconds until the next whole second, 1..1000.
int MillisecondsToNextSecond(UtcTime time);

}  // namespace qvr
