// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/network_link.h"

#include <QSocketNotifier>
#include <QTimer>

#include <string>

namespace qvr {

// Ties the messenger to the Qt event loop: a timer drives its heartbeats and a socket notifier
// tells it of waiting datagrams. Both run only between a successful Apply and the next stop.
NetworkLink::NetworkLink(UdpSocket& socket, NetworkMessenger::Commands commands, QObject* parent)
    : QObject(parent), messenger_(socket, QVR_VERSION, "") {
  messenger_.SetCommands(std::move(commands));
  heartbeatTimer = new QTimer(this);
  heartbeatTimer->setObjectName("heartbeatTimer");
  heartbeatTimer->setInterval(NetworkMessenger::kHeartbeatSeconds * 1000);
  connect(heartbeatTimer, &QTimer::timeout, this, [this] { messenger_.Heartbeat(); });
}

// Stops here, while messenger_ still exists; child objects are deleted only later, by QObject's
// destructor.
NetworkLink::~NetworkLink() { Stop(); }

QString NetworkLink::Apply(const NetworkSettings& settings) {
  // Everything is stopped first, so even unchanged settings start afresh. An empty result means
  // success or switched off.
  delete notifier_;
  notifier_ = nullptr;
  heartbeatTimer->stop();
  messenger_.Stop();
  if (!settings.on) return {};
  std::string error;
  if (!messenger_.Start(settings.target, error)) return QString::fromStdString(error);
  heartbeatTimer->start();
  // Only after Start has succeeded, as the notifier needs the messenger's descriptor.
  WatchSocket();
  return {};
}

void NetworkLink::WatchSocket() {
  notifier_ = new QSocketNotifier(messenger_.Descriptor(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { messenger_.DatagramsWaiting(); });
}

void NetworkLink::Stop() {
  delete notifier_;
  notifier_ = nullptr;
  heartbeatTimer->stop();
  messenger_.Stop();
}

void NetworkLink::TextRead(const ReadTextLog& log, Speed speed, float offsetHz, float signalOverNoise) {
  reader_.SignalHeard(signalOverNoise);
  for (const ReadLineReport& line : reader_.NewLines(log, speed, offsetHz)) messenger_.LineRead(line);
}

}  // namespace qvr
