// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstdint>

namespace qvr {

class RepeatStack;
struct StackedText;

// The line under the read text strip that shows what stacking the repeats
// read: "Stacked 4 of 5: CQ DE PA0XYZ", doubtful characters marked as the
// strip marks them, the period and the sender's clock error in its tooltip.
// Read-only, but selectable and copyable. It only mirrors the station's
// RepeatStack.
class StackedTextLine final : public QPlainTextEdit {
  Q_OBJECT
 public:
  static const char* const kNothingYetText;
  static const char* const kNeedsTrackingText;

  explicit StackedTextLine(QWidget* parent);
  // The height that shows one line at the strip's font.
  int FittingHeight() const;

  // Shows what the stack holds now; `reading` is false while the peak-scan
  // receiver prints the plot.
  void Mirror(const RepeatStack& stack, bool reading);

  // The tooltip's text for a stacking.
  static QString Details(const StackedText& stacked);

 private:
  void Show(const RepeatStack& stack);

  bool shown_ = false;
  bool reading_ = false;
  uint64_t revision_ = 0;
};

}  // namespace qvr
