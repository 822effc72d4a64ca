// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>

#include <cstdint>
#include <span>

#include "common/utc_time.h"

namespace qvr {

class ReadTextLog;
struct ReadCharacter;

// The text strip under the plot: each plot line's read text on a line of
// its own after the UTC time the line began, and the line being printed
// below them as its characters are decided. Doubtful characters are grey
// and dotted underneath. Read-only, but selectable and copyable. It only
// mirrors the station's ReadTextLog; with the peak-scan receiver it says
// that reading needs the tracking receiver.
class ReadTextStrip final : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int kVisibleLines = 4;
  static const char* const kNeedsTrackingText;

  explicit ReadTextStrip(QWidget* parent);
  // The height that shows kVisibleLines lines at the strip's font.
  int FittingHeight() const;

  // How a doubtful character is marked: grey and dotted underneath.
  static QTextCharFormat DoubtfulFormat(const QTextCharFormat& plain);

  // Shows what the log holds now; `reading` is false while the peak-scan
  // receiver prints the plot.
  void Mirror(const ReadTextLog& log, bool reading);

 private:
  void ShowEverything(const ReadTextLog& log);
  void AppendLine(UtcTime start, std::span<const ReadCharacter> characters);
  void RemovePendingLine();
  // The line being printed, if it holds a character; the log is then shown
  // up to date.
  void AppendPendingLine(const ReadTextLog& log);

  enum class Shown { Nothing, NeedsTracking, Text };
  Shown shown_ = Shown::Nothing;
  uint64_t revision_ = 0;
  uint64_t linesShown_ = 0;  // the log's LinesRead() when last mirrored
  bool pendingShown_ = false;
};

}  // namespace qvr
