// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/colour.h"
#include "common/utc_time.h"
#include "platform/surface.h"
#include "platform/utc_clock.h"
#include "rx/receiver.h"
#include "station/slot_observer.h"
#include "station/wav_recorder.h"

namespace qvr {

// One completed plot line of the archive and what it was received with.
struct ArchiveLine {
  UtcTime utc;  // when the line was completed
  ReceivedSlotSettings settings;
  std::span<const ColorRef> pixels;  // rows of `width` pixels
  int width;
  int rows;
  std::string recording;  // the WAV file's name, in the same folder
  uint64_t endSample;     // where in it the slot that completed the line ends
};

// Where the archive's lines are drawn (a picture per UTC day).
class ArchivePictureSink {
 public:
  virtual ~ArchivePictureSink() = default;
  // Appends the line to the day's picture in `folder`; returns why it could
  // not, or an empty string.
  virtual std::string AppendLine(const std::string& folder, const ArchiveLine& line) = 0;
};

// The free space of the file system that holds a folder, in bytes; nullopt
// when it cannot be told.
class FreeSpaceProbe {
 public:
  virtual ~FreeSpaceProbe() = default;
  virtual std::optional<uint64_t> FreeBytes(const std::string& folder) = 0;
};

// The archive of received signals. Every slot the station analyses is
// appended to a recording, and a receive chain of its own prints the slots
// into plot lines exactly as `quillonvr-tool decode` prints that recording.
//
// The rule that makes the two agree: a recording and the archive's chain
// start together, at a slot boundary, from the state of a fresh decoder.
// A new recording (and a fresh chain) starts at the first slot of each UTC
// hour and at the first slot after any of speed, tuning, sensitivity,
// threshold or receiver changed; so each recording is received with one set
// of settings, which the day's log names on every line. Decoding a recording
// from its first sample with those settings gives its lines pixel for pixel.
//
// Files, all in the archive's folder:
//   YYYYMMDD-HHMMSSZ-received.wav  11025 Hz 16-bit mono, named by its first slot's time
//   YYYYMMDD-archive.txt           one row per line: time, settings, recording, end sample;
//                                  with the tracking receiver also a row per line's read
//                                  text: the time the line began, "text", the text
//   YYYYMMDD-archive.png           the lines, through the ArchivePictureSink
//
// It stops by itself, and calls `onStopped` once with the reason, when a file
// cannot be written or when less than kFreeSpaceFloorBytes remain free.
class ReceiveArchive final : public SlotObserver {
 public:
  static constexpr uint64_t kFreeSpaceFloorBytes = 500ull * 1000 * 1000;
  // Slots between free-space checks (about 24 s); also checked at each new recording.
  static constexpr uint32_t kFreeSpaceCheckSlots = 64;

  // Makes the picture the archive's chain paints (kPlotWidth x kPlotHeight);
  // asked when a recording starts, released when the archive stops.
  using SurfaceMaker = std::function<std::unique_ptr<Surface>(int width, int height)>;

  ReceiveArchive(const UtcClock& clock, FreeSpaceProbe& freeSpace, ArchivePictureSink& picture,
                 SurfaceMaker makeSurface);
  ~ReceiveArchive() override;

  // Starts archiving into `folder` (made when missing); returns why it
  // cannot, or an empty string.
  std::string Start(const std::string& folder);
  void Stop();
  bool Running() const { return running_; }
  const std::string& RecordingPath() const { return wav_.Path(); }

  void SlotAnalysed(std::span<const int16_t, kSlotSamples> slot, const ReceivedSlotSettings& settings) override;

  std::function<void(const std::string& reason)> onStopped;

 private:
  std::string FreeSpaceProblem();
  bool StartRecording(UtcTime now, const ReceivedSlotSettings& settings);
  // Logs and draws a completed line; returns why it could not, or an empty string.
  std::string LineCompleted(std::span<const ColorRef> pixels);
  // Appends one row to the log of `day`'s UTC day, with the header when the
  // file is new; returns why it could not, or an empty string.
  std::string AppendToDayLog(UtcTime day, const std::string& row);
  // Logs the text lines read in the slot just painted; returns why it
  // could not, or an empty string.
  std::string LogReadText();
  // Logs the read text still pending at the end of a recording.
  void FinishRecordingText();
  // By value: the reason may be lineFailure_, which the stop clears.
  void Fail(std::string reason);

  const UtcClock& clock_;
  FreeSpaceProbe& freeSpace_;
  ArchivePictureSink& picture_;
  SurfaceMaker makeSurface_;
  std::string folder_;
  bool running_ = false;

  WavRecorder wav_;
  std::string recordingName_;
  ReceivedSlotSettings settings_;
  int64_t hour_ = 0;
  uint32_t slotsSinceCheck_ = 0;
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<Receiver> receiver_;
  UtcTime slotTime_{};               // the slot being painted
  std::string lineFailure_;          // why the slot's completed line could not be kept
  std::vector<TextLine> textLines_;  // read in the slot being painted
};

}  // namespace qvr
