// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/contact_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

#include "platform/message_box.h"
#include "station/adif_record.h"

namespace qvr {
namespace {

// Turns a drafted contact into editable text and back into a contact to log. The constructor fills
// the boxes from the draft, Shown reads them into a copy of that draft, and accept passes the copy
// to logContact_ only when Shown reports no problem. The free functions convert times both ways
// and typed megahertz to hertz, giving nullopt for text they cannot read. Each edit of dialBox
// reruns ShowFrequency, so the operator sees the resulting frequency and band before logging.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QLineEdit* box) { return box->text().trimmed().toStdString(); }

}  // namespace

std::string DialogTimeText(UtcTime time) {
  const std::tm f = UtcFields(time);
  char text[80];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

std::optional<UtcTime> DialogTimeFrom(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // All six fields must convert and %n must land on the end of the text, so a trailing character,
  // as in "2026-12-16 07:12:30Z", makes the whole time unreadable.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      static_cast<size_t>(used) != text.size())
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
  // day.ok() rejects dates the calendar lacks, such as 2026-02-30. The tests below zero are needed
  // because %2d also accepts a sign, as in "-5".
  if (!day.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  return sys_days{day} + hours{h} + minutes{mi} + seconds{s};
}

std::optional<uint64_t> HertzFromMegahertz(const std::string& text) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
  // Six digits at most on each side keep stoull and the product far inside 64 bits. An empty
  // string passes digits, so "144." reads as 144 MHz, while ".3" fails on its empty whole part.
  if (whole.empty() || whole.size() > 6 || fraction.size() > 6 || !digits(whole) || !digits(fraction))
    return std::nullopt;
  // Zeros pad the fraction to six digits so that it counts hertz: "144.3" gives 144,000,000 +
  // 300,000 = 144,300,000.
  return std::stoull(whole) * 1'000'000 +
         (fraction.empty() ? 0 : std::stoull(fraction + std::string(6 - fraction.size(), '0')));
}

ContactDialog::ContactDialog(const ContactDraft& draft, LogContact logContact, MessageBox& messages, QWidget* parent)
    : QDialog(parent), draft_(draft), logContact_(std::move(logContact)), messages_(messages) {
  setWindowTitle("Log contact");
  const LoggedContact& c = draft.contact;
  auto* form = new QFormLayout;
  const auto box = [this, form](const char* label, const std::string& text, const char* name) {
    auto* edit = new QLineEdit(Q(text), this);
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
  };
  callBox = box("Their call", c.theirCall, "callBox");
  startBox = box("Start (UTC)", DialogTimeText(c.start), "startBox");
  endBox = box("End (UTC)", DialogTimeText(c.end), "endBox");
  dialBox = box("Dial frequency (MHz)", draft.dialHz ? AdifMegahertz(*draft.dialHz) : "", "dialBox");
  dialBox->setToolTip(draft.dialFromRig ? "Read from the rig over CAT" : "Typed once and remembered");
  frequencyLabel = new QLabel(this);
  frequencyLabel->setObjectName("frequencyLabel");
  form->addRow("", frequencyLabel);
  reportSentBox = box("Report sent", c.reportSent, "reportSentBox");
  reportReceivedBox = box("Report received", c.reportReceived, "reportReceivedBox");
  locatorBox = box("Their locator", c.theirGrid, "locatorBox");
  commentBox = box("Comment", c.comment, "commentBox");
  ownCallLabel = new QLabel(Q(c.ownCall.empty() ? "(none: SetUp)" : c.ownCall), this);
  ownCallLabel->setObjectName("ownCallLabel");
  form->addRow("Own call", ownCallLabel);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept is virtual, so OK runs the override below, which can refuse to close the dialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(dialBox, &QLineEdit::textChanged, this, [this] { ShowFrequency(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The boxes were filled before textChanged was connected, so the label needs this first call.
  ShowFrequency();
}

std::optional<uint64_t> ContactDialog::Dial() const { return HertzFromMegahertz(Text(dialBox)); }

void ContactDialog::ShowFrequency() {
  const std::optional<uint64_t> dial = Dial();
  const QString tone = QString("+ %1 Hz tone").arg(draft_.toneHz);
  if (!dial) {
    frequencyLabel->setText(tone + ": no frequency logged");
    return;
  }
  const uint64_t air = AirFrequency(*dial, draft_.toneHz);
  const std::optional<std::string_view> band = AdifBandFor(air);
  frequencyLabel->setText(
      QString("%1 = %2 MHz, %3")
          .arg(tone, Q(AdifMegahertz(air)), band ? Q(std::string(*band)) : QString("outside the amateur bands")));
}

LoggedContact ContactDialog::Shown(std::string& problem) const {
  // Starting from the draft keeps the values that have no editable box, such as the own call.
  LoggedContact c = draft_.contact;
  problem.clear();
  // Calls are written in capitals, whatever was typed.
  c.theirCall = callBox->text().trimmed().toUpper().toStdString();
  c.reportSent = Text(reportSentBox);
  c.reportReceived = Text(reportReceivedBox);
  c.theirGrid = Text(locatorBox);
  c.comment = Text(commentBox);
  const std::optional<UtcTime> start = DialogTimeFrom(Text(startBox));
  const std::optional<UtcTime> end = DialogTimeFrom(Text(endBox));
  if (!start || !end) {
    // The first problem found is the one reported, and a time problem leaves the draft's times in
    // the result. Equal start and end times are accepted.
    problem = "a time is not of the form 2026-12-16 07:12:30";
  } else if (*end < *start) {
    problem = "the end is before the start";
  } else {
    c.start = *start;
    c.end = *end;
  }
  // The drafted frequency is dropped: an empty dial box means none is logged, which is no problem,
  // whereas unreadable text is one.
  c.frequencyHz = 0;
  if (!Text(dialBox).empty()) {
    if (const std::optional<uint64_t> dial = Dial()) {
      c.frequencyHz = AirFrequency(*dial, draft_.toneHz);
    } else if (problem.empty()) {
      problem = "the dial frequency is not a number of MHz such as 144.300";
    }
  }
  return c;
}

void ContactDialog::accept() {
  std::string problem;
  const LoggedContact contact = Shown(problem);
  // An empty reason means success. logContact_ is not called while a field is unreadable.
  const std::string reason = problem.empty() ? logContact_(contact) : "Cannot log the contact: " + problem + ".";
  if (!reason.empty()) {
    // The dialog stays open with everything the operator typed.
    messages_.Show(kProgramCaption, reason, MessageIcon::Warning);
    return;
  }
  QDialog::accept();
}

}  // namespace qvr
