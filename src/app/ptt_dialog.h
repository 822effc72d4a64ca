// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "platform/hamlib/hamlib_rig_list.h"
#include "platform/ptt_line.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qvr {

// "PTT method": how the transmitter is keyed. The serial port itself stays
// the set-up panel's; here the operator picks it, a rig by CAT through
// hamlib, or a CM108 GPIO pin. "Test PTT" keys the shown choice for one
// second through `testPtt`, which says whether it could.
class PttDialog final : public QDialog {
  Q_OBJECT
 public:
  PttDialog(const PttSettings& current, const std::vector<RigModelEntry>& models,
            std::function<bool(const PttSettings&)> testPtt, QWidget* parent);

  PttSettings Chosen() const;

  QComboBox* methodBox = nullptr;
  QComboBox* rigModelBox = nullptr;
  QLineEdit* rigPortBox = nullptr;
  QComboBox* rigSpeedBox = nullptr;
  QLineEdit* hidrawBox = nullptr;
  QSpinBox* gpioBox = nullptr;
  QPushButton* testButton = nullptr;
  QLabel* testResult = nullptr;
  QDialogButtonBox* buttons = nullptr;

  static constexpr int kTestMs = 1000;

 private:
  void ShowMethodFields();
  void TestClicked();

  std::function<bool(const PttSettings&)> testPtt_;
  std::vector<QWidget*> catFields_, cm108Fields_;
};

}  // namespace qvr
