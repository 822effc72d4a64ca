// SPDX-License-Identifier: GPL-3.0-or-later
// The window's network messages: the "Station" menu's dialog, the station's
// status and read text reported as they change, and a server's commands
// carried out as the operator's own actions would be.
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include "app/main_window.h"
#include "app/network_dialog.h"
#include "app/network_link.h"
#include "app/program_settings.h"
#include "app/upper_case_typing.h"
#include "platform/message_box.h"
#include "station/network_reports.h"
#include "station/station.h"

namespace qvr {
namespace {

// A server's text as the send box would get it typed: letters a to z in
// capitals, any line break as one, other control characters left out.
QString AsTyped(const QString& text) {
  QString typed;
  typed.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r') {
      typed += u'\n';
      if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    } else if (c == u'\n') {
      typed += u'\n';
    } else if (c.unicode() >= 0x20 && c.unicode() != 0x7f) {
      typed += QChar(UpperCaseTypedCharacter(c.unicode()));
    }
  }
  return typed;
}

}  // namespace

void MainWindow::OfferNetworkMessages(UdpSocket& socket) {
  network = new NetworkLink(socket,
                            NetworkMessenger::Commands{[this] { HaltTransmitRequested(); },
                                                       [this](const FreeTextCommand& c) { FreeTextArrived(c); }},
                            this);
  network->setObjectName("network");
  networkAction = StationMenu()->addAction("Network messages...");
  networkAction->setObjectName("networkAction");
  connect(networkAction, &QAction::triggered, this, [this] { NetworkMessagesClicked(); });
  // What is waiting to be sent is part of the status.
  connect(sendBox, &QPlainTextEdit::textChanged, this, [this] { ReportStatus(); });
  station_->SetContactLoggedListener(
      [this](const LoggedContact& contact, std::string_view adifRecord) { ReportContactLogged(contact, adifRecord); });
  ReportStatus();
  ApplyNetworkSettings(ProgramSettings::Network());
}

void MainWindow::ApplyNetworkSettings(const NetworkSettings& settings) {
  const QString error = network->Apply(settings);
  if (!error.isEmpty()) {
    services_.messages.Show(kProgramCaption, "Cannot send network messages: " + error.toStdString(),
                            MessageIcon::Warning);
  }
}

void MainWindow::NetworkMessagesClicked() {
  NetworkDialog dialog(ProgramSettings::Network(), this);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (ending_) return;
  if (accepted) {
    ProgramSettings::SetNetwork(dialog.Chosen());
    ApplyNetworkSettings(dialog.Chosen());
  }
  FocusSendBox();
}

void MainWindow::ReportStatus() {
  if (!network) return;
  StationStatus status = StatusOf(station_->View(), station_->Settings(), sendBox->toPlainText().toStdString());
  // The dial the operator typed for the contact log;
  // the rig is not asked over CAT for every status.
  status.dialFrequencyHz = ProgramSettings::DialFrequency().value_or(0);
  network->StatusIs(status);
}

void MainWindow::ReportReadText() {
  if (!network) return;
  const StationView view = station_->View();
  const float offset = view.receiver == ReceiverKind::Tracking ? view.trackedFrequency : view.tuning.frequency;
  network->TextRead(station_->ReadText(), view.speed, offset, station_->SignalOverNoise());
}

void MainWindow::ReportContactLogged(const LoggedContact& contact, std::string_view adifRecord) {
  if (network) network->ContactLogged(contact, adifRecord);
}

// As "Tx OFF": the transmission ends and the transmitter is released; a PTT
// test is cut short too.
void MainWindow::HaltTransmitRequested() {
  if (station_->PttTestRunning()) {
    station_->EndPttTest();
    if (pttTestTimer) pttTestTimer->stop();
  }
  if (station_->View().txButtonShowsOff) TxClicked();
}

// The text goes to the end of the send box as if typed there; an empty text
// without "send" clears the box. Transmission is started only by the operator.
void MainWindow::FreeTextArrived(const FreeTextCommand& command) {
  if (command.text.empty()) {
    if (!command.send) sendBox->clear();
    return;
  }
  QTextCursor end(sendBox->document());
  end.movePosition(QTextCursor::End);
  end.insertText(AsTyped(QString::fromStdString(command.text)));
}

}  // namespace qvr
