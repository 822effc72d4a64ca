// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up panel: callsign and PTT port, stored in KORVTONE.INI.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>

#include "app/main_window.h"
#include "app/radio_group.h"
#include "station/setup_panel.h"
#include "station/station.h"
#include "station/station_config.h"

#include <algorithm>

namespace qvr {
namespace {

// The five items the panel always offers; a port named otherwise in the file
// is shown as a sixth item so that OK does not silently replace it.
constexpr int kListedPorts = 5;

// Code points before a UTF-16 position of the box's text.
size_t CodePointsBefore(const QString& text, int position) {
  return static_cast<size_t>(QStringView(text).left(position).toUcs4().size());
}

}  // namespace

void MainWindow::SetUpClicked() {
  // The buttons' icons are loaded when the panel is first shown: reading the
  // style's icon files loads every image-format plug-in, which a start that
  // never opens the panel need not pay for.
  if (setupOkButton->icon().isNull()) {
    setupOkButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    setupCancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  }
  setupPanel->setEnabled(true);
  setupPanel->show();
  setupPanel->raise();
  callsignBox->clear();
  callsignBox->insertPlainText(QString::fromLatin1(station_->Settings().callsign.data(),
                                                   static_cast<qsizetype>(station_->Settings().callsign.size())));
  callsignBox->setFocus(Qt::OtherFocusReason);

  pttPortGroup->RemoveItemsFrom(kListedPorts);
  const std::string& port = station_->Settings().pttPort;
  if (const std::optional<int> item = ItemForPortName(port)) {
    pttPortGroup->SetItemIndex(*item);
  } else if (!port.empty()) {
    pttPortGroup->AddItem(QString::fromLatin1(port.data(), static_cast<qsizetype>(port.size())));
    pttPortGroup->SetItemIndex(kListedPorts);
  }
}

void MainWindow::SetupOkClicked() {
  setupPanel->setEnabled(false);
  setupPanel->hide();
  const QString text = callsignBox->toPlainText();
  const QTextCursor caret = callsignBox->textCursor();
  const int item = pttPortGroup->ItemIndex();
  const std::string port =
      item >= kListedPorts ? pttPortGroup->ItemCaption(item).toLatin1().toStdString() : PortNameForItem(item);
  const std::u32string boxText = text.toStdU32String();
  const SetUpOutcome outcome = station_->ApplySetUp(boxText, CodePointsBefore(text, caret.anchor()),
                                                    CodePointsBefore(text, caret.position()), port);
  if (!FitsConfigFile(outcome.callsignBoxText)) {
    // Refused, nothing written: the panel stays open with the box as typed.
    setupPanel->setEnabled(true);
    setupPanel->show();
    callsignBox->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The box shows OK's edit, with the caret after the inserted port.
  if (outcome.callsignBoxText != boxText) {
    const size_t end = std::min(CodePointsBefore(text, caret.selectionEnd()), boxText.size());
    const size_t caretAfter = outcome.callsignBoxText.size() - (boxText.size() - end);
    const QString edited = QString::fromStdU32String(outcome.callsignBoxText);
    callsignBox->setPlainText(edited);
    QTextCursor moved = callsignBox->textCursor();
    moved.setPosition(
        static_cast<int>(QString::fromStdU32String(outcome.callsignBoxText.substr(0, caretAfter)).size()));
    callsignBox->setTextCursor(moved);
  }
  if (outcome.saved) FocusSendBox();
}

void MainWindow::SetupCancelClicked() {
  FocusSendBox();
  setupPanel->setEnabled(false);
  setupPanel->hide();
}

}  // namespace qvr
