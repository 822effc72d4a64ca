// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/receive_archive.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/display_geometry.h"
#include "common/display_tables.h"
#include "common/tuning.h"
#include "station/read_text_format.h"

namespace qvr {
namespace {

// The tracking receiver's capture range is named when it is not the default,
// so that a decode of the recording can be given the same.
std::string ReceiverName(const ReceivedSlotSettings& settings) {
  if (settings.receiver != ReceiverKind::Tracking) return "peak scan";
  if (settings.captureHalfRangeHz == kDefaultCaptureHalfRangeHz) return "tracking";
  return "tracking, capture " + std::to_string(static_cast<int>(settings.captureHalfRangeHz)) + " Hz";
}

}  // namespace

ReceiveArchive::ReceiveArchive(const UtcClock& clock, FreeSpaceProbe& freeSpace, ArchivePictureSink& picture,
                               SurfaceMaker makeSurface)
    : clock_(clock), freeSpace_(freeSpace), picture_(picture), makeSurface_(std::move(makeSurface)) {}

ReceiveArchive::~ReceiveArchive() { Stop(); }

std::string ReceiveArchive::Start(const std::string& folder) {
  Stop();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return "the folder " + folder + " cannot be made";
  folder_ = folder;
  if (std::string problem = FreeSpaceProblem(); !problem.empty()) return problem;
  running_ = true;
  return {};
}

void ReceiveArchive::Stop() {
  if (running_) FinishRecordingText();
  running_ = false;
  wav_.Close();
  recordingName_.clear();
  // Nothing is painted while the archive is off: its chain and picture go.
  receiver_.reset();
  surface_.reset();
}

std::string ReceiveArchive::FreeSpaceProblem() {
  const std::optional<uint64_t> free = freeSpace_.FreeBytes(folder_);
  if (free && *free >= kFreeSpaceFloorBytes) return {};
  return "less than " + std::to_string(kFreeSpaceFloorBytes / 1000000) + " MB free in " + folder_;
}

void ReceiveArchive::Fail(std::string reason) {
  Stop();
  // Taken by value: the reason may be a member that stopping clears.
  if (onStopped) onStopped("Archive stopped: " + std::move(reason) + ".");
}

void ReceiveArchive::SlotAnalysed(std::span<const int16_t, kSlotSamples> slot, const ReceivedSlotSettings& settings) {
  if (!running_) return;
  const UtcTime now = clock_.Now();
  if (!wav_.IsOpen() || settings != settings_ || UtcHourNumber(now) != hour_) {
    if (!StartRecording(now, settings)) return;
  } else if (++slotsSinceCheck_ >= kFreeSpaceCheckSlots) {
    slotsSinceCheck_ = 0;
    if (std::string problem = FreeSpaceProblem(); !problem.empty()) return Fail(problem);
  }
  if (!wav_.Append(slot)) return Fail("cannot write " + wav_.Path());
  slotTime_ = now;
  lineFailure_.clear();
  receiver_->ReceiveSlot(slot);
  if (lineFailure_.empty()) lineFailure_ = LogReadText();
  if (!lineFailure_.empty()) Fail(lineFailure_);
}

bool ReceiveArchive::StartRecording(UtcTime now, const ReceivedSlotSettings& settings) {
  FinishRecordingText();
  wav_.Close();
  if (std::string problem = FreeSpaceProblem(); !problem.empty()) {
    Fail(problem);
    return false;
  }
  slotsSinceCheck_ = 0;
  // Named by the time alone; a second recording in the same second is numbered.
  const std::string stamp = FormatUtcFileStamp(now);
  std::string name = stamp + "-received.wav";
  for (int n = 2; std::filesystem::exists(folder_ + "/" + name); ++n) {
    name = stamp + "-" + std::to_string(n) + "-received.wav";
  }
  if (!wav_.Open(folder_ + "/" + name, kSampleRate)) {
    Fail("cannot write " + folder_ + "/" + name);
    return false;
  }
  recordingName_ = name;
  settings_ = settings;
  hour_ = UtcHourNumber(now);

  // A fresh chain, as the decoder starts: white plot, first row and column,
  // an analyser with no history.
  if (!surface_) surface_ = makeSurface_(kPlotWidth, kPlotHeight);
  surface_->FillRectOutlined({0, 0, kPlotWidth, kPlotHeight}, kWhite, kWhite);
  const Speed speed = settings.speed;
  const ReceiveSettings receive{speed,
                                Tuning::For(speed, settings.tuneFrequency),
                                PlotGainFor(settings.sensitivity),
                                static_cast<float>(settings.threshold),
                                settings.receiver,
                                settings.captureHalfRangeHz};
  receiver_ = std::make_unique<Receiver>(
      receive, ComputeScrollRects(TraitsOf(speed).waterfallWidth, 1, kPlotWidth, kPlotHeight), nullptr, *surface_);
  receiver_->SetLineListener([this](std::span<const ColorRef> line) {
    // A failed line stops the archive once the slot is painted.
    if (lineFailure_.empty()) lineFailure_ = LineCompleted(line);
  });
  receiver_->SetTextLineListener([this](const TextLine& line) { textLines_.push_back(line); });
  return true;
}

std::string ReceiveArchive::LogReadText() {
  std::string problem;
  // Timed as the station times them: the last sample received was heard at slotTime_.
  for (const TextLine& line : textLines_) {
    const UtcTime start = TimeOfSample(slotTime_, receiver_->SamplesReceived(), line.startSample);
    if (problem.empty()) problem = AppendToDayLog(start, ArchiveTextRow(start, line));
  }
  textLines_.clear();
  return problem;
}

void ReceiveArchive::FinishRecordingText() {
  if (!receiver_ || !wav_.IsOpen()) return;
  // The recording ends: its last characters are decided and logged, as a
  // decode of it reads them. The plot's last dots stay off the picture,
  // which holds completed lines only.
  receiver_->SetLineListener({});
  receiver_->Finish();
  LogReadText();
  lineFailure_.clear();
}

std::string ReceiveArchive::LineCompleted(std::span<const ColorRef> pixels) {
  const UtcTime now = slotTime_;
  const ArchiveLine line{now, settings_, pixels, kPlotWidth, kPlotLineRows, recordingName_, wav_.Samples()};

  // The day's log first: a row names the recording even if the picture fails.
  // The frequency with every digit a float holds, so a decode is tuned alike.
  std::array<char, 512> row{};
  std::snprintf(row.data(), row.size(), "%s\t%d\t%.9g\t%d\t%d\t%s\t%s\t%llu", FormatUtcStatus(now).c_str(),
                TraitsOf(settings_.speed).charactersPerMinute, static_cast<double>(settings_.tuneFrequency),
                settings_.sensitivity, settings_.threshold, ReceiverName(settings_).c_str(), recordingName_.c_str(),
                static_cast<unsigned long long>(line.endSample));
  if (std::string problem = AppendToDayLog(now, row.data()); !problem.empty()) return problem;
  return picture_.AppendLine(folder_, line);
}

std::string ReceiveArchive::AppendToDayLog(UtcTime day, const std::string& row) {
  const std::string logPath = folder_ + "/" + FormatUtcDay(day) + "-archive.txt";
  const bool fresh = !std::filesystem::exists(logPath);
  std::FILE* log = std::fopen(logPath.c_str(), "a");
  bool logged = log != nullptr;
  if (logged && fresh) {
    logged = std::fputs(
                 "# UTC\tspeed (char/min)\ttune (Hz)\tsensitivity\tthreshold\treceiver\trecording\tend sample\n"
                 "# UTC\ttext\tthe text read on the plot line that began then (tracking receiver)\n",
                 log) >= 0;
  }
  if (logged) logged = std::fputs((row + "\n").c_str(), log) >= 0;
  if (log != nullptr && std::fclose(log) != 0) logged = false;
  if (!logged) return "cannot write " + logPath;
  return {};
}

}  // namespace qvr
