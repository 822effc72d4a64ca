// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/clock_error_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "station/stacking_choice.h"

namespace qvr {

// Keeps the OK button in step with one text box: every edit runs the text through Acceptable(),
// and Chosen() repeats that test before converting, so both follow one rule.
ClockErrorDialog::ClockErrorDialog(std::optional<double> current, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Sender's clock error");
  ppmBox = new QLineEdit(current ? QString::number(*current) : QString(), this);
  ppmBox->setPlaceholderText("estimate");
  ppmBox->setToolTip(QString("Parts per million, from %1 to %2 (positive: the sender's card runs fast); "
                             "empty: estimated from the repeats")
                         .arg(-kMaxSenderClockPpm)
                         .arg(kMaxSenderClockPpm));
  auto* form = new QFormLayout;
  form->addRow("Clock error (ppm)", ppmBox);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  const auto showOk = [this] { buttons->button(QDialogButtonBox::Ok)->setEnabled(Acceptable()); };
  connect(ppmBox, &QLineEdit::textChanged, this, showOk);
  // The starting text was set before textChanged was connected, so OK's first state has to be
  // worked out here.
  showOk();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool ClockErrorDialog::Acceptable() const {
  const QString text = ppmBox->text().trimmed();
  if (text.isEmpty()) return true;
  bool ok = false;
  const double ppm = text.toDouble(&ok);
  return ok && std::isfinite(ppm) && std::abs(ppm) <= kMaxSenderClockPpm;
}

std::optional<double> ClockErrorDialog::Chosen() const {
  const QString text = ppmBox->text().trimmed();
  // Empty text passes Acceptable(), so it needs its own test here; a typed "0" returns 0.0, a
  // known error of zero, not nullopt.
  if (text.isEmpty() || !Acceptable()) return std::nullopt;
  return text.toDouble();
}

}  // namespace qvr
