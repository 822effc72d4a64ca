// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/udp_socket.h"
#include "station/logged_contact.h"
#include "station/network_messages.h"

namespace qvr {

// The station's side of the network messages: tells a logger or helper
// program what the station does (a heartbeat, its status on every change,
// each line of text read, each contact logged, the end) and hands the
// commands it sends back to the window. No timers and no threads: the
// window calls Heartbeat() every kHeartbeatSeconds and DatagramsWaiting()
// when the socket is readable.
class NetworkMessenger {
 public:
  static constexpr int kHeartbeatSeconds = 15;
  // Decodes kept for a Replay, the newest.
  static constexpr size_t kKeptDecodes = 100;

  // What the window does for a server's command.
  struct Commands {
    std::function<void()> haltTransmit;
    std::function<void(const FreeTextCommand&)> freeText;
  };

  NetworkMessenger(UdpSocket& socket, std::string version, std::string revision);
  ~NetworkMessenger();
  NetworkMessenger(const NetworkMessenger&) = delete;
  NetworkMessenger& operator=(const NetworkMessenger&) = delete;

  void SetCommands(Commands commands) { commands_ = std::move(commands); }

  // Starts sending to `target` (a heartbeat and the last status at once),
  // or stops (a Close first). Returns false, with the reason, when the
  // socket cannot be opened; nothing is sent then.
  bool Start(const UdpTarget& target, std::string& error);
  void Stop();
  bool Running() const { return running_; }

  void Heartbeat();
  // Sends a Status when it differs from the last one sent.
  void StatusIs(const StationStatus& status);
  void LineRead(const ReadLineReport& line);
  // A ContactLoggedListener: QSO Logged and Logged ADIF.
  void ContactLogged(const LoggedContact& contact, std::string_view adifRecord);

  // Reads every datagram that waits and acts on those for us.
  void DatagramsWaiting();
  // The socket to watch for readability; -1 while stopped.
  int Descriptor() const;
  // The schema of what we send: the highest, or the server's if it is lower.
  uint32_t Schema() const { return schema_; }

 private:
  void Send(const std::vector<uint8_t>& datagram);
  void Replay();

  UdpSocket& socket_;
  std::string version_;
  std::string revision_;
  Commands commands_;
  bool running_ = false;
  uint32_t schema_ = kHighestNetworkSchema;
  std::optional<StationStatus> status_;
  std::deque<ReadLineReport> kept_;
};

}  // namespace qvr
