// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <string_view>

#include "app/program_settings.h"
#include "station/network_messenger.h"
#include "station/network_reports.h"

class QSocketNotifier;
class QTimer;

namespace qvr {

class UdpSocket;

// The window thread's side of the network messages: the heartbeat timer
// and a watch on the socket, which hands a server's command to the window
// as soon as it arrives (a Halt Tx releases the transmitter at once, not at
// the next tick of any timer). A child of the window.
class NetworkLink final : public QObject {
  Q_OBJECT
 public:
  NetworkLink(UdpSocket& socket, NetworkMessenger::Commands commands, QObject* parent);
  ~NetworkLink() override;

  // Starts, moves or stops the messages; the reason when the socket could
  // not be opened (the messages are off then), else empty.
  QString Apply(const NetworkSettings& settings);
  // The program ends: a Close goes out.
  void Stop();

  void StatusIs(const StationStatus& status) { messenger_.StatusIs(status); }
  // After each analysed slot: the lines read since, and the signal heard.
  void TextRead(const ReadTextLog& log, Speed speed, float offsetHz, float signalOverNoise);
  void ContactLogged(const LoggedContact& contact, std::string_view adifRecord) {
    messenger_.ContactLogged(contact, adifRecord);
  }

  const NetworkMessenger& Messenger() const { return messenger_; }
  QTimer* heartbeatTimer = nullptr;

 private:
  void WatchSocket();

  NetworkMessenger messenger_;
  ReadTextReporter reader_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qvr
