// SPDX-License-Identifier: GPL-3.0-or-later
// "Log > Log contact...": the dialog drafted from what was read and sent,
// the record it appends, and a log that cannot be written.
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextCursor>

#include <memory>
#include <vector>

#include "app/contact_dialog.h"
#include "app/program_settings.h"
#include "common/constants.h"
#include "station/adif_reader.h"
#include "station/contact_log_file.h"
#include "station/station.h"
#include "tool/hell_encoder.h"
#include "window_fixture.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr UtcTime kStart = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{12};
// The playing time of one slot, cut down to whole ticks of the system clock; the test clock moves
// on by this much for each slot delivered.
const auto kSlotTime = duration_cast<system_clock::duration>(duration<double>(double(kSlotSamples) / kSampleRate));

class ContactDialogTest : public WindowTest {
 protected:
  // The base fixture is set up first, since the folder lies in its work directory. The log folder
  // is stored and the clock fixed before a test calls Start().
  void SetUp() override {
    WindowTest::SetUp();
    WriteConfig("PA3XYZ COM1 COM1");
    folder = workDir.filePath("log");
    QSettings("QuillonVR", "QuillonVR").setValue("log/folder", folder);
    clock.now = kStart;
  }
  // The dialog as the menu item opens it, shown.
  std::unique_ptr<ContactDialog> Open(const MainWindowProbe& w) {
    // The caller owns the dialog, which is destroyed with the pointer. It is shown without a modal
    // loop, so the test can fill in its fields and call accept() or reject() itself.
    std::unique_ptr<ContactDialog> d(w.Log()->MakeContactDialog());
    d->show();
    return d;
  }
  QByteArray LogText() const {
    QFile file(folder + "/" + kContactLogFileName);
    // A log that is missing and one that is empty both give empty bytes, which is enough for tests
    // that expect nothing to be written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString folder;
};

TEST_F(ContactDialogTest, DraftedFromTheTextReadAndAppendedOnOk) {
  QSettings("QuillonVR", "QuillonVR").setValue("receiver/tracking", true);
  ProgramSettings::SetReadTextShown(true);
  MainWindowProbe w = Start();
  EXPECT_EQ(w.Log()->logContactAction->shortcut(), QKeySequence("Ctrl+L"));
  w.ChooseSpeed(2);
  // G4ABC calls at 12 characters per minute on the tuned tone.
  std::vector<int16_t> sound(20000, 0);
  const std::vector<int16_t> text = EncodeTextToSamples(U"CQ DE G4ABC K", {Speed::Cpm12, 1000.0f, std::nullopt});
  sound.insert(sound.end(), text.begin(), text.end());
  // Rounds down to whole slots and adds 30, so the loop below delivers every sample of the text,
  // followed by more than 29 slots of silence. A length of 10.5 slots becomes 40, for example.
  sound.resize((sound.size() / kSlotSamples + 30) * kSlotSamples, 0);
  for (size_t at = 0; at + kSlotSamples <= sound.size(); at += kSlotSamples) {
    ASSERT_TRUE(soundIn.Deliver(std::span<const int16_t>(sound).subspan(at, kSlotSamples)));
    // The clock moves on before the slot is drained and analysed, so whatever is read from it is
    // met with the clock at the end of that slot's sound.
    clock.Advance(kSlotTime);
    w.DrainTick();
    w.ReceiveTick();
  }

  {
    const auto d = Open(w);
    EXPECT_EQ(d->callBox->text(), "G4ABC");
    EXPECT_EQ(d->ownCallLabel->text(), "PA3XYZ");
    EXPECT_EQ(d->endBox->text().toStdString(), DialogTimeText(clock.now));
    // The first character read, a few seconds into the sound, began it.
    const std::optional<UtcTime> began = DialogTimeFrom(d->startBox->text().toStdString());
    ASSERT_TRUE(began.has_value());
    // The text follows 20000 samples of silence, so a start equal to kStart would mean that the
    // opening of the window was taken instead of the first character.
    EXPECT_GT(*began, kStart);
    EXPECT_LT(*began, kStart + seconds{10});
    EXPECT_EQ(d->dialBox->text(), "");  // never typed, no rig
    d->reject();
  }

  // Text marked in the strip names the station instead.
  auto* strip = w.Find<QPlainTextEdit>("readTextStrip");
  const int cq = strip->toPlainText().indexOf("CQ");
  ASSERT_GE(cq, 0) << strip->toPlainText().toStdString();
  QTextCursor marked(strip->document());
  marked.setPosition(cq);
  // Keeping the anchor at the C selects the two characters from cq up to, but not including, cq +
  // 2.
  marked.setPosition(cq + 2, QTextCursor::KeepAnchor);
  strip->setTextCursor(marked);
  EXPECT_EQ(Open(w)->callBox->text(), "CQ");
  // The cursor is a copy, so clearing its selection changes nothing in the strip until it is set
  // again.
  marked.clearSelection();
  strip->setTextCursor(marked);

  // Cancel above lost nothing: the draft is the same, and OK appends it.
  const auto d = Open(w);
  EXPECT_EQ(d->callBox->text(), "G4ABC");
  d->dialBox->setText("144.300");
  EXPECT_EQ(d->frequencyLabel->text(), "+ 1000 Hz tone = 144.301 MHz, 2m");
  d->reportSentBox->setText("559");
  d->commentBox->setText("AS");
  // Called directly in place of a click on OK. The result becomes Accepted only when the record
  // was taken; a refusal leaves the dialog open, as the next test shows.
  d->accept();
  ASSERT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(d->result(), QDialog::Accepted);

  const test::AdifFile file = test::ReadAdif(LogText().toStdString());
  // Exactly one record also proves that the dialog rejected earlier and the one opened for the
  // marked text wrote nothing.
  ASSERT_EQ(file.records.size(), 1u);
  const auto& r = file.records[0];
  EXPECT_EQ(r.at("CALL"), "G4ABC");
  EXPECT_EQ(r.at("QSO_DATE"), "20261216");
  const std::string start = d->startBox->text().toStdString();  // 2026-12-16 07:12:05
  // Picks hours, minutes and seconds out of the dialog's text by position: 07, 12 and 05 in the
  // example give 071205.
  EXPECT_EQ(r.at("TIME_ON"), start.substr(11, 2) + start.substr(14, 2) + start.substr(17, 2));
  EXPECT_EQ(r.at("FREQ"), "144.301");
  EXPECT_EQ(r.at("BAND"), "2m");
  EXPECT_EQ(r.at("MODE"), "HELL");
  EXPECT_EQ(r.at("SUBMODE"), "SLOWHELL");
  EXPECT_EQ(r.at("RST_SENT"), "559");
  EXPECT_EQ(r.at("STATION_CALLSIGN"), "PA3XYZ");
  EXPECT_EQ(r.at("COMMENT"), "AS");

  // The next contact starts afresh, on the dial typed last.
  clock.Advance(minutes{2});
  const auto next = Open(w);
  // The logged contact used up the text read before, so no call is drafted and the start falls
  // back to the same moment as the end.
  EXPECT_EQ(next->callBox->text(), "");
  EXPECT_EQ(next->startBox->text(), next->endBox->text());
  EXPECT_EQ(next->dialBox->text(), "144.300");
}

// A log that cannot be written, or text the log cannot take: one clear box,
// and the dialog stays with everything typed.
TEST_F(ContactDialogTest, ARefusedRecordKeepsTheDialogAndItsText) {
  QFile blocker(workDir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettings("QuillonVR", "QuillonVR").setValue("log/folder", workDir.filePath("blocker"));
  MainWindowProbe w = Start();
  const auto d = Open(w);
  d->callBox->setText("dl1abc");
  d->dialBox->setText("432.2");
  d->commentBox->setText("tnx");
  d->accept();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("Cannot log the contact"), std::string::npos);
  EXPECT_NE(messages.shown[0].text.find(workDir.filePath("blocker").toStdString()), std::string::npos)
      << messages.shown[0].text;
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->callBox->text(), "dl1abc");
  EXPECT_EQ(d->commentBox->text(), "tnx");

  // The dialog is still open when the folder changes, and its last accept() writes to the new one,
  // so the folder is not fixed at the time of opening.
  QSettings("QuillonVR", "QuillonVR").setValue("log/folder", folder);
  const struct {
    const char* comment;
    const char* said;
  } refused[] = {
      {"tnx f\u00FCr QSO", "the comment holds a character the log cannot take"},
      {"", "their call is empty"},
  };
  for (const auto& c : refused) {
    messages.shown.clear();
    d->commentBox->setText(QString::fromUtf8(c.comment));
    // The empty comment doubles as the sign to clear the call. That case has to come last, because
    // the call stays empty until it is typed again below.
    if (c.comment[0] == '\0') d->callBox->clear();
    d->accept();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(c.said), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(d->isVisible());
  }
  // The folder is usable by now, so an empty log shows that both records were refused before
  // anything was written.
  EXPECT_TRUE(LogText().isEmpty());

  messages.shown.clear();
  d->callBox->setText("dl1abc");
  d->commentBox->setText("tnx");
  d->accept();
  ASSERT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  // The call typed in small letters is logged in capitals, though the box kept it as typed after
  // the first refusal.
  EXPECT_EQ(test::ReadAdif(LogText().toStdString()).records.at(0).at("CALL"), "DL1ABC");
}

TEST(ContactDialogText, TimesAndMegahertzReadBack) {
  // The last second of February in a year without a leap day, so one step further in the day or
  // the hour gives the first two bad texts below.
  const UtcTime t = sys_days{year{2026} / 2 / 28} + hours{23} + minutes{59} + seconds{59};
  EXPECT_EQ(DialogTimeText(t), "2026-02-28 23:59:59");
  EXPECT_EQ(DialogTimeFrom("2026-02-28 23:59:59"), t);
  // Each text breaks one rule: a day that does not exist, hour 24, no time, a character too many,
  // and nothing at all.
  for (const char* bad : {"2026-02-29 00:00:00", "2026-02-28 24:00:00", "2026-02-28", "2026-02-28 23:59:59Z", ""})
    EXPECT_FALSE(DialogTimeFrom(bad).has_value()) << bad;
  EXPECT_EQ(HertzFromMegahertz("144.3"), 144'300'000u);
  EXPECT_EQ(HertzFromMegahertz("1296"), 1'296'000'000u);
  // Six decimals reach down to single hertz, so this value must come back exactly, without
  // rounding.
  EXPECT_EQ(HertzFromMegahertz("432.212345"), 432'212'345u);
  // Refused are an empty text, a missing leading digit, a seventh decimal (finer than one hertz),
  // a decimal comma, an exponent and a sign.
  for (const char* bad : {"", ".5", "144.3000001", "144,3", "1e6", "-144"})
    EXPECT_FALSE(HertzFromMegahertz(bad).has_value()) << bad;
}

}  // namespace
}  // namespace qvr
