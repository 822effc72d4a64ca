// SPDX-License-Identifier: GPL-3.0-or-later
// The station's network messages over a real socket, for a listener written
// apart from them (udp_messages_listener.py): sends one message of each kind
// with fixed fields to 127.0.0.1:PORT, then carries out what the listener
// sends back, printing each command it accepted, until a Halt Tx; then the
// Close.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/posix_udp_socket.h"
#include "station/network_messenger.h"

namespace {

using qvr::UtcTime;

// Builds its times and messages from fixed literals and pushes them through one NetworkMessenger
// on a POSIX socket. The command callbacks are registered before Start, and the halt callback sets
// a flag that the receive loop at the end keeps testing. The exit code carries the outcome: 2 for
// a wrong argument count, 1 when Start fails or no halt arrives in time, and 0 after a halt.
UtcTime At(int year, unsigned month, unsigned day, int h, int m, int s, int ms) {
  const std::chrono::sys_days date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
  return UtcTime(date) + std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(s) +
         std::chrono::milliseconds(ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  qvr::PosixUdpSocket socket;
  qvr::NetworkMessenger messenger(socket, "1.4.0", "r26");
  bool halted = false;
  messenger.SetCommands(
      {[&] {
         std::printf("halt\n");
         halted = true;
       },
       [](const qvr::FreeTextCommand& c) { std::printf("free-text %d %s\n", c.send ? 1 : 0, c.text.c_str()); }});
  std::string error;
  qvr::UdpTarget target;
  target.port = static_cast<uint16_t>(std::atoi(argv[1]));
  if (!messenger.Start(target, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  qvr::StationStatus status;
  status.dialFrequencyHz = 144'360'000;
  status.dxCall = "PA3XYZ";
  status.report = "59";
  status.txEnabled = true;
  status.transmitting = true;
  status.rxOffsetHz = 1000;
  status.txOffsetHz = 1000;
  status.ownCall = "KORVA";
  status.dxGrid = "JO22";
  // The two escaped bytes are one character, a u with diaeresis in UTF-8, so the text also
  // exercises encoding outside ASCII.
  status.txMessage = "CQ DE KORVA \xc3\xbc";
  messenger.StatusIs(status);

  qvr::ReadLineReport line;
  line.heard = At(2026, 12, 16, 7, 12, 30, 250);
  line.snrDb = -12;
  line.offsetHz = 1012;
  line.text = "CQ DE PA3XYZ \xc2\xb7";
  line.lowConfidence = true;
  messenger.LineRead(line);

  qvr::LoggedContact contact;
  contact.start = At(2026, 12, 16, 7, 10, 0, 0);
  contact.end = At(2026, 12, 16, 7, 15, 30, 0);
  contact.theirCall = "PA3XYZ";
  contact.theirGrid = "JO22";
  contact.ownCall = "KORVA";
  contact.reportSent = "59";
  contact.reportReceived = "57";
  contact.frequencyHz = 144'361'000;
  contact.comment = "AS via KLM";
  // The number in each ADIF tag is the length of its value, 6 for PA3XYZ and 4 for HELL, so a
  // changed value needs a changed count.
  messenger.ContactLogged(contact, "<call:6>PA3XYZ <mode:4>HELL <eor>\n");
  std::fflush(stdout);

  // A steady clock keeps the 20 second limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!halted && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms timeout lets the loop look at the deadline again even when nothing arrives.
    pollfd watch{messenger.Descriptor(), POLLIN, 0};
    if (poll(&watch, 1, 200) > 0) messenger.DatagramsWaiting();
    // Standard output into a pipe is block-buffered, so without this flush a reading process would
    // not see an accepted command until exit.
    std::fflush(stdout);
  }
  messenger.Stop();
  return halted ? 0 : 1;
}
