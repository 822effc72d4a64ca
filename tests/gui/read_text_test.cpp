// SPDX-License-Identifier: GPL-3.0-or-later
// The read text strip under the plot: hidden, the window is as it always
// was; shown, it holds what `quillonvr-tool decode --text` prints of the
// same sound, and the plot is painted the same either way.
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <cmath>
#include <sstream>
#include <vector>

#include "app/program_settings.h"
#include "app/read_text_strip.h"
#include "common/constants.h"
#include "station/read_text_log.h"
#include "station/station.h"
#include "tool/audio_reader.h"
#include "tool/hell_encoder.h"
#include "tool/tool_commands.h"
#include "window_fixture.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr UtcTime kStart = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{12};
const auto kSlotTime = duration_cast<system_clock::duration>(duration<double>(double(kSlotSamples) / kSampleRate));

// A call at 12 characters per minute, 1000 Hz, long enough to fill more
// than one plot line (about 37 characters), with silence around it.
std::vector<int16_t> CallSound() {
  std::vector<int16_t> sound(20000, 0);
  const std::vector<int16_t> text = EncodeTextToSamples(U"CQ CQ DE PA3XYZ PA3XYZ AIRCRAFT SCATTER TEST 0123456789 K",
                                                        {Speed::Cpm12, 1000.0f, std::nullopt});
  sound.insert(sound.end(), text.begin(), text.end());
  sound.resize((sound.size() / kSlotSamples + 30) * kSlotSamples, 0);
  return sound;
}

class ReadTextTest : public WindowTest {
 protected:
  // The window at 12 characters per minute with the tracking receiver, as
  // the tool decodes by default with --text.
  MainWindowProbe StartTracking(bool stripShown) {
    QSettings("QuillonVR", "QuillonVR").setValue("receiver/tracking", true);
    ProgramSettings::SetReadTextShown(stripShown);
    clock.now = kStart;
    MainWindowProbe f = Start();
    f.ChooseSpeed(2);
    return f;
  }
  // Slot after slot through the sound card, the drain and the receive tick,
  // the clock running with the sound.
  void Feed(const MainWindowProbe& f, const std::vector<int16_t>& sound) {
    for (size_t at = 0; at + kSlotSamples <= sound.size(); at += kSlotSamples) {
      ASSERT_TRUE(soundIn.Deliver(std::span<const int16_t>(sound).subspan(at, kSlotSamples)));
      clock.Advance(kSlotTime);
      f.DrainTick();
      f.ReceiveTick();
    }
  }
  static QStringList StripRows(const MainWindowProbe& f) {
    return f.Find<QPlainTextEdit>("readTextStrip")->toPlainText().split('\n');
  }
};

// The strip's own mirror of a log: rows after their times, doubtful
// characters marked, the pending row replaced by its line, and a selection
// in the rows above kept through it.
TEST(ReadTextStripTest, RowsMarksAndAKeptSelection) {
  QWidget parent;
  ReadTextStrip strip(&parent);
  ReadTextLog log;
  const auto at = [](char32_t c, uint64_t start, float confidence) { return ReadCharacter{c, confidence, start, 100}; };
  log.LineRead(TextLine{0, 0, 999, {at(U'C', 10, 0.9f), at(U'Q', 200, 0.2f), at(kNoMatchMark, 400, 0.0f)}},
               kStart + seconds{5}, kStart + seconds{65});
  log.CharacterDecided(at(U'D', 1100, 0.95f), kStart + seconds{70});
  strip.Mirror(log, true);
  EXPECT_EQ(strip.toPlainText(), QString::fromUtf8("07:12:05  CQ\u00B7\n07:13:05  D"));

  // Each character's colour: the doubtful ones grey and dotted.
  const QTextBlock first = strip.document()->firstBlock();
  const auto formatAt = [&](int position) {
    QTextCursor cursor(first);
    cursor.setPosition(first.position() + position + 1);
    return cursor.charFormat();
  };
  EXPECT_EQ(formatAt(10).underlineStyle(), QTextCharFormat::NoUnderline) << "C is sure";
  EXPECT_EQ(formatAt(11).underlineStyle(), QTextCharFormat::DotLine) << "Q is doubtful";
  EXPECT_EQ(formatAt(12).underlineStyle(), QTextCharFormat::DotLine) << "no match";
  EXPECT_NE(formatAt(10).foreground().color(), formatAt(11).foreground().color());

  QTextCursor selection = strip.textCursor();
  selection.setPosition(10);
  selection.setPosition(12, QTextCursor::KeepAnchor);
  strip.setTextCursor(selection);
  log.CharacterDecided(at(U'E', 1300, 0.95f), kStart + seconds{71});
  log.LineRead(TextLine{1, 1000, 1999, {at(U'D', 1100, 0.95f), at(U'E', 1300, 0.95f)}}, kStart + seconds{65},
               kStart + seconds{130});
  strip.Mirror(log, true);
  EXPECT_EQ(strip.toPlainText(), QString::fromUtf8("07:12:05  CQ\u00B7\n07:13:05  DE"));
  EXPECT_EQ(strip.textCursor().selectedText(), "CQ");

  // Not reading: the message in place of the text, and back.
  strip.Mirror(log, false);
  EXPECT_EQ(strip.toPlainText(), "Reading needs the tracking receiver (Receiver menu).");
  strip.Mirror(log, true);
  EXPECT_EQ(strip.toPlainText(), QString::fromUtf8("07:12:05  CQ\u00B7\n07:13:05  DE"));
}

TEST_F(ReadTextTest, HiddenAtFirstTheWindowIsAsAlwaysAndShownItIsRemembered) {
  MainWindowProbe f = Start();
  QAction* show = f.Action("readTextAction");
  auto* strip = f.Find<QPlainTextEdit>("readTextStrip");
  EXPECT_TRUE(show->isCheckable());
  EXPECT_FALSE(show->isChecked());
  EXPECT_FALSE(strip->isVisible());
  EXPECT_EQ(f.Window().centralWidget()->size(), QSize(792, 545));
  const QSize windowSize = f.Window().size();
  const QImage before = f.Window().grab().toImage();

  show->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(ProgramSettings::ReadTextShown());
  // Under the plot, inside the grown window, a few lines high.
  EXPECT_GE(strip->y(), f.Image("plot")->geometry().bottom());
  EXPECT_LE(strip->geometry().bottom(), f.Window().centralWidget()->height());
  EXPECT_GT(f.Window().height(), windowSize.height());
  EXPECT_GE(strip->viewport()->height(), ReadTextStrip::kVisibleLines * strip->fontMetrics().lineSpacing());
  EXPECT_TRUE(strip->isReadOnly());

  show->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(strip->isVisible());
  EXPECT_FALSE(ProgramSettings::ReadTextShown());
  EXPECT_EQ(f.Window().size(), windowSize);
  EXPECT_EQ(f.Window().grab().toImage(), before) << "hidden again, the window differs from before";

  show->trigger();
  form.reset();
  MainWindowProbe second = Start();
  EXPECT_TRUE(second.Action("readTextAction")->isChecked());
  EXPECT_TRUE(second.Find<QPlainTextEdit>("readTextStrip")->isVisible());
}

TEST_F(ReadTextTest, WithThePeakScanReceiverItSaysReadingNeedsTracking) {
  ProgramSettings::SetReadTextShown(true);
  MainWindowProbe f = Start();
  auto* strip = f.Find<QPlainTextEdit>("readTextStrip");
  EXPECT_EQ(strip->toPlainText(), "Reading needs the tracking receiver (Receiver menu).");
  f.Action("trackingAction")->trigger();
  EXPECT_EQ(strip->toPlainText(), "");
  f.Action("trackingAction")->trigger();
  EXPECT_EQ(strip->toPlainText(), "Reading needs the tracking receiver (Receiver menu).");
}

// What the tool prints with --text --json, row by row.
struct ToolLine {
  double offset;
  QString text;
};

std::vector<ToolLine> ToolReads(const QString& wav) {
  std::istringstream in;
  std::ostringstream out, err, plain;
  const std::vector<std::string> common = {"decode", "--speed", "12", "--text", "-q", wav.toStdString()};
  std::vector<std::string> json = common;
  json.insert(json.begin() + 4, "--json");
  EXPECT_EQ(RunTool(json, in, out, err, false), 0) << err.str();
  EXPECT_EQ(RunTool(common, in, plain, err, false), 0) << err.str();
  std::vector<ToolLine> lines;
  QStringList plainRows = QString::fromStdString(plain.str()).split('\n', Qt::SkipEmptyParts);
  const QStringList rows = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(plainRows.size(), rows.size());
  int characters = 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    QJsonParseError error{};
    const QJsonDocument row = QJsonDocument::fromJson(rows[i].toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << rows[i].toStdString();
    const QJsonObject line = row.object();
    EXPECT_EQ(line["line"].toInt(), i);
    QString joined;
    for (const QJsonValue value : line["characters"].toArray()) {
      const QJsonObject c = value.toObject();
      joined += c["character"].toString();
      EXPECT_GE(c["confidence"].toDouble(-1.0), 0.0);
      EXPECT_LE(c["confidence"].toDouble(2.0), 1.0);
      EXPECT_GE(c["offset"].toDouble(), line["offset"].toDouble() - 0.0005);
      ++characters;
    }
    EXPECT_EQ(joined, line["text"].toString());
    lines.push_back({line["offset"].toDouble(), line["text"].toString()});
    // The plain form: the offset to a tenth, two spaces, the same text.
    if (i < plainRows.size()) {
      EXPECT_EQ(plainRows[i], QString("%1s  %2").arg(lines.back().offset, 7, 'f', 1).arg(lines.back().text));
    }
  }
  EXPECT_GT(characters, 0) << "the tool read nothing";
  return lines;
}

TEST_F(ReadTextTest, TheStripHoldsWhatTheToolReadsAndThePlotIsTheSameShownOrHidden) {
  const std::vector<int16_t> sound = CallSound();
  const QString wav = workDir.filePath("call.wav");
  {
    WavWriter writer(wav.toStdString(), static_cast<int>(kSampleRate));
    writer.Write(sound);
    writer.Close();
  }
  const std::vector<ToolLine> tool = ToolReads(wav);
  ASSERT_GE(tool.size(), 2u);

  MainWindowProbe hidden = StartTracking(false);
  Feed(hidden, sound);
  const QImage plotWithoutStrip = hidden.Image("plot")->Surface().Image().copy();
  const uint64_t linesRead = hidden.Core().ReadText().LinesRead();
  form.reset();

  MainWindowProbe shown = StartTracking(true);
  Feed(shown, sound);
  EXPECT_EQ(shown.Image("plot")->Surface().Image(), plotWithoutStrip) << "the strip changed the plot";
  ASSERT_EQ(shown.Core().ReadText().LinesRead(), linesRead);
  ASSERT_GE(linesRead, 1u) << "no plot line was read";
  ASSERT_LE(linesRead, tool.size());

  // A row per line read, "HH:MM:SS  TEXT", then the line being printed.
  const QStringList rows = StripRows(shown);
  ASSERT_GE(rows.size(), static_cast<qsizetype>(linesRead));
  for (qsizetype i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].toStdString());
    const ToolLine& line = tool[static_cast<size_t>(i)];
    const QString text = rows[i].mid(10);
    if (static_cast<uint64_t>(i) < linesRead) {
      EXPECT_EQ(text, line.text);
    } else {
      EXPECT_TRUE(line.text.startsWith(text)) << "the line being printed is not the start of the tool's";
    }
    // The line's start by the window's clock: the tool's offset after the first sample.
    const auto started = [&](double offset) {
      return QString::fromStdString(
          FormatUtcTimeOfDay(kStart + duration_cast<system_clock::duration>(duration<double>(offset))));
    };
    EXPECT_TRUE(rows[i].left(10) == started(line.offset - 0.002) + "  " ||
                rows[i].left(10) == started(line.offset + 0.002) + "  ");
  }
}

}  // namespace
}  // namespace qvr
