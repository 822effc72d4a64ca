// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/posix_udp_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace qvr {
namespace {

// Larger than any message a server sends us; a longer datagram is cut and
// then fails to parse.
constexpr size_t kLargestDatagram = 65536;

// Any family but AF_INET is read as IPv6.
bool IsMulticast(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    // IN_MULTICAST tests a number in host byte order, hence the ntohl.
    return IN_MULTICAST(ntohl(v4.sin_addr.s_addr));
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  return IN6_IS_ADDR_MULTICAST(&v6.sin6_addr);
}

uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// Compares addresses only; FromTarget checks the port separately.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

// The IPv4 options are passed as single bytes, the IPv6 ones as ints. Loopback is on so that group
// members on this same machine hear the datagrams too. On failure errno is left for Open to
// report.
bool SetMulticastOptions(int fd, int family, int ttl) {
  const int loop = 1;
  if (family == AF_INET) {
    const auto ttlByte = static_cast<unsigned char>(ttl);
    const auto loopByte = static_cast<unsigned char>(loop);
    return setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttlByte, sizeof ttlByte) == 0 &&
           setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loopByte, sizeof loopByte) == 0;
  }
  return setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &ttl, sizeof ttl) == 0 &&
         setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &loop, sizeof loop) == 0;
}

}  // namespace

bool PosixUdpSocket::Open(const UdpTarget& target, std::string& error) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // The port is passed as digits, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(target.port);
  if (const int status = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found); status != 0) {
    error = "cannot find " + target.host + ": " + gai_strerror(status);
    return false;
  }
  // Frees the address list on every return below; chosen points into that list and must not
  // outlive it.
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> results(found, &freeaddrinfo);
  // Servers listen on IPv4 as a rule, and "localhost" often names ::1 first.
  const addrinfo* chosen = found;
  // Takes the first IPv4 result; without one, chosen stays at the head of the list.
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      chosen = a;
      break;
    }
  }
  const addrinfo& first = *chosen;
  const int fd = socket(first.ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  // Copied because the list is freed on return, while Send and FromTarget need the address for as
  // long as the socket is open.
  std::memcpy(&target_, first.ai_addr, first.ai_addrlen);
  targetLength_ = first.ai_addrlen;
  multicast_ = IsMulticast(target_);
  if (multicast_ && !SetMulticastOptions(fd, first.ai_family, target.multicastTtl)) {
    // The message is built before the close, which could overwrite errno.
    error = std::string("cannot set up multicast: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Stored only once everything has succeeded, so after a failed Open the object counts as closed.
  fd_ = fd;
  return true;
}

// Harmless when repeated, which Open and the destructor rely on.
void PosixUdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PosixUdpSocket::Send(std::span<const uint8_t> datagram) {
  if (fd_ < 0) return false;
  // The socket is never connected, so each send names the target. That also lets answers arrive
  // from other addresses, as a multicast group needs. A full send buffer gives false instead of
  // blocking.
  const ssize_t sent = sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&target_), targetLength_);
  return sent == static_cast<ssize_t>(datagram.size());
}

bool PosixUdpSocket::FromTarget(const sockaddr_storage& from, socklen_t length) const {
  // The port must match even for multicast, where the host is not compared.
  if (length == 0 || PortOf(from) != PortOf(target_)) return false;
  // A multicast group never sends: its servers answer from their own address.
  return multicast_ || SameHost(from, target_);
}

// Returns one datagram per call and never waits. Those from strangers are discarded on the way, so
// nullopt means none from the target was left to read.
std::optional<std::vector<uint8_t>> PosixUdpSocket::Receive() {
  if (fd_ < 0) return std::nullopt;
  std::vector<uint8_t> buffer(kLargestDatagram);
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t got =
        recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;  // nothing waits (or an error the next send reports again)
    }
    if (!FromTarget(from, length)) continue;
    // An empty datagram gives an empty vector, which differs from nullopt.
    buffer.resize(static_cast<size_t>(got));
    return buffer;
  }
}

}  // namespace qvr
