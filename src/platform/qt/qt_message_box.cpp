// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_message_box.h"

#include <QMessageBox>
#include <QString>

namespace qvr {

// Shows a box with a single OK button and returns once it is dismissed; icons other than Warning
// show none.
void QtMessageBox::Show(const std::string& caption, const std::string& text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

}  // namespace qvr
