// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sound_devices_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace qvr {

// Lets the user pick one recording and one playback device by name. Fill builds both lists from
// the catalog as it stands when the dialog opens, showing a description but keeping the device
// name as item data. Input and Output read that data back from the current rows, so they return
// the selection after Cancel as well as after OK.
SoundDevicesDialog::SoundDevicesDialog(SoundDeviceCatalog& catalog, const QString& input, const QString& output,
                                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Sound devices");
  inputBox = new QComboBox(this);
  outputBox = new QComboBox(this);
  Fill(inputBox, catalog.Inputs(), input);
  Fill(outputBox, catalog.Outputs(), output);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QFormLayout(this);
  layout->addRow("Receive from:", inputBox);
  layout->addRow("Transmit to:", outputBox);
  layout->addRow(new QLabel("A new choice is used the next time the device opens.", this));
  layout->addRow(buttons);
}

void SoundDevicesDialog::Fill(QComboBox* box, const std::vector<SoundDeviceInfo>& devices, const QString& chosen) {
  // Goes in first so that row 0 is the default; its empty data is what Input and Output return for
  // it.
  box->addItem("desktop default", QString());
  for (const SoundDeviceInfo& device : devices) {
    const QString name = QString::fromStdString(device.name);
    box->addItem(QString::fromStdString(device.description.empty() ? device.name : device.description), name);
  }
  if (!chosen.isEmpty() && box->findData(chosen) < 0) box->addItem(chosen + " (missing)", chosen);
  // findData gives -1 when nothing matches, and max turns that into row 0.
  box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

QString SoundDevicesDialog::Input() const { return inputBox->currentData().toString(); }

QString SoundDevicesDialog::Output() const { return outputBox->currentData().toString(); }

}  // namespace qvr
