// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/network_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qvr {

// Lets the operator edit the network message settings without applying or storing them. The
// constructor fills the widgets from the current settings, and Chosen reads them back for the
// caller once the dialog is accepted. OK is enabled only while the entries make a usable choice.
NetworkDialog::NetworkDialog(const NetworkSettings& current, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Network messages");
  auto* form = new QFormLayout;
  onBox = new QCheckBox("Send UDP messages in WSJT-X's format", this);
  onBox->setChecked(current.on);
  form->addRow(onBox);
  hostBox = new QLineEdit(QString::fromStdString(current.target.host), this);
  hostBox->setPlaceholderText("127.0.0.1, a host name or a multicast group");
  form->addRow("Server", hostBox);
  portBox = new QSpinBox(this);
  // The range comes before the value: a spin box starts with 0 to 99 and would cut a port such as
  // 5000 to 99.
  portBox->setRange(1, 65535);
  portBox->setValue(current.target.port);
  form->addRow("Port", portBox);
  ttlBox = new QSpinBox(this);
  ttlBox->setRange(1, 255);
  ttlBox->setValue(current.target.multicastTtl);
  ttlBox->setToolTip("How many routers a multicast message may cross (1: this network only)");
  form->addRow("Multicast TTL", ttlBox);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A server is needed while the messages are on.
  const auto showOk = [this] {
    // With the messages off an empty server is accepted; a server of blanks only counts as empty.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!onBox->isChecked() || !hostBox->text().trimmed().isEmpty());
  };
  connect(onBox, &QCheckBox::toggled, this, showOk);
  connect(hostBox, &QLineEdit::textChanged, this, showOk);
  // Run once by hand, as the values set above came before the connections.
  showOk();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

NetworkSettings NetworkDialog::Chosen() const {
  NetworkSettings s;
  s.on = onBox->isChecked();
  s.target.host = hostBox->text().trimmed().toStdString();
  // The box's range ends at 65535, so the cast loses nothing.
  s.target.port = static_cast<uint16_t>(portBox->value());
  s.target.multicastTtl = ttlBox->value();
  return s;
}

}  // namespace qvr
