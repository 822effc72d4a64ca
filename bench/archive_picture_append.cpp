// SPDX-License-Identifier: GPL-3.0-or-later
// Appending one plot line to the archive's day picture that already holds
// 0, 500 or 2000 lines (2000: about a day at 12 characters per minute).
// Each timed append starts from the same picture: the file and the writer
// are put back, untimed, before every iteration. Needs a QGuiApplication for
// the margin's text, so it has its own main().
#include <benchmark/benchmark.h>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "app/archive_picture.h"
#include "common/display_geometry.h"
#include "station/receive_archive.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr int kRows = 56;
constexpr int kWidth = ArchivePicture::kMarginWidth + kPlotWidth;
constexpr UtcTime kNoon = sys_days{year{2026} / 12 / 16} + hours{12} + minutes{1};

// Receiver noise in light greys with dark strokes where characters are.
std::vector<ColorRef> PlotLine(int seed) {
  std::vector<ColorRef> pixels(kPlotWidth * kRows);
  uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
  for (size_t i = 0; i < pixels.size(); ++i) {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    const int x = static_cast<int>(i % kPlotWidth);
    const bool stroke = (x / 7 + seed) % 5 == 0 && (i / kPlotWidth) % 9 < 6;
    const auto level = static_cast<ColorRef>(stroke ? noise % 60 : 200 + noise % 56);
    pixels[i] = level | (level << 8) | (level << 16);
  }
  return pixels;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the file back and on disk, so that the timed append flushes only its own writes.
bool Restore(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush() &&
         ::fsync(file.handle()) == 0;
}

void BM_ArchivePictureAppendLine(benchmark::State& state) {
  const int held = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const QString path = dir.filePath("20261216-archive.png");
  const std::vector<ColorRef> pixels = PlotLine(1);
  const ArchiveLine line{kNoon, {}, pixels, kPlotWidth, kRows, "a.wav", 0};

  // The day so far, encoded whole by Qt as a picture from an earlier run.
  if (held > 0) {
    QImage day(kWidth, kRows * held, QImage::Format_Grayscale8);
    day.fill(255);
    for (int n = 0; n < held; ++n) {
      const std::vector<ColorRef> plot = PlotLine(n);
      for (int y = 0; y < kRows; ++y) {
        uchar* row = day.scanLine(n * kRows + y) + ArchivePicture::kMarginWidth;
        for (int x = 0; x < kPlotWidth; ++x) row[x] = static_cast<uchar>(plot[y * kPlotWidth + x] & 0xFF);
      }
    }
    if (!day.save(path, "PNG", 80)) state.SkipWithError("cannot write the day so far");
  }
  // One line untimed, which continues the picture from the earlier run.
  ArchivePicture writer;
  if (!writer.AppendLine(folder, line).empty()) state.SkipWithError("cannot continue the day");
  const QByteArray before = Contents(path);

  std::optional<ArchivePicture> picture;
  for (auto _ : state) {
    state.PauseTiming();
    picture.emplace(writer);
    if (!Restore(path, before)) state.SkipWithError("cannot put the picture back");
    state.ResumeTiming();
    const std::string problem = picture->AppendLine(folder, line);
    if (!problem.empty()) state.SkipWithError(problem.c_str());
  }
  state.counters["lines"] = held + 2;
  state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_ArchivePictureAppendLine)->Arg(0)->Arg(500)->Arg(2000)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Writers that read the day picture back through Qt (the program before
  // appending in place) meet Qt's allocation limit at about 1000 lines.
  QImageReader::setAllocationLimit(0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
