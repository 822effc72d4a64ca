// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace qvr::test {

// hamlib's rig daemon with its dummy rig, keyed by CAT, on a free loopback
// port for the object's life. The test keys it through hamlib's network rig
// (model 2) and asks it with hamlib's own client, so what it reports is
// hamlib's read-back, not this program's.
class RigctldServer {
 public:
  RigctldServer() {
    port_ = FreeLoopbackPort();
    if (port_ == 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string port = std::to_string(port_);
      ::execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", port.c_str(), "-C", "ptt_type=RIG",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !ready_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Listening is not enough: the daemon answers once its rig is open.
      ready_ = Accepts() && Ptt().has_value();
    }
  }
  ~RigctldServer() { Stop(); }
  RigctldServer(const RigctldServer&) = delete;
  RigctldServer& operator=(const RigctldServer&) = delete;

  bool Ready() const { return ready_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

  // The daemon's PTT as hamlib's client reads it; nullopt when it cannot.
  std::optional<bool> Ptt() const {
    const std::string answer = Ask("t");
    if (answer == "0\n") return false;
    if (answer == "1\n") return true;
    return std::nullopt;
  }
  bool SetPtt(bool on) const { return Ask(on ? "T 1" : "T 0").empty(); }
  // Tunes the daemon's dummy rig, as an operator turns the dial.
  bool SetFrequency(uint64_t hz) const { return Ask("F " + std::to_string(hz)).empty(); }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    ready_ = false;
  }

 private:
  std::string Ask(const std::string& command) const {
    const std::string line = "rigctl -m 2 -r " + Address() + " " + command + " 2>/dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return "?";
    std::string answer;
    char buffer[256];
    size_t n;
    while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.append(buffer, n);
    return ::pclose(pipe) == 0 ? answer : "?";
  }

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  static int FreeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    ::close(s);
    return port;
  }

  bool Accepts() const {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port_);
    const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return connected;
  }

  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace qvr::test
