// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/read_text_log.h"

#include <algorithm>

namespace qvr {

void ReadTextLog::CharacterDecided(const ReadCharacter& character, UtcTime heard) {
  if (linesRead_ == 0 && pending_.empty()) firstHeard_ = heard;
  pending_.push_back(character);
  ++revision_;
}

UtcTime ReadTextLog::PendingStart() const {
  if (linesRead_ > 0) return lastLineEnd_;
  return pending_.empty() ? UtcTime{} : firstHeard_;
}

void ReadTextLog::LineRead(const TextLine& line, UtcTime start, UtcTime end) {
  // The line's characters were decided, so they are pending here; those
  // that began at its end or later belong to the next line and stay.
  const auto next = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const ReadCharacter& c) { return c.startSample >= line.endSample; });
  pending_.erase(pending_.begin(), next);
  lines_.push_back({line.line, start, line.characters});
  if (lines_.size() > kKeptLines) lines_.pop_front();
  lastLineEnd_ = end;
  ++linesRead_;
  ++revision_;
}

}  // namespace qvr
