// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/receive_archive.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/display_tables.h"
#include "common/tuning.h"

namespace qvr {
namespace {

constexpr int kLineRows = HellPlotPainter::kStripHeight;
// Where the line feed leaves the line it has just pushed up.
constexpr int kFedLineTop = ReceiveArchive::kPlotHeight - 2 * kLineRows;

std::string ReceiverName(ReceiverKind receiver) {
  return receiver == ReceiverKind::Tracking ? "tracking" : "peak scan";
}

}  // namespace

ReceiveArchive::ReceiveArchive(const UtcClock& clock, FreeSpaceProbe& freeSpace, ArchivePictureSink& picture,
                               Surface& workSurface)
    : clock_(clock),
      freeSpace_(freeSpace),
      picture_(picture),
      surface_(workSurface),
      line_(static_cast<size_t>(kPlotWidth) * kLineRows) {}

ReceiveArchive::~ReceiveArchive() = default;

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
  running_ = false;
  wav_.Close();
  recordingName_.clear();
}

std::string ReceiveArchive::FreeSpaceProblem() {
  const std::optional<uint64_t> free = freeSpace_.FreeBytes(folder_);
  if (free && *free >= kFreeSpaceFloorBytes) return {};
  return "less than " + std::to_string(kFreeSpaceFloorBytes / 1000000) + " MB free in " + folder_;
}

void ReceiveArchive::Fail(const std::string& reason) {
  Stop();
  if (onStopped) onStopped("Archive stopped: " + reason + ".");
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
  PaintSlot(slot, now);
}

bool ReceiveArchive::StartRecording(UtcTime now, const ReceivedSlotSettings& settings) {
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
  plotGain_ = PlotGainFor(settings.sensitivity);

  // A fresh chain, as the decoder starts: white plot, first row and column,
  // an analyser with no history.
  surface_.FillRectOutlined({0, 0, kPlotWidth, kPlotHeight}, kWhite, kWhite);
  const ScrollRects rects = ComputeScrollRects(TraitsOf(settings.speed).waterfallWidth, 1, kPlotWidth, kPlotHeight);
  analyser_.reset();
  painter_.reset();
  tracker_.reset();
  if (settings.receiver == ReceiverKind::Tracking) {
    tracker_ = std::make_unique<TrackingReceiver>(rects);
    tracker_->Reset(settings.speed, settings.tuneFrequency);
  } else {
    analyser_ = std::make_unique<SpectrumAnalyser>();
    analyser_->RebuildWindowTable(settings.speed);
    painter_ = std::make_unique<HellPlotPainter>(rects);
    painter_->Activate();
  }
  return true;
}

void ReceiveArchive::PaintSlot(std::span<const int16_t, kSlotSamples> slot, UtcTime now) {
  const float threshold = static_cast<float>(settings_.threshold);
  if (tracker_) {
    // A slot paints at most 16 dots: at most one line feed.
    const int columnBefore = tracker_->Painter().PlotColumn();
    tracker_->FeedSlot(slot, surface_, plotGain_, threshold);
    if (tracker_->Painter().PlotColumn() < columnBefore) LineCompleted(now);
    return;
  }
  const int32_t tuneBin = Tuning::For(settings_.speed, settings_.tuneFrequency).bin;
  const size_t rawPerFrame = TraitsOf(settings_.speed).fftSize / 4;
  for (size_t offset = 0; offset + rawPerFrame <= kSlotSamples; offset += rawPerFrame) {
    analyser_->AnalyseFrame(settings_.speed, slot.subspan(offset, rawPerFrame));
    const int columnBefore = painter_->PlotColumn();
    painter_->PlotDot(surface_, analyser_->BinMagnitude(), settings_.speed, tuneBin, plotGain_, threshold);
    if (painter_->PlotColumn() < columnBefore && !LineCompleted(now)) return;
  }
}

bool ReceiveArchive::LineCompleted(UtcTime now) {
  for (int y = 0; y < kLineRows; ++y) {
    for (int x = 0; x < kPlotWidth; ++x) {
      line_[static_cast<size_t>(y) * kPlotWidth + static_cast<size_t>(x)] = surface_.Pixel(x, kFedLineTop + y);
    }
  }
  const ArchiveLine line{now, settings_, line_, kPlotWidth, kLineRows, recordingName_, wav_.Samples()};

  // The day's log first: a row names the recording even if the picture fails.
  const std::string logPath = folder_ + "/" + FormatUtcDay(now) + "-archive.txt";
  const bool fresh = !std::filesystem::exists(logPath);
  std::FILE* log = std::fopen(logPath.c_str(), "a");
  bool logged = log != nullptr;
  if (logged && fresh) {
    logged = std::fputs("# UTC\tspeed (char/min)\ttune (Hz)\tsensitivity\tthreshold\treceiver\trecording\tend sample\n",
                        log) >= 0;
  }
  if (logged) {
    // The frequency with every digit a float holds, so a decode is tuned alike.
    logged = std::fprintf(log, "%s\t%d\t%.9g\t%d\t%d\t%s\t%s\t%llu\n", FormatUtcStatus(now).c_str(),
                          TraitsOf(settings_.speed).charactersPerMinute, static_cast<double>(settings_.tuneFrequency),
                          settings_.sensitivity, settings_.threshold, ReceiverName(settings_.receiver).c_str(),
                          recordingName_.c_str(), static_cast<unsigned long long>(line.endSample)) > 0;
  }
  if (log != nullptr && std::fclose(log) != 0) logged = false;
  if (!logged) {
    Fail("cannot write " + logPath);
    return false;
  }
  if (std::string problem = picture_.AppendLine(folder_, line); !problem.empty()) {
    Fail(problem);
    return false;
  }
  return true;
}

}  // namespace qvr
