// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/display_tables.h"
#include "common/speed.h"
#include "common/tuning.h"
#include "platform/message_box.h"
#include "rx/capture_handover.h"
#include "rx/receive_settings.h"
#include "rx/receiver.h"
#include "station/boundary_beacon.h"
#include "station/contact_prefill.h"
#include "station/deferred_message_box.h"
#include "station/logged_contact.h"
#include "station/ptt_keyer.h"
#include "station/read_text_log.h"
#include "station/refill_result.h"
#include "station/repeat_stack.h"
#include "station/slot_observer.h"
#include "station/station_config.h"
#include "station/station_view.h"
#include "station/transmit_periods.h"
#include "tx/cw_id.h"
#include "tx/playback.h"
#include "tx/send_boxes.h"
#include "tx/tx_ring.h"

namespace qvr {

class SerialLine;
class SoundInput;
class SoundOutput;
class SoundWakeup;
class Surface;
class UtcClock;

// The platform services and window parts the station works through.
struct StationServices {
  MessageBox& messages;
  SoundInput& soundIn;
  SoundOutput& soundOut;
  SerialLine& serial;
  Surface& waterfall;
  Surface& plot;
  SendBoxes& textBoxes;
};

// The sizes of the two pictures when the window first activates; the scroll
// rectangles are computed from them once.
struct DisplaySizes {
  int waterfallWidth;
  int waterfallHeight;
  int plotWidth;
  int plotHeight;
};

// What the set-up panel's OK did: whether the settings were saved, and the
// callsign box's text after OK's edit.
struct SetUpOutcome {
  bool saved;
  std::u32string callsignBoxText;
};

// The station: every piece of state of the receiver, the transmitter and the
// station settings, and the order in which they are switched. The window
// tells it what the operator did (the intents below), runs its periodic steps
// from timers, and mirrors View() in its controls.
//
// Before any message box waits for the operator, the view listener is told,
// so the window shows the state the station is in while the box is up.
class Station {
 public:
  explicit Station(StationServices services);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  StationView View() const;
  void SetViewListener(std::function<void()> listener) { viewListener_ = std::move(listener); }

  // Start-up, once: reads KORVTONE.INI and opens its PTT port, applies the
  // speed, opens capture and readies the displays. Returns false when the
  // file was missing or unreadable (the set-up panel then offers "NONE").
  bool Activate(Speed speed, const DisplaySizes& sizes);
  bool Activated() const { return activated_; }

  // Receive settings.
  void SetSpeed(Speed speed);
  void TuneToColumn(int x);
  void TuneToFrequency(float frequency);
  void SetSensitivity(int position);
  void SetThreshold(int position);
  void SetReceiver(ReceiverKind receiver);
  // The tracking receiver's capture range, Hz either side of the tuning.
  void SetCaptureRange(float halfRangeHz);
  // Stacking the repeats of a text: while on, the receiver keeps its reader's
  // glyph scores (RepeatStack::KeptSeconds) and each line read stacks them
  // again, as do a speed change and a new choice; off forgets them.
  void SetStacking(const StackingChoice& choice);

  // The set-up panel.
  const StationSettings& Settings() const { return settings_; }
  // OK: edits the callsign box as OK does (NOCALL, the port name at the
  // caret), writes the file, reads it back and reopens the PTT port. Caret
  // and selection are positions in `callsignBox`.
  SetUpOutcome ApplySetUp(std::u32string callsignBox, size_t selectionStart, size_t selectionEnd,
                          std::string_view portName);

  // The keying method beside the set-up panel's port. Before activation the
  // choice is kept and opened at start-up; afterwards the old path is
  // released and the new one opened at once. Refused (false) while
  // transmitting.
  void SetPttLineMaker(PttLineMaker& maker) { ptt_.SetLineMaker(&maker); }
  bool ChoosePttMethod(const PttSettings& settings);
  const PttSettings& PttMethodChosen() const { return pttChoice_; }
  bool PttOpen() const { return ptt_.PttPortOpen(); }
  // "Test PTT": keys the transmitter in receive, until EndPttTest(). Refused
  // (false) while transmitting or while a test runs.
  bool StartPttTest();
  void EndPttTest();
  bool PttTestRunning() const { return pttTestRunning_; }

  // Transmit and receive.
  void ToggleTransmit();
  void ToggleTuneUp();
  void ToggleBeacon();
  // "CW I/D": queues the identification and locks the button; returns how
  // long the lockout lasts (ms). EndCwIdLockout() enables the button again.
  uint32_t SendCwId();
  void EndCwIdLockout();

  // Timed transmit periods, off until chosen. With them on, "Tx ON" arms the
  // transmitter: it keys at the start of the next own period and goes back
  // to receive at the period's end, keeping the unsent text for the next
  // one, until the Tx button is clicked again. With beacon repeats on
  // boundaries, the sound starts at the period's start and each own period
  // sends the beacon text once from its start (BoundaryBeacon). Refused
  // (false) while armed or for a length not offered.
  bool ChooseTransmitPeriods(const PeriodChoice& choice);
  const PeriodChoice& TransmitPeriods() const { return periods_; }
  // When the armed transmitter keys or releases next; none while not armed.
  std::optional<UtcTime> NextPeriodEdge() const;
  // The window's timer reached NextPeriodEdge(): keys or releases when due
  // by the clock, else does nothing.
  void PeriodEdgeReached();
  // The status line's text for the periods; empty while they are off.
  std::string PeriodStatus() const;

  // Periodic steps. Each returns whether it did work.
  bool DrainOneCaptureBuffer();
  bool CaptureBufferQueued() const;
  bool SlotWaiting() const;
  bool AnalyseOldestSlot();
  RefillResult RefillPlayedBuffer();
  // One silent try to open the input again after a loss or a failed open;
  // returns whether receiving has a device now.
  bool RetryOpenCapture();

  // Who wakes the sleeping capture drain and refill poll from the sound
  // system's threads; before activation opens capture.
  void AttachWakeups(SoundWakeup& drain, SoundWakeup& refill);

  // Who is told of each slot before it is analysed (the archive); null for none.
  void SetSlotObserver(SlotObserver* observer) { slotObserver_ = observer; }

  // The text the tracking receiver has read, which the window mirrors after
  // each analysed slot. Its times come from `clock` (the system's clock
  // until one is set).
  const ReadTextLog& ReadText() const { return readText_; }
  // The text stacking read last, which the window mirrors with the read text.
  const RepeatStack& Stacked() const { return stack_; }
  void SetClock(const UtcClock& clock) { clock_ = &clock; }
  // The tracking receiver's signal level over its noise floor now, as
  // amplitudes; 0 while it does not print the plot.
  float SignalOverNoise() const;

  // The contact log. The contact as its dialog first shows it: from the
  // first Tx ON or character read since the last contact logged (else now)
  // to now, the last callsign read or, when the operator selected read text,
  // the selection's, the own callsign, the dial frequency (the rig's over
  // CAT, else `typedDialHz`) and the tuned tone.
  ContactDraft DraftContact(std::u32string_view selectedText, std::optional<uint64_t> typedDialHz);
  // Appends the contact to the log in `folder`; returns why it cannot (the
  // log is then as it was), or an empty string. On success the next contact
  // starts afresh and the contact-logged listener is told.
  std::string LogContact(const LoggedContact& contact, const std::string& folder, std::string_view programVersion);
  void SetContactLoggedListener(ContactLoggedListener listener) { contactLogged_ = std::move(listener); }

  // The program is ending: the transmitter is released and the devices closed.
  void Shutdown();

  // Read-only looks inside, for tests.
  const CaptureHandover& Capture() const { return capture_; }
  const Playback& PlaybackState() const { return playback_; }
  const TxRing& Ring() const { return ring_; }
  const CwId& Identification() const { return cwId_; }
  const RampTableType& Ramp() const { return rampTable_; }
  float PlotGain() const { return plotGain_; }
  float PlotThreshold() const { return static_cast<float>(threshold_); }
  const std::vector<GlyphScores>& KeptGlyphScores() const;

 private:
  // A message box that first lets the window show the station's state.
  class ViewFirstMessageBox final : public MessageBox {
   public:
    ViewFirstMessageBox(MessageBox& target, const std::function<void()>& listener)
        : target_(target), listener_(listener) {}
    void Show(const std::string& caption, const std::string& text, MessageIcon icon) override;

   private:
    MessageBox& target_;
    const std::function<void()>& listener_;
  };

  void ApplySpeedMode();
  void DeriveTuning(float frequency);
  bool LoadStationConfig();
  void ListenToReader();
  // Returns whether a plot line's text was read.
  bool KeepReadText();
  void StackKept();
  // How the sound starts: after the primed silence, or at once with the text.
  enum class SoundStart { AfterSilence, WithText };
  void StartTransmit(SoundStart start = SoundStart::AfterSilence);
  // The return to receive; a period's end keeps the send box's text.
  void StopTransmit(bool keepUnsentText = false);
  bool ArmedForPeriods() const { return periods_.on && txButtonShowsOff_; }
  void ArmForNextOwnPeriod();
  // Whether the text feed may still take a character in the keyed period.
  bool CharacterFitsInPeriod() const;
  ModulatorSettings Modulation() const { return {speed_, tuning_, &rampTable_}; }

  std::function<void()> viewListener_;
  ViewFirstMessageBox messages_;
  // The device steps' boxes go through here, so the switch back to receive
  // can release the transmitter before any box waits.
  DeferredMessageBox deferredMessages_;
  Surface& waterfallSurface_;
  Surface& plotSurface_;
  SendBoxes& textBoxes_;
  // The text feed's view of textBoxes_: the beacon's repeats on boundaries.
  BoundaryBeacon boundaryBeacon_;

  Speed speed_ = Speed::Cpm3;
  Tuning tuning_;
  int sensitivity_ = 20;
  int threshold_ = 0;
  float plotGain_ = 0.0f;
  bool firstActivation_ = false;
  bool captureRunning_ = false;
  bool activated_ = false;

  bool txButtonShowsOff_ = false;
  bool tuneButtonShowsCancel_ = false;
  bool beaconButtonShowsOff_ = false;
  bool txButtonEnabled_ = true;
  bool cwIdEnabled_ = false;
  bool tuneEnabled_ = false;
  bool setUpEnabled_ = true;
  bool speedChoiceEnabled_ = true;
  bool receiveStepsRunning_ = true;
  bool refillRunning_ = true;
  bool pttTestRunning_ = false;
  bool shutDown_ = false;
  PttSettings pttChoice_;
  PeriodChoice periods_;
  // Armed: keying waits for keyFrom_; keyed: it ends at keyedUntil_.
  UtcTime keyFrom_{};
  UtcTime keyedUntil_{};

  RampTableType rampTable_;
  StationSettings settings_;
  CaptureHandover capture_;
  TxRing ring_;
  Playback playback_;
  CwId cwId_;
  PttKeyer ptt_;
  // Made when the window first activates, from the pictures' sizes then.
  std::unique_ptr<Receiver> receiver_;
  ReceiverKind receiverKind_ = ReceiverKind::PeakScan;
  float captureHalfRangeHz_ = kDefaultCaptureHalfRangeHz;
  SlotObserver* slotObserver_ = nullptr;
  const UtcClock* clock_;
  ReadTextLog readText_;
  RepeatStack stack_;
  std::vector<ReadCharacter> charactersDecided_;
  std::vector<TextLine> linesRead_;
  ContactPrefill contactPrefill_;
  ContactLoggedListener contactLogged_;
};

}  // namespace qvr
