// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/network_reports.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/constants.h"
#include "station/read_text_format.h"

namespace qvr {
namespace {

// Builds the station's outgoing reports. StatusOf keeps no state and copies from the current view
// and settings. ReadTextReporter keeps a peak level, raised by SignalHeard, and a line count;
// NewLines reports the log's lines beyond that count with the peak, then updates both.
constexpr double kSnrBandwidthHz = 2500.0;
// Beyond what any receiver states; a level of 0 (nothing tracked) reads as the lowest.
constexpr int32_t kLowestSnrDb = -60;
constexpr int32_t kHighestSnrDb = 60;

uint32_t WholeHertz(float hz) { return hz > 0.0f ? static_cast<uint32_t>(std::lround(hz)) : 0u; }

}  // namespace

StationStatus StatusOf(const StationView& view, const StationSettings& settings, std::string sendBoxText) {
  StationStatus s;
  s.txEnabled = view.txButtonShowsOff;
  s.transmitting = view.transmitting;
  s.decoding = view.receiveStepsRunning && view.receiver == ReceiverKind::Tracking;
  s.rxOffsetHz = WholeHertz(view.tuning.frequency);
  s.txOffsetHz = s.rxOffsetHz;
  s.ownCall = settings.callsign;
  s.txMessage = std::move(sendBoxText);
  return s;
}

int32_t SnrEstimateDb(float signalOverNoise, Speed speed) {
  // The negated test also catches NaN, so the logarithm only sees positive ratios.
  if (!(signalOverNoise > 0.0f)) return kLowestSnrDb;
  const double pixelSamples = TraitsOf(speed).fftSize / 2.0;
  const double pixelBandwidthHz = kSampleRate / pixelSamples;
  // Amplitudes take 20 log, bandwidths 10 log: a ratio of 10 gives 20 dB, and a pixel bandwidth of
  // 25 Hz would take 20 off, leaving 0 dB.
  const double db = 20.0 * std::log10(signalOverNoise) + 10.0 * std::log10(pixelBandwidthHz / kSnrBandwidthHz);
  return std::clamp(static_cast<int32_t>(std::lround(db)), kLowestSnrDb, kHighestSnrDb);
}

void ReadTextReporter::SignalHeard(float signalOverNoise) { strongest_ = std::max(strongest_, signalOverNoise); }

std::vector<ReadLineReport> ReadTextReporter::NewLines(const ReadTextLog& log, Speed speed, float offsetHz) {
  std::vector<ReadLineReport> reports;
  const uint64_t unreported = log.LinesRead() - reported_;
  const std::deque<ReadTextLine>& lines = log.Lines();
  // Lines the log has already dropped are skipped: with 500 kept, 3 unreported start at 497 and
  // 600 unreported at 0.
  const size_t first = lines.size() - static_cast<size_t>(std::min<uint64_t>(unreported, lines.size()));
  for (size_t i = first; i < lines.size(); ++i) {
    const std::vector<ReadCharacter>& characters = lines[i].characters;
    const auto isText = [](const ReadCharacter& c) { return c.character != U' '; };
    const auto begin = std::find_if(characters.begin(), characters.end(), isText);
    if (begin == characters.end()) continue;
    // The base lies one past the last non-space, which exists because begin was found.
    const auto end = std::find_if(characters.rbegin(), characters.rend(), isText).base();
    const std::span<const ReadCharacter> text(begin, end);
    ReadLineReport report;
    report.heard = lines[i].start;
    report.snrDb = SnrEstimateDb(strongest_, speed);
    report.offsetHz = WholeHertz(offsetHz);
    report.text = Utf8Text(text);
    report.lowConfidence = std::any_of(text.begin(), text.end(), IsDoubtful);
    reports.push_back(std::move(report));
  }
  // Lines of spaces alone also clear the peak; without new lines it carries over.
  if (unreported > 0) strongest_ = 0.0f;
  reported_ = log.LinesRead();
  return reports;
}

}  // namespace qvr
