// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/read_text_strip.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "station/read_text_format.h"
#include "station/read_text_log.h"

namespace qvr {

// Shows the read text log as one block per line, each with its start time and with doubtful
// characters grey and dotted. Mirror either puts up the notice about the tracking receiver,
// rebuilds everything when text was not showing, or appends what is new. The line still being read
// is drawn last, so an update takes it off, adds the finished lines and draws it again.
// linesShown_ and revision_ record how far the log has been shown.
QTextCharFormat ReadTextStrip::DoubtfulFormat(const QTextCharFormat& plain) {
  QTextCharFormat format = plain;
  format.setForeground(QColor(128, 128, 128));
  format.setUnderlineStyle(QTextCharFormat::DotLine);
  return format;
}

const char* const ReadTextStrip::kNeedsTrackingText = "Reading needs the tracking receiver (Receiver menu).";

ReadTextStrip::ReadTextStrip(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Set after setReadOnly, which chooses interaction flags of its own.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Fixed pitch, so that the times and the text stand in columns.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(9);
  setFont(font);
  // Old lines leave at the top; the newest is always there.
  setMaximumBlockCount(static_cast<int>(ReadTextLog::kKeptLines) + 1);
}

// Room for the horizontal scroll bar is counted even while it is hidden, so its appearing does not
// cover a line.
int ReadTextStrip::FittingHeight() const {
  const int margins = 2 * static_cast<int>(document()->documentMargin()) + 2 * frameWidth();
  return kVisibleLines * fontMetrics().lineSpacing() + margins + horizontalScrollBar()->sizeHint().height();
}

void ReadTextStrip::Mirror(const ReadTextLog& log, bool reading) {
  if (!reading) {
    if (shown_ == Shown::NeedsTracking) return;
    shown_ = Shown::NeedsTracking;
    setPlainText(kNeedsTrackingText);
    pendingShown_ = false;
    return;
  }
  if (shown_ != Shown::Text) {
    ShowEverything(log);
    return;
  }
  if (log.Revision() == revision_) return;
  QScrollBar* bar = verticalScrollBar();
  // Taken before the edits, which move the maximum. A reader who has scrolled up is not pulled
  // back to the end.
  const bool atBottom = bar->value() == bar->maximum();
  RemovePendingLine();
  // Only the lines read since the last mirror, of those still kept.
  const uint64_t fresh = std::min<uint64_t>(log.LinesRead() - linesShown_, log.Lines().size());
  for (auto line = log.Lines().end() - static_cast<std::ptrdiff_t>(fresh); line != log.Lines().end(); ++line) {
    AppendLine(line->start, line->characters);
  }
  AppendPendingLine(log);
  if (atBottom) bar->setValue(bar->maximum());
}

void ReadTextStrip::ShowEverything(const ReadTextLog& log) {
  clear();
  shown_ = Shown::Text;
  pendingShown_ = false;
  for (const ReadTextLine& line : log.Lines()) AppendLine(line.start, line.characters);
  AppendPendingLine(log);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ReadTextStrip::AppendLine(UtcTime start, std::span<const ReadCharacter> characters) {
  QTextCursor at(document());
  at.movePosition(QTextCursor::End);
  // The empty document has one empty block: the first line goes into it.
  if (!document()->isEmpty()) at.insertBlock();
  const QTextCharFormat plain;
  const QTextCharFormat doubtful = DoubtfulFormat(plain);
  // The format is passed explicitly, so a doubtful character at the end of one line does not grey
  // the next time.
  at.insertText(QString::fromStdString(FormatUtcTimeOfDay(start)) + "  ", plain);
  for (const ReadCharacter& c : characters) {
    const char32_t code = c.character;
    at.insertText(QString::fromUcs4(&code, 1), IsDoubtful(c) ? doubtful : plain);
  }
}

void ReadTextStrip::AppendPendingLine(const ReadTextLog& log) {
  if (!log.Pending().empty()) {
    AppendLine(log.PendingStart(), log.Pending());
    pendingShown_ = true;
  }
  // Recorded even when no line is pending, or the next Mirror would append the same lines again.
  linesShown_ = log.LinesRead();
  revision_ = log.Revision();
}

void ReadTextStrip::RemovePendingLine() {
  // Without this check a finished line would be removed, since the last block is taken to be the
  // pending one.
  if (!pendingShown_) return;
  pendingShown_ = false;
  QTextCursor at(document());
  at.movePosition(QTextCursor::End);
  at.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  // With the line before it, the break between them goes too.
  if (at.block().blockNumber() > 0) at.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
  at.removeSelectedText();
}

}  // namespace qvr
