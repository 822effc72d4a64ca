// SPDX-License-Identifier: GPL-3.0-or-later
// The archive of received signals against the tool's decoder: an hour of
// simulated signal through the archive gives recordings whose decode is the
// archive's lines pixel for pixel, each line with its time and settings.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "common/tuning.h"
#include "platform/fake/fake_utc_clock.h"
#include "platform/memory/pixel_surface.h"
#include "station/read_text_format.h"
#include "station/receive_archive.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool_test_files.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr UtcTime kStart = sys_days{year{2026} / 12 / 16} + hours{6} + minutes{40};
// One slot's time at the sound card's rate.
constexpr auto kSlotTime = duration_cast<system_clock::duration>(duration<double>(double(kSlotSamples) / 11025.0));

struct StoredLine {
  UtcTime utc;
  ReceivedSlotSettings settings;
  std::vector<ColorRef> pixels;
  std::string recording;
  uint64_t endSample;
};

class MemoryPicture final : public ArchivePictureSink {
 public:
  std::string AppendLine(const std::string&, const ArchiveLine& line) override {
    lines.push_back(
        {line.utc, line.settings, {line.pixels.begin(), line.pixels.end()}, line.recording, line.endSample});
    return {};
  }
  std::vector<StoredLine> lines;
};

class SettableFreeSpace final : public FreeSpaceProbe {
 public:
  std::optional<uint64_t> FreeBytes(const std::string&) override { return bytes; }
  std::optional<uint64_t> bytes = 10'000'000'000ull;
};

// A Hell text at 1000 Hz, over and over, with a little noise of its own.
class SimulatedSignal {
 public:
  explicit SimulatedSignal(Speed speed)
      : text_(EncodeTextToSamples(U"CQ CQ DE PA3XYZ AIRCRAFT SCATTER TEST 0123456789 ", {speed, 1000.0f, {}})) {}
  std::span<const int16_t, kSlotSamples> NextSlot() {
    for (int16_t& s : slot_) {
      noise_ = noise_ * 1103515245u + 12345u;
      const int n = static_cast<int>((noise_ >> 16) & 0x7FF) - 1024;
      s = static_cast<int16_t>(text_[at_] / 4 + n);
      at_ = (at_ + 1) % text_.size();
    }
    return slot_;
  }

 private:
  std::vector<int16_t> text_;
  std::array<int16_t, kSlotSamples> slot_{};
  size_t at_ = 0;
  uint32_t noise_ = 1;
};

class ReceiveArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratch / "archive";
    clock.now = kStart;
    archive.onStopped = [this](const std::string& reason) { stops.push_back(reason); };
  }
  // Feeds `slots` slots, one slot's time apart, with the settings of the moment.
  void Feed(SimulatedSignal& signal, int slots, const std::function<ReceivedSlotSettings(int)>& settingsAt) {
    for (int i = 0; i < slots; ++i) {
      archive.SlotAnalysed(signal.NextSlot(), settingsAt(i));
      clock.Advance(kSlotTime);
    }
  }
  // The completed lines of the tool's decode of one recording.
  static std::vector<std::vector<ColorRef>> DecodedLines(const std::string& path, const ReceivedSlotSettings& s) {
    const ReceiveSettings rx{s.speed,
                             Tuning::For(s.speed, s.tuneFrequency),
                             PlotGainFor(s.sensitivity),
                             static_cast<float>(s.threshold),
                             s.receiver,
                             s.captureHalfRangeHz};
    HellDecoder decoder(rx);
    DecodeFile(path, decoder);
    const Picture plot = decoder.Plot();
    const size_t lineSize = static_cast<size_t>(kPlotWidth) * kPlotLineRows;
    std::vector<std::vector<ColorRef>> lines;
    for (size_t at = 0; at + 2 * lineSize <= plot.pixels.size(); at += lineSize) {  // the last is the open strip
      lines.emplace_back(plot.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                         plot.pixels.begin() + static_cast<std::ptrdiff_t>(at + lineSize));
    }
    return lines;
  }
  // Every recording's decode equals the archive's lines of it, in order.
  void ExpectDecodesEqualArchive() {
    std::map<std::string, std::vector<const StoredLine*>> byRecording;
    for (const StoredLine& line : picture.lines) byRecording[line.recording].push_back(&line);
    for (const auto& [name, lines] : byRecording) {
      SCOPED_TRACE(name);
      const auto decoded = DecodedLines((folder / name).string(), lines.front()->settings);
      ASSERT_EQ(decoded.size(), lines.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]->settings, lines.front()->settings);
        EXPECT_TRUE(decoded[i] == lines[i]->pixels) << "line " << i << " differs from the decode";
      }
    }
  }

  test::TempFolder scratch{test::ScratchName()};
  std::filesystem::path folder;
  FakeUtcClock clock;
  SettableFreeSpace freeSpace;
  MemoryPicture picture;
  int surfacesMade = 0;
  ReceiveArchive archive{clock, freeSpace, picture, [this](int width, int height) -> std::unique_ptr<Surface> {
                           ++surfacesMade;
                           return std::make_unique<PixelSurface>(width, height);
                         }};
  std::vector<std::string> stops;
};

TEST_F(ReceiveArchiveTest, AnHourHoldsEveryLineWithItsTimeAndEqualsTheDecodeOfItsRecordings) {
  ASSERT_EQ(archive.Start(folder.string()), "");
  SimulatedSignal signal(Speed::Cpm12);
  const int hourSlots = static_cast<int>(3600.0 * 11025 / kSlotSamples);
  // At 06:40 a tune away from 1000 Hz, so the first lines are noise; at
  // 06:52 back on the signal; the hour changes at 07:00.
  Feed(signal, hourSlots, [](int i) {
    const float tune = i < 1900 ? 1012.5f : 1000.0f;
    return ReceivedSlotSettings{Speed::Cpm12, tune, i < 1900 ? 30 : 20, 0, ReceiverKind::PeakScan};
  });
  EXPECT_TRUE(stops.empty());

  // A 12 char/min line takes 7280 frames of 256 samples.
  const double lineSeconds = 7280.0 * 256 / 11025;
  EXPECT_GE(picture.lines.size(), static_cast<size_t>(3600 / lineSeconds) - 3);
  std::set<std::string> recordings;
  for (const StoredLine& line : picture.lines) recordings.insert(line.recording);
  const std::string retuned = FormatUtcFileStamp(kStart + 1900 * kSlotTime) + "-received.wav";
  EXPECT_EQ(retuned, "20261216-065145Z-received.wav");
  EXPECT_EQ(recordings,
            (std::set<std::string>{"20261216-064000Z-received.wav", retuned, "20261216-070000Z-received.wav"}));
  for (size_t i = 1; i < picture.lines.size(); ++i) EXPECT_LT(picture.lines[i - 1].utc, picture.lines[i].utc);

  // The log has a row per line with its time, settings and place in the recording.
  std::ifstream log(folder / "20261216-archive.txt");
  std::string row;
  std::getline(log, row);
  EXPECT_TRUE(row.starts_with("# UTC"));
  std::getline(log, row);
  EXPECT_TRUE(row.starts_with("# UTC\ttext\t")) << "the read text's rows are described too";
  for (const StoredLine& line : picture.lines) {
    ASSERT_TRUE(std::getline(log, row));
    std::ostringstream expected;
    expected << FormatUtcStatus(line.utc) << "\t12\t" << (line.settings.tuneFrequency == 1000.0f ? "1000" : "1012.5")
             << "\t" << line.settings.sensitivity << "\t0\tpeak scan\t" << line.recording << "\t" << line.endSample;
    EXPECT_EQ(row, expected.str());
  }
  EXPECT_FALSE(std::getline(log, row));

  ExpectDecodesEqualArchive();
}

TEST_F(ReceiveArchiveTest, TrackingLinesEqualTheTrackingDecode) {
  // The archive's picture is made when it first records, not before.
  EXPECT_EQ(surfacesMade, 0);
  ASSERT_EQ(archive.Start(folder.string()), "");
  EXPECT_EQ(surfacesMade, 0);
  SimulatedSignal signal(Speed::Cpm12);
  // Half way the capture range widens: a new recording, named in the log so
  // that its decode can be given the same.
  Feed(signal, 1500, [](int i) {
    return ReceivedSlotSettings{Speed::Cpm12, 990.0f, 20, 5, ReceiverKind::Tracking, i < 750 ? 300.0f : 1000.0f};
  });
  EXPECT_EQ(surfacesMade, 1);
  ASSERT_GE(picture.lines.size(), 2u);
  EXPECT_EQ(picture.lines.front().settings.captureHalfRangeHz, 300.0f);
  EXPECT_EQ(picture.lines.back().settings.captureHalfRangeHz, 1000.0f);
  ExpectDecodesEqualArchive();
  std::ifstream file(folder / "20261216-archive.txt");
  const std::string log{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(log.find("\ttracking\t"), std::string::npos) << log;
  EXPECT_NE(log.find("\ttracking, capture 1000 Hz\t"), std::string::npos) << log;
  // The day's log holds each line's read text, as the decode of each
  // recording reads it, on a row of its own that grep finds.
  std::vector<std::string> decoded;
  std::string lastRecording;
  for (const StoredLine& line : picture.lines) {
    if (line.recording == lastRecording) continue;
    lastRecording = line.recording;
    const ReceivedSlotSettings& s = line.settings;
    HellDecoder decoder({s.speed, Tuning::For(s.speed, s.tuneFrequency), PlotGainFor(s.sensitivity), float(s.threshold),
                         s.receiver, s.captureHalfRangeHz});
    DecodeFile((folder / line.recording).string(), decoder);
    // A recording that has ended had its last, unfinished line logged too;
    // the one still running has not.
    if (line.recording != picture.lines.back().recording) decoder.Finish();
    for (const TextLine& text : decoder.TextLines()) decoded.push_back(Utf8Text(text.characters));
  }
  ASSERT_FALSE(decoded.empty());
  std::ifstream rows(folder / "20261216-archive.txt");
  std::vector<std::string> texts;
  std::vector<std::string> times;
  for (std::string row; std::getline(rows, row);) {
    if (row.starts_with("#") || row.find("\ttext\t") == std::string::npos) continue;
    times.push_back(row.substr(0, row.find('\t')));
    texts.push_back(row.substr(row.find("\ttext\t") + 6));
  }
  // The first line began with the recording: the first slot's samples,
  // heard the slot's length before the clock's time at its analysis.
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.front(), FormatUtcStatus(kStart - kSlotTime));
  ASSERT_EQ(texts.size(), decoded.size());
  bool anyText = false;
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], decoded[i]) << "line " << i;
    anyText |= texts[i].find("PA3XYZ") != std::string::npos;
  }
  EXPECT_TRUE(anyText) << "the callsign was never read";
}

TEST_F(ReceiveArchiveTest, StopsAtTheFreeSpaceFloorWithAReadableRecording) {
  freeSpace.bytes = ReceiveArchive::kFreeSpaceFloorBytes - 1;
  EXPECT_NE(archive.Start(folder.string()).find("less than 500 MB free"), std::string::npos);
  EXPECT_FALSE(archive.Running());

  freeSpace.bytes = ReceiveArchive::kFreeSpaceFloorBytes + 100'000'000;
  ASSERT_EQ(archive.Start(folder.string()), "");
  SimulatedSignal signal(Speed::Cpm12);
  const auto settings = [](int) { return ReceivedSlotSettings{Speed::Cpm12, 1000.0f, 20, 0, ReceiverKind::PeakScan}; };
  Feed(signal, 100, settings);
  const std::string recording = archive.RecordingPath();
  freeSpace.bytes = ReceiveArchive::kFreeSpaceFloorBytes - 1;
  Feed(signal, 2 * ReceiveArchive::kFreeSpaceCheckSlots, settings);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0], "Archive stopped: less than 500 MB free in " + folder.string() + ".");
  EXPECT_FALSE(archive.Running());

  // Whole slots up to the stop, in a file whose header says so.
  AudioReader reader(recording);
  std::vector<int16_t> samples(200 * kSlotSamples);
  const size_t read = reader.Read(samples);
  EXPECT_EQ(read % kSlotSamples, 0u);
  EXPECT_GE(read, 100 * kSlotSamples);
  EXPECT_LE(read, (100 + ReceiveArchive::kFreeSpaceCheckSlots) * kSlotSamples);
  EXPECT_EQ(std::filesystem::file_size(recording), 44 + 2 * read);
}

TEST_F(ReceiveArchiveTest, AFolderThatIsAFileIsRefused) {
  std::ofstream(folder.string()) << "x";
  EXPECT_NE(archive.Start(folder.string()), "");
  EXPECT_FALSE(archive.Running());
}

}  // namespace
}  // namespace qvr
