// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/deferred_message_box.h"
#include "app/display_tables.h"
#include "rx/capture_handover.h"
#include "rx/hell_plot_painter.h"
#include "rx/receive_step.h"
#include "rx/spectrum_analyser.h"
#include "rx/waterfall_painter.h"
#include "station/ptt_keyer.h"
#include "station/station_config.h"
#include "tx/cw_id.h"
#include "tx/hell_modulator.h"
#include "tx/playback.h"
#include "tx/tx_ring.h"

namespace qvr {

class MessageBox;
class SerialLine;
class SoundInput;
class SoundOutput;
class Surface;

// Everything the station knows, without the window: the speed and tuning
// state, the receive chain, the transmit chain and the station settings. The
// window's handlers drive it in their order and mirror its state in the
// controls.
class Transceiver {
 public:
  Transceiver(MessageBox& messages, SoundInput& soundIn, SoundOutput& soundOut, SerialLine& serial,
              Surface& waterfall, Surface& plot);
  ~Transceiver();
  Transceiver(const Transceiver&) = delete;
  Transceiver& operator=(const Transceiver&) = delete;

  // Speed and tuning.
  int speedMode = 0;
  uint32_t fftSize = 0;
  uint32_t sampleRate = 0;
  float tuneFrequency = 0.0f;
  int32_t tuneBin = 0;
  float txPhaseStep = 0.0f;
  float plotGain = 0.0f;
  float plotThreshold = 0.0f;
  bool firstActivation = false;
  bool captureRunning = false;

  RampTableType rampTable{};
  ScrollRects scrollRects{};

  // Callsign and PTT port, as KORVTONE.INI last said.
  StationSettings station;

  // Message boxes of the device steps go through here, so the switch back
  // to receive can release the transmitter before any box waits.
  DeferredMessageBox deferredMessages;

  CaptureHandover capture;
  SpectrumAnalyser analyser;
  TxRing ring;
  Playback playback;
  CwId cwId;
  PttKeyer ptt;

  void SetSpeed(int mode);
  void SetPlotGainFromPosition(int position);
  // Bin, identification samples and transmit phase step for the tuning.
  void DeriveTuning(float frequency);
  ModulatorSettings Modulation() const { return {fftSize, txPhaseStep, &rampTable}; }

  // Reads KORVTONE.INI from the working directory and opens the PTT port it
  // names. Returns false when the file is missing (the defaults then apply).
  bool LoadStationConfig();
  // The set-up panel's OK: writes the file, reads it back and reopens or
  // closes the PTT port. A file that cannot be written is reported and
  // changes nothing; returns false then.
  bool SaveStationConfig(const std::string& bytes);

  // Paints from now on with the scroll rectangles computed at activation.
  void ActivateDisplays();

  // Receive: one capture slot per tick.
  bool ReceiveSlotWaiting() const;
  void AnalyseSlot();

  // "CW I/D": the identification's whole blocks go after what is queued.
  void AppendCwId();

  // The program is ending: the transmitter is released and the devices closed.
  void Shutdown();

 private:
  MessageBox& messages_;
  Surface& waterfallSurface_;
  Surface& plotSurface_;
  std::unique_ptr<WaterfallPainter> waterfallPainter_;
  std::unique_ptr<HellPlotPainter> plotPainter_;
};

}  // namespace qvr
