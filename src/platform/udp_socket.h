// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qvr {

// Where the network messages go: a host (name or address) or a multicast
// group, and a port.
struct UdpTarget {
  std::string host = "127.0.0.1";
  uint16_t port = 2237;
  // Routers a multicast datagram may cross (1: the local network only).
  int multicastTtl = 1;

  bool operator==(const UdpTarget&) const = default;
};

// A UDP socket that sends to one target and takes datagrams from it.
//
// Contract: Open() resolves the target (numeric addresses need no name
// service; an IPv4 address is preferred when a name has both), makes a socket of its family on an ephemeral port and
// returns false, with a reason in `error`, when that fails; an open socket is closed first. To a multicast group it
// sends with the target's TTL and with loopback on, so programs on this machine hear it too. Send() never blocks (a
// datagram the system cannot take now is dropped) and returns whether it went. Receive() never blocks: it gives the
// next waiting datagram that came from the target's address and port (with a multicast group, from the target's port on
// any host), dropping others, or nothing. Descriptor() is the socket's file descriptor for a watcher of readability, -1
// while closed.
class UdpSocket {
 public:
  virtual ~UdpSocket() = default;
  virtual bool Open(const UdpTarget& target, std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool Send(std::span<const uint8_t> datagram) = 0;
  virtual std::optional<std::vector<uint8_t>> Receive() = 0;
  virtual int Descriptor() const = 0;
};

}  // namespace qvr
