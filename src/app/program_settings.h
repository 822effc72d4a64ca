// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "platform/ptt_line.h"
#include "platform/udp_socket.h"
#include "station/stacking_choice.h"
#include "station/station_view.h"
#include "station/transmit_periods.h"

namespace qvr {

// The program's own settings, kept by the desktop's settings store in the
// user's configuration folder: organisation and application "QuillonVR",
// ~/.config/QuillonVR/QuillonVR.conf. Never in KORVTONE.INI, whose bytes
// belong to the station settings of the set-up panel (callsign and serial
// port). Missing or unknown values read as the defaults.
// The capture ranges the Receiver menu offers, Hz either side of the tuning.
inline constexpr int kCaptureRangeChoices[] = {300, 500, 1000};
// The periods "Stack repeats" offers beside "Find the period", seconds.
inline constexpr int kStackPeriodChoices[] = {60, 120, 300, 600};

// The network messages: whether they are sent, and where.
struct NetworkSettings {
  bool on = true;
  UdpTarget target;

  bool operator==(const NetworkSettings&) const = default;
};

class ProgramSettings {
 public:
  static ReceiverKind Receiver();
  static void SetReceiver(ReceiverKind receiver);
  // The tracking receiver's capture range, Hz either side of the tuning: one
  // of kCaptureRangeChoices (default kDefaultCaptureHalfRangeHz).
  static float CaptureHalfRange();
  static void SetCaptureHalfRange(float halfRangeHz);
  // Stacking the repeats of a text: off by default; a stored period not
  // offered reads as off, a clock error out of range as none (estimated).
  static StackingChoice Stacking();
  static void SetStacking(const StackingChoice& choice);
  // Whether the read text strip shows under the plot (hidden by default).
  static bool ReadTextShown();
  static void SetReadTextShown(bool shown);

  // The folder of saved plots and of the archive (default: QuillonVR in the
  // user's pictures folder).
  static QString LogFolder();
  static void SetLogFolder(const QString& folder);
  static bool ArchiveOn();
  static void SetArchiveOn(bool on);
  // The chosen sound devices by the sound system's names; empty is the
  // desktop's default.
  static QString InputDevice();
  static void SetInputDevice(const QString& name);
  static QString OutputDevice();
  static void SetOutputDevice(const QString& name);
  // The keying method and its hamlib fields (group "ptt"); with none stored,
  // the serial lines of the set-up panel's port.
  static PttSettings Ptt();
  static void SetPtt(const PttSettings& settings);
  // The rig's dial frequency the operator typed in the contact log's
  // dialog, in Hz; nullopt until one was typed.
  static std::optional<uint64_t> DialFrequency();
  static void SetDialFrequency(uint64_t hz);
  // The network messages (group "network"); on, to 127.0.0.1 port 2237 by
  // default.
  static NetworkSettings Network();
  static void SetNetwork(const NetworkSettings& settings);
  // Timed transmit periods (group "periods"): off, 30 s, first periods and
  // the beacon's repeats not on the boundaries unless stored; a stored length
  // not offered reads as 30 s.
  static PeriodChoice TransmitPeriods();
  static void SetTransmitPeriods(const PeriodChoice& choice);
};

}  // namespace qvr
