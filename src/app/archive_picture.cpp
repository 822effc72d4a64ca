// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/archive_picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStorageInfo>

#include <cstring>

namespace qvr {

bool ArchivePicture::LoadDay(const QString& path) {
  path_ = path;
  grey_.clear();
  height_ = 0;
  if (!QFile::exists(path)) return true;
  const QImage found = QImage(path).convertToFormat(QImage::Format_Grayscale8);
  if (found.isNull() || found.width() != width_) return false;
  grey_.resize(static_cast<size_t>(width_) * static_cast<size_t>(found.height()));
  for (int y = 0; y < found.height(); ++y) {
    std::memcpy(&grey_[static_cast<size_t>(y) * static_cast<size_t>(width_)], found.constScanLine(y),
                static_cast<size_t>(width_));
  }
  height_ = found.height();
  return true;
}

std::string ArchivePicture::AppendLine(const std::string& folder, const ArchiveLine& line) {
  width_ = kMarginWidth + line.width;
  const QString path =
      QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(FormatUtcDay(line.utc) + "-archive.png"));
  if (path != path_ && !LoadDay(path)) {
    path_.clear();
    return "the picture " + path.toStdString() + " cannot be continued";
  }

  // The margin: the line's time, black on white.
  QImage margin(kMarginWidth, line.rows, QImage::Format_RGB32);
  margin.fill(Qt::white);
  {
    QPainter painter(&margin);
    painter.setPen(Qt::black);
    painter.drawText(margin.rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(FormatUtcTimeOfDay(line.utc)));
  }
  const QImage marginGrey = margin.convertToFormat(QImage::Format_Grayscale8);

  const size_t start = grey_.size();
  grey_.resize(start + static_cast<size_t>(width_) * static_cast<size_t>(line.rows));
  for (int y = 0; y < line.rows; ++y) {
    uchar* row = &grey_[start + static_cast<size_t>(y) * static_cast<size_t>(width_)];
    std::memcpy(row, marginGrey.constScanLine(y), kMarginWidth);
    for (int x = 0; x < line.width; ++x) {
      // The plot's colours are greys: one channel holds the level.
      row[kMarginWidth + x] = static_cast<uchar>(line.pixels[static_cast<size_t>(y * line.width + x)] & 0xFF);
    }
  }
  height_ += line.rows;

  const QImage picture(grey_.data(), width_, height_, width_, QImage::Format_Grayscale8);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG", 80) || !file.commit()) {
    return "cannot write " + path.toStdString();
  }
  return {};
}

std::optional<uint64_t> StorageFreeSpace::FreeBytes(const std::string& folder) {
  const QStorageInfo storage(QString::fromStdString(folder));
  if (!storage.isValid() || !storage.isReady()) return std::nullopt;
  return static_cast<uint64_t>(storage.bytesAvailable());
}

}  // namespace qvr
