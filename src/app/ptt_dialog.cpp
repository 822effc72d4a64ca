// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ptt_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace qvr {

namespace {

// Builds the form for the keying method and turns it back into a PttSettings. The constructor
// fills the fields from the current settings, Chosen reads them out again, and both the caller and
// the test button get their values through it. Nothing is stored here: OK and Cancel just end the
// dialog with its result. The method box decides which group of fields is enabled.
constexpr int kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace

PttDialog::PttDialog(const PttSettings& current, const std::vector<RigModelEntry>& models,
                     std::function<bool(const PttSettings&)> testPtt, QWidget* parent)
    : QDialog(parent), testPtt_(std::move(testPtt)) {
  setWindowTitle("PTT method");
  auto* form = new QFormLayout;

  methodBox = new QComboBox(this);
  // The enum value travels as item data, so Chosen does not depend on the order or the wording of
  // the items.
  methodBox->addItem("Serial DTR/RTS (the SetUp port)", static_cast<int>(PttMethod::SerialLines));
  methodBox->addItem("Hamlib CAT", static_cast<int>(PttMethod::HamlibCat));
  methodBox->addItem("CM108 GPIO", static_cast<int>(PttMethod::Cm108));
  methodBox->setCurrentIndex(methodBox->findData(static_cast<int>(current.method)));
  form->addRow("Method", methodBox);

  rigModelBox = new QComboBox(this);
  for (const RigModelEntry& m : models) {
    rigModelBox->addItem(
        QString("%1 %2 (%3)").arg(QString::fromStdString(m.maker), QString::fromStdString(m.name)).arg(m.model),
        m.model);
  }
  // findData gives -1 for a model that is not in the list; the first entry is then selected, and
  // Chosen returns that one. With an empty list there is no current item and Chosen gives model 0.
  rigModelBox->setCurrentIndex(std::max(0, rigModelBox->findData(current.rigModel)));
  rigPortBox = new QLineEdit(QString::fromStdString(current.rigPort), this);
  rigPortBox->setPlaceholderText("/dev/ttyUSB0 or host:port");
  rigSpeedBox = new QComboBox(this);
  rigSpeedBox->addItem("Rig default", 0);
  for (int speed : kSpeeds) rigSpeedBox->addItem(QString::number(speed), speed);
  // A speed that is not listed falls back to the first entry, "Rig default", whose value is 0.
  rigSpeedBox->setCurrentIndex(std::max(0, rigSpeedBox->findData(current.rigSpeed)));
  form->addRow("Rig model", rigModelBox);
  form->addRow("Rig port", rigPortBox);
  form->addRow("Serial speed", rigSpeedBox);
  catFields_ = {rigModelBox, rigPortBox, rigSpeedBox};

  hidrawBox = new QLineEdit(QString::fromStdString(current.hidrawPath), this);
  gpioBox = new QSpinBox(this);
  // The range comes before the value, because setValue clamps to it: a stored 0 shows as 1, a 9 as
  // 8.
  gpioBox->setRange(1, 8);
  gpioBox->setValue(current.gpio);
  form->addRow("CM108 device", hidrawBox);
  form->addRow("GPIO number", gpioBox);
  cm108Fields_ = {hidrawBox, gpioBox};

  testButton = new QPushButton("Test PTT", this);
  testResult = new QLabel(this);
  form->addRow(testButton, testResult);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(methodBox, &QComboBox::currentIndexChanged, this, [this] { ShowMethodFields(); });
  connect(testButton, &QPushButton::clicked, this, [this] { TestClicked(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The selection was made before the signal was connected, so the first enabling has to be done
  // by hand.
  ShowMethodFields();
}

// Disabled fields are read as well, so the values of the methods not chosen are kept. Spaces
// around the port and the device path are dropped.
PttSettings PttDialog::Chosen() const {
  PttSettings s;
  s.method = static_cast<PttMethod>(methodBox->currentData().toInt());
  s.rigModel = rigModelBox->currentData().toInt();
  s.rigPort = rigPortBox->text().trimmed().toStdString();
  s.rigSpeed = rigSpeedBox->currentData().toInt();
  s.hidrawPath = hidrawBox->text().trimmed().toStdString();
  s.gpio = gpioBox->value();
  return s;
}

void PttDialog::ShowMethodFields() {
  const auto method = static_cast<PttMethod>(methodBox->currentData().toInt());
  for (QWidget* w : catFields_) w->setEnabled(method == PttMethod::HamlibCat);
  for (QWidget* w : cm108Fields_) w->setEnabled(method == PttMethod::Cm108);
}

void PttDialog::TestClicked() {
  // The choice on screen is tested, before any OK. testPtt_ must hold a function, as calling an
  // empty one throws.
  if (!testPtt_(Chosen())) {
    testResult->setText("Not keyed");
    return;
  }
  // The window ends the test; the button waits for it.
  testResult->setText("Keyed for one second");
  testButton->setEnabled(false);
  // With the dialog as context, the timer's function is not run if the dialog is destroyed within
  // the second.
  QTimer::singleShot(kTestMs, this, [this] {
    testButton->setEnabled(true);
    testResult->clear();
  });
}

}  // namespace qvr
