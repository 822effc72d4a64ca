// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "app/program_settings.h"

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace qvr {

// "Network messages": whether the station tells other programs what it does
// in WSJT-X's UDP messages, and where to: a host or a multicast group, and a
// port.
class NetworkDialog final : public QDialog {
  Q_OBJECT
 public:
  NetworkDialog(const NetworkSettings& current, QWidget* parent);

  NetworkSettings Chosen() const;

  QCheckBox* onBox = nullptr;
  QLineEdit* hostBox = nullptr;
  QSpinBox* portBox = nullptr;
  QSpinBox* ttlBox = nullptr;
  QDialogButtonBox* buttons = nullptr;
};

}  // namespace qvr
