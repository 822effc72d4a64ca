// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main_window.h"
#include "platform/hamlib/hamlib_module.h"
#include "platform/posix/posix_serial_line.h"
#include "platform/posix/posix_udp_socket.h"
#include "platform/pulse/pulse_device_catalog.h"
#include "platform/pulse/pulse_sound_input.h"
#include "platform/pulse/pulse_sound_output.h"
#include "platform/qt/desktop_help_opener.h"
#include "platform/qt/qt_message_box.h"
#include "platform/utc_clock.h"

namespace qvr {

// The real platform services of the running program.
class PlatformServices {
 public:
  PlatformServices();
  WindowServices Services() { return {messages_, help_, soundIn_, soundOut_, serial_, soundDevices_, clock_}; }
  // The keying paths of the methods beside the serial lines.
  PttLineMaker& PttLines() { return hamlib_; }
  std::vector<RigModelEntry> RigModels() { return hamlib_.RigModels(); }
  // The network messages' socket.
  UdpSocket& Network() { return network_; }

 private:
  QtMessageBox messages_;
  DesktopHelpOpener help_;
  PulseSoundInput soundIn_;
  PulseSoundOutput soundOut_;
  PosixSerialLine serial_;
  HamlibModule hamlib_;
  PulseDeviceCatalog soundDevices_;
  SystemUtcClock clock_;
  PosixUdpSocket network_;
};

}  // namespace qvr
