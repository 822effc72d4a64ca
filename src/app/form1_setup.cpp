// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up panel: callsign and PTT port, stored in KORVTONE.INI.
#include <QPlainTextEdit>
#include <QTextCursor>

#include "app/form1.h"
#include "app/radio_group.h"
#include "app/transceiver.h"
#include "station/station_config.h"

namespace qvr {
namespace {

// The five items the panel always offers; a port named otherwise in the file
// is shown as a sixth item so that OK does not silently replace it.
constexpr int kListedPorts = 5;

}  // namespace

void TForm1::SetUp1Click() {
  Panel1->setEnabled(true);
  Panel1->show();
  Panel1->raise();
  Memo3->clear();
  Memo3->insertPlainText(QString::fromLatin1(core_->station.callsign.data(), static_cast<qsizetype>(core_->station.callsign.size())));
  Memo3->setFocus(Qt::OtherFocusReason);

  RadioGroup1->RemoveItemsFrom(kListedPorts);
  const std::string& port = core_->station.pttPort;
  if (const std::optional<int> item = ItemForPortName(port)) {
    RadioGroup1->SetItemIndex(*item);
  } else if (!port.empty()) {
    RadioGroup1->AddItem(QString::fromLatin1(port.data(), static_cast<qsizetype>(port.size())));
    RadioGroup1->SetItemIndex(kListedPorts);
  }
}

void TForm1::BitBtn1Click() {
  Panel1->setEnabled(false);
  Panel1->hide();

  QTextCursor caret = Memo3->textCursor();
  if (Memo3->document()->isEmpty()) {
    caret.insertText("NOCALL");
    caret.insertText(" ");
  }
  const int item = RadioGroup1->ItemIndex();
  const QString port = item >= kListedPorts ? RadioGroup1->ItemCaption(item)
                                            : QString::fromStdString(PortNameForItem(item));
  for (const QString& piece : {QString(" "), port, QString(" "), port}) caret.insertText(piece);
  Memo3->setTextCursor(caret);

  // The file is 8-bit text: characters beyond Latin-1 are written as '?'.
  const QByteArray bytes = Memo3->toPlainText().toLatin1();
  if (core_->SaveStationConfig(std::string(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    FocusSendBox();
  }
}

void TForm1::BitBtn2Click() {
  FocusSendBox();
  Panel1->setEnabled(false);
  Panel1->hide();
}

}  // namespace qvr
