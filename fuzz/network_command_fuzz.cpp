// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a datagram from a server: the parser takes it or leaves it
// without reading past the end, and a messenger fed it (with a Replay of
// what it kept) sends only whole messages of ours.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/fake/fake_udp_socket.h"
#include "station/network_messenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size);
  const std::optional<qvr::NetworkCommand> command = qvr::ParseNetworkCommand(datagram);
  // Nothing shorter than the header and our id can be a command.
  if (command && size < 12 + 4 + qvr::kNetworkId.size()) std::abort();

  qvr::FakeUdpSocket socket;
  qvr::NetworkMessenger messenger(socket, "1.0", "");
  std::string error;
  if (!messenger.Start(qvr::UdpTarget{}, error)) std::abort();
  messenger.LineRead({.text = "CQ"});
  socket.incoming.emplace_back(datagram.begin(), datagram.end());
  messenger.DatagramsWaiting();
  for (const std::vector<uint8_t>& sent : socket.sent) {
    if (sent.size() < 12 || sent[0] != 0xad || sent[1] != 0xbc || sent[2] != 0xcb || sent[3] != 0xda) std::abort();
  }
  return 0;
}
