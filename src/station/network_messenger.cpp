// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/network_messenger.h"

#include <type_traits>
#include <utility>

namespace qvr {

// Turns station events into datagrams on a UdpSocket, and the datagrams that come back into
// commands. Outgoing messages pass through Send(), which drops them while stopped; the last status
// and recent lines are remembered even then, for a later Start() or Replay(). The schema they
// carry can be lowered by a server's heartbeat until Start() resets it. The socket is held by
// reference and must outlive this object, whose destructor may still send on it.
NetworkMessenger::NetworkMessenger(UdpSocket& socket, std::string version, std::string revision)
    : socket_(socket), version_(std::move(version)), revision_(std::move(revision)) {}

NetworkMessenger::~NetworkMessenger() { Stop(); }

bool NetworkMessenger::Start(const UdpTarget& target, std::string& error) {
  // Says Close to the old target in its own schema, before the schema is reset. If Open() then
  // fails, the messenger stays stopped.
  Stop();
  if (!socket_.Open(target, error)) return false;
  running_ = true;
  // A new server offers its schema afresh.
  schema_ = kHighestNetworkSchema;
  Heartbeat();
  return true;
}

void NetworkMessenger::Stop() {
  if (!running_) return;
  // Must come while `running_` is set and the socket is open, or Send() would drop the Close.
  Send(EncodeClose(schema_));
  running_ = false;
  socket_.Close();
}

void NetworkMessenger::Send(const std::vector<uint8_t>& datagram) {
  if (running_) socket_.Send(datagram);
}

void NetworkMessenger::Heartbeat() {
  Send(EncodeHeartbeat(schema_, version_, revision_));
  if (status_) Send(EncodeStatus(schema_, *status_));
}

void NetworkMessenger::StatusIs(const StationStatus& status) {
  if (status_ && *status_ == status) return;
  status_ = status;
  Send(EncodeStatus(schema_, status));
}

void NetworkMessenger::LineRead(const ReadLineReport& line) {
  kept_.push_back(line);
  // The 101st line pushes out the oldest.
  if (kept_.size() > kKeptDecodes) kept_.pop_front();
  Send(EncodeDecode(schema_, line, true));
}

void NetworkMessenger::ContactLogged(const LoggedContact& contact, std::string_view adifRecord) {
  Send(EncodeQsoLogged(schema_, contact));
  Send(EncodeLoggedAdif(schema_, adifRecord));
}

void NetworkMessenger::Replay() {
  // Sent oldest first and marked as not new, so the receiver can tell them from fresh lines.
  for (const ReadLineReport& line : kept_) Send(EncodeDecode(schema_, line, false));
  if (status_) Send(EncodeStatus(schema_, *status_));
}

void NetworkMessenger::DatagramsWaiting() {
  // `running_` is tested again for each datagram because a command's handler may call Stop().
  while (running_) {
    const std::optional<std::vector<uint8_t>> datagram = socket_.Receive();
    if (!datagram) return;
    const std::optional<NetworkCommand> command = ParseNetworkCommand(*datagram);
    // A datagram that is no command for us is skipped, so it does not hold up those behind it.
    if (!command) continue;
    std::visit(
        [this](const auto& c) {
          using Command = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<Command, HaltTxCommand>) {
            if (commands_.haltTransmit) commands_.haltTransmit();
          } else if constexpr (std::is_same_v<Command, FreeTextCommand>) {
            if (commands_.freeText) commands_.freeText(c);
          } else if constexpr (std::is_same_v<Command, ReplayCommand>) {
            Replay();
          } else {
            // Never higher than offered; we speak nothing lower than our lowest.
            if (c.schema < schema_) schema_ = c.schema;
          }
        },
        *command);
  }
}

int NetworkMessenger::Descriptor() const { return running_ ? socket_.Descriptor() : -1; }

}  // namespace qvr
