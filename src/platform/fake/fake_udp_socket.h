// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/udp_socket.h"

namespace qvr {

// Keeps what is sent; tests queue what the target answers. `failOpen`
// makes the next opens fail.
class FakeUdpSocket final : public UdpSocket {
 public:
  bool Open(const UdpTarget& target, std::string& error) override {
    opened.push_back(target);
    open_ = !failOpen;
    if (!open_) error = "cannot open";
    return open_;
  }
  void Close() override { open_ = false; }
  bool Send(std::span<const uint8_t> datagram) override {
    if (!open_) return false;
    sent.emplace_back(datagram.begin(), datagram.end());
    return true;
  }
  std::optional<std::vector<uint8_t>> Receive() override {
    if (!open_ || incoming.empty()) return std::nullopt;
    std::vector<uint8_t> next = std::move(incoming.front());
    incoming.pop_front();
    return next;
  }
  // A made-up descriptor: nothing real is there to watch.
  int Descriptor() const override { return open_ ? 3 : -1; }
  bool IsOpen() const { return open_; }

  bool failOpen = false;
  std::vector<UdpTarget> opened;
  std::vector<std::vector<uint8_t>> sent;
  std::deque<std::vector<uint8_t>> incoming;

 private:
  bool open_ = false;
};

}  // namespace qvr
