// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLineEdit;

namespace qvr {

// "Sender's clock error": how fast the other station's sound card runs, in
// ppm, when the operator knows it; empty lets stacking estimate it from the
// repeats. OK only for empty or a number within ±kMaxSenderClockPpm.
class ClockErrorDialog final : public QDialog {
  Q_OBJECT
 public:
  ClockErrorDialog(std::optional<double> current, QWidget* parent);

  // The error typed, or none for "estimate"; only while OK is enabled.
  std::optional<double> Chosen() const;
  bool Acceptable() const;

  QLineEdit* ppmBox = nullptr;
  QDialogButtonBox* buttons = nullptr;
};

}  // namespace qvr
