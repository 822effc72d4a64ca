// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transceiver.h"

#include "app/speed_tuning.h"
#include "platform/message_box.h"
#include "station/setup_panel.h"

namespace qvr {

// Joins the receive chain, the transmit chain and the PTT keyer around one set of speed and tuning
// values. SetSpeed comes before DeriveTuning, which reads speedMode to find the column.
// ActivateDisplays creates the painters, and until then no slot is analysed. The objects passed in
// are kept by reference and must outlive this one, whose destructor still closes the devices.
Transceiver::Transceiver(MessageBox& messages, SoundInput& soundIn, SoundOutput& soundOut, SerialLine& serial,
                         Surface& waterfall, Surface& plot)
    : rampTable(BuildRampTable()),
      deferredMessages(messages),
      capture(soundIn, deferredMessages),
      playback(soundOut, messages, ring),
      ptt(serial, messages),
      messages_(messages),
      waterfallSurface_(waterfall),
      plotSurface_(plot) {}

Transceiver::~Transceiver() { Shutdown(); }

void Transceiver::SetSpeed(int mode) {
  // Kept as given, even out of range; the speed_tuning functions clamp it on each use.
  speedMode = mode;
  fftSize = SettingsForSpeed(mode).fftSize;
}

void Transceiver::SetPlotGainFromPosition(int position) { plotGain = PlotGainFor(position); }

void Transceiver::DeriveTuning(float frequency) {
  tuneBin = TuneBinFor(speedMode, frequency);
  cwId.BuildCwId(station.callsign, tuneFrequency, rampTable);
  txPhaseStep = TxPhaseStepFor(tuneFrequency);
}

bool Transceiver::LoadStationConfig() {
  return !::qvr::LoadStationConfig(kConfigFileName, station, messages_, ptt);
}

bool Transceiver::SaveStationConfig(const std::string& bytes) {
  return ApplyStationSetUp(kConfigFileName, bytes, station, messages_, ptt);
}

void Transceiver::ActivateDisplays() {
  waterfallPainter_ = std::make_unique<WaterfallPainter>(scrollRects);
  plotPainter_ = std::make_unique<HellPlotPainter>(scrollRects);
  plotPainter_->Activate();
}

bool Transceiver::ReceiveSlotWaiting() const {
  return plotPainter_ && capture.NewAudio() && capture.CaptureWriteCount() - capture.CaptureReadCount() >= 1;
}

void Transceiver::AnalyseSlot() {
  // Stands for both painters: ActivateDisplays creates the waterfall's first, so it exists
  // whenever this one does.
  if (!plotPainter_) return;
  Receiver rx{capture, analyser, *waterfallPainter_, *plotPainter_, waterfallSurface_, plotSurface_};
  Timer1Timer(rx, RxSettings{speedMode, fftSize, tuneBin, plotGain, plotThreshold});
}

void Transceiver::AppendCwId() {
  // A click that would overflow the ring is dropped whole rather than
  // overwrite audio that has not been played.
  ring.Append(cwId.BlockSamples());
}

void Transceiver::Shutdown() {
  // Playback is closed before the PTT is released, so the sound ends while the transmitter is
  // still keyed.
  playback.SetTransmitting(false);
  playback.ClosePlayback();
  ptt.UnkeyPtt();
  ptt.ClosePttPort();
  capture.CloseCapture();
}

}  // namespace qvr
