// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stacked_text_line.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>

#include <cmath>

#include "app/read_text_strip.h"
#include "common/constants.h"
#include "station/read_text_format.h"
#include "station/repeat_stack.h"

namespace qvr {

const char* const StackedTextLine::kNothingYetText = "Stacked: no repeats found yet";
const char* const StackedTextLine::kNeedsTrackingText = "Stacking needs the tracking receiver (Receiver menu).";

StackedTextLine::StackedTextLine(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setTabChangesFocus(true);
  // Long text stays on one line and scrolls sideways, so the height for a single line is enough.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The strip's font, so that the two read alike.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  setFont(font);
}

// Counts the horizontal scroll bar even while it is hidden, so the text keeps its room when the
// bar appears.
int StackedTextLine::FittingHeight() const {
  const int margins = 2 * static_cast<int>(document()->documentMargin()) + 2 * frameWidth();
  return fontMetrics().lineSpacing() + margins + horizontalScrollBar()->sizeHint().height();
}

void StackedTextLine::Mirror(const RepeatStack& stack, bool reading) {
  // The shown_ test lets the first call through: reading false at revision 0 equals the initial
  // fields and would otherwise leave the box empty.
  if (shown_ && reading == reading_ && stack.Revision() == revision_) return;
  shown_ = true;
  reading_ = reading;
  revision_ = stack.Revision();
  if (!reading) {
    setPlainText(kNeedsTrackingText);
    // Clears the details of an earlier stacking, which would otherwise stay in the tooltip.
    setToolTip(QString());
    return;
  }
  Show(stack);
}

void StackedTextLine::Show(const RepeatStack& stack) {
  const StackedText& stacked = stack.Text();
  if (!stack.Stacked() || stacked.repeats.empty()) {
    setPlainText(kNothingYetText);
    setToolTip(QString());
    return;
  }
  clear();
  // Read-only mode blocks the user's edits, not those made through a cursor on the document.
  QTextCursor at(document());
  const QTextCharFormat plain;
  const QTextCharFormat doubtful = ReadTextStrip::DoubtfulFormat(plain);
  at.insertText(QString("Stacked %1 of %2: ").arg(stacked.added).arg(stacked.repeats.size()), plain);
  for (const ReadCharacter& c : stacked.characters) {
    const char32_t code = c.character;
    // The format is passed for each character, so a doubtful one's marking does not run on into
    // the next.
    at.insertText(QString::fromUcs4(&code, 1), IsDoubtful(c) ? doubtful : plain);
  }
  setToolTip(Details(stacked));
}

QString StackedTextLine::Details(const StackedText& stacked) {
  // The cast keeps the fraction: 27562 samples at 11025 a second give "2.5 s", where whole-number
  // division would give 2.
  QString details = QString("Repeats of %1 s").arg(static_cast<double>(stacked.periodSamples) / kSampleRate, 0, 'f', 1);
  // NaN stands for an unknown clock error and is caught before it could be printed as a number.
  if (std::isnan(stacked.clockPpm)) return details + "; the sender's clock error not known";
  return details + QString("; the sender's clock error %1 ppm (%2)")
                       .arg(QString::asprintf("%+.0f", stacked.clockPpm))
                       .arg(stacked.clockEstimated ? "estimated" : "given");
}

}  // namespace qvr
