// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/plot_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

#include "common/speed.h"

namespace qvr {
namespace {

// Saves the Hell plot and the waterfall as a pair of PNG files that is kept whole or not at all.
// SavePlotPair makes the folder, looks for a stem that is free for both names, then hands each
// image to WriteWhole, which adds the facts as text chunks and writes through a QSaveFile. The
// outcome travels up as a QString, empty for success and otherwise the reason, so the first text
// that is not empty ends the save.
void SetChunks(QImage& image, const PlotFacts& facts) {
  const StationView& v = facts.view;
  image.setText("UTC", QString::fromStdString(FormatUtcStatus(facts.utc)));
  image.setText("Frequency", QString("%1 Hz").arg(static_cast<double>(v.tuning.frequency), 0, 'f', 1));
  image.setText("Speed", SpeedText(v.speed));
  image.setText("Callsign", QString::fromLatin1(facts.callsign.data(), static_cast<qsizetype>(facts.callsign.size())));
  image.setText("Sensitivity", QString::number(v.sensitivity));
  image.setText("Threshold", QString::number(v.threshold));
  image.setText("Receiver", ReceiverText(v.receiver));
  image.setText("Software", QString("QuillonVR %1").arg(QVR_VERSION));
}

// Writes one picture under a temporary name in the same folder, then renames
// it; on failure the temporary file is removed and the reason returned.
QString WriteWhole(QImage image, const QString& path, const PlotFacts& facts) {
  // The image came by value, so the chunks go into this copy and the caller's picture stays as it
  // was.
  SetChunks(image, facts);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (!image.save(&file, "PNG")) {
    // Taken before cancelWriting, which puts an error of its own on the file.
    const QString reason =
        file.error() != QFileDevice::NoError ? file.errorString() : QString("the picture could not be written");
    file.cancelWriting();
    return reason;
  }
  // The rename happens here; until then the data is only in the temporary file.
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace

QString SpeedText(Speed speed) { return QString("%1 char/min").arg(TraitsOf(speed).charactersPerMinute); }

QString ReceiverText(ReceiverKind receiver) { return receiver == ReceiverKind::Tracking ? "tracking" : "peak scan"; }

QString SavedPictureStem(const PlotFacts& facts) {
  // Rounded to whole hertz: 1000.4 is named 1000Hz.
  const long hz = std::lround(static_cast<double>(facts.view.tuning.frequency));
  return QString("%1-%2Hz-%3cpm")
      .arg(QString::fromStdString(FormatUtcFileStamp(facts.utc)))
      .arg(hz)
      .arg(TraitsOf(facts.view.speed).charactersPerMinute);
}

QString SavePlotPair(const QImage& plot, const QImage& waterfall, const QString& folder, const PlotFacts& facts) {
  const QFileInfo folderInfo(folder);
  if (folderInfo.exists() && !folderInfo.isDir()) return QString("%1 is a file, not a folder").arg(folder);
  if (!QDir().mkpath(folder)) return QString("the folder %1 cannot be made").arg(folder);
  const QDir dir(folder);
  QString stem = SavedPictureStem(facts);
  // One taken name is enough to move both files on, so a pair shares its suffix. The suffix is put
  // on the bare stem each time: after "-2" comes "-3", not "-2-3".
  for (int n = 2; dir.exists(stem + "-plot.png") || dir.exists(stem + "-waterfall.png"); ++n) {
    stem = SavedPictureStem(facts) + QString("-%1").arg(n);
  }
  const QString plotPath = dir.filePath(stem + "-plot.png");
  const QString waterfallPath = dir.filePath(stem + "-waterfall.png");
  if (QString reason = WriteWhole(plot, plotPath, facts); !reason.isEmpty()) return reason;
  if (QString reason = WriteWhole(waterfall, waterfallPath, facts); !reason.isEmpty()) {
    // Half a pair is no record: the plot goes too.
    QFile::remove(plotPath);
    return reason;
  }
  return {};
}

}  // namespace qvr
