// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/socket.h>

#include "platform/udp_socket.h"

namespace qvr {

// The UdpSocket on a non-blocking POSIX datagram socket, IPv4 or IPv6.
class PosixUdpSocket final : public UdpSocket {
 public:
  PosixUdpSocket() = default;
  ~PosixUdpSocket() override { Close(); }
  // A copy would hold the same descriptor, and both destructors would close it.
  PosixUdpSocket(const PosixUdpSocket&) = delete;
  PosixUdpSocket& operator=(const PosixUdpSocket&) = delete;

  bool Open(const UdpTarget& target, std::string& error) override;
  void Close() override;
  bool Send(std::span<const uint8_t> datagram) override;
  std::optional<std::vector<uint8_t>> Receive() override;
  int Descriptor() const override { return fd_; }

 private:
  bool FromTarget(const sockaddr_storage& from, socklen_t length) const;

  // -1 means closed; Send and Receive then refuse at once.
  int fd_ = -1;
  // Large enough for either address family; targetLength_ holds the part in use.
  sockaddr_storage target_{};
  socklen_t targetLength_ = 0;
  // Set by Open from the target address; makes FromTarget accept any host.
  bool multicast_ = false;
};

}  // namespace qvr
