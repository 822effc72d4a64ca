// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/archive_picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStorageInfo>

#include <unistd.h>

#include <cstring>
#include <span>

namespace qvr {

// Keeps one grey PNG per UTC day growing by a strip of rows for each archived line. AppendLine
// drives it: it picks the day's path, has LoadDay work out how an existing file can be continued,
// renders the strip with LineRows and hands it to WriteWhole or AppendInPlace. The choice hangs on
// rewrite_: with a value, even an empty one, the whole picture is written; without one, end_ must
// describe the closing bytes on disk. Both writers update end_ only after the write has succeeded.
bool ArchivePicture::LoadDay(const QString& path, int width) {
  path_ = path;
  width_ = width;
  rewrite_.reset();
  QFile file(path);
  if (!file.exists()) {
    // Engaged but empty: there are no old rows, yet the first line must go through WriteWhole,
    // which creates the file.
    rewrite_.emplace();
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  if (std::optional<grey_png::Decoded> found = grey_png::Decode(data); found && found->width == width) {
    if (found->end) {
      end_ = std::move(*found->end);
      return true;
    }
    // Everything the header promises decodes: the rest, if any, is the line
    // a crash interrupted.
    if (found->rows.size() == static_cast<size_t>(found->height) * static_cast<size_t>(width)) {
      rewrite_ = std::move(found->rows);
      return true;
    }
  }
  // Any other PNG of the right width, as Qt reads it.
  const QImage found = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_Grayscale8);
  // Refusing here leaves the existing file untouched; AppendLine reports that it cannot be
  // continued.
  if (found.isNull() || found.width() != width) return false;
  rewrite_.emplace(static_cast<size_t>(width) * static_cast<size_t>(found.height()));
  // Copied row by row because QImage pads scan lines to a multiple of four bytes, while rewrite_
  // holds rows without gaps: at width 65 the source rows lie 68 bytes apart.
  for (int y = 0; y < found.height(); ++y) {
    std::memcpy(&(*rewrite_)[static_cast<size_t>(y) * static_cast<size_t>(width)], found.constScanLine(y),
                static_cast<size_t>(width));
  }
  return true;
}

// Checks only the file's size and closing bytes, so the cost does not grow with the day. The
// closing contains the Adler-32 of the filtered rows so far, which ties it to the picture that
// end_ describes.
bool ArchivePicture::StillAsWritten() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly) ||
      static_cast<uint64_t>(file.size()) != end_.closingOffset + grey_png::kClosingSize ||
      !file.seek(static_cast<qint64>(end_.closingOffset))) {
    return false;
  }
  const QByteArray tail = file.read(grey_png::kClosingSize);
  const std::array<uint8_t, grey_png::kClosingSize> closing = grey_png::Closing(end_.adler);
  return static_cast<size_t>(tail.size()) == closing.size() &&
         std::memcmp(tail.constData(), closing.data(), closing.size()) == 0;
}

std::vector<uchar> ArchivePicture::LineRows(const ArchiveLine& line) const {
  // The margin: the line's time, black on white.
  QImage margin(kMarginWidth, line.rows, QImage::Format_RGB32);
  margin.fill(Qt::white);
  {
    // The inner scope destroys the painter, and so ends the painting, before the margin is
    // converted to grey.
    QPainter painter(&margin);
    painter.setPen(Qt::black);
    painter.drawText(margin.rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(FormatUtcTimeOfDay(line.utc)));
  }
  const QImage marginGrey = margin.convertToFormat(QImage::Format_Grayscale8);

  std::vector<uchar> rows(static_cast<size_t>(width_) * static_cast<size_t>(line.rows));
  for (int y = 0; y < line.rows; ++y) {
    uchar* row = &rows[static_cast<size_t>(y) * static_cast<size_t>(width_)];
    std::memcpy(row, marginGrey.constScanLine(y), kMarginWidth);
    for (int x = 0; x < line.width; ++x) {
      // The plot's colours are greys: one channel holds the level.
      row[kMarginWidth + x] = static_cast<uchar>(line.pixels[static_cast<size_t>(y * line.width + x)] & 0xFF);
    }
  }
  return rows;
}

bool ArchivePicture::WriteWhole(const std::vector<uchar>& rows) {
  grey_png::End end;
  const std::vector<uint8_t> bytes = grey_png::Encode(rows, width_, end);
  // Under a temporary name, then renamed: a picture that was there stays
  // whole until the new one is.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return false;
  }
  end_ = std::move(end);
  return true;
}

// The new chunks start at the old closingOffset, overwriting the old closing, and bring a new
// closing with them. With closingOffset 1000 and one chunk of 188 packed bytes, the next closing
// starts at 1000 + 12 + 188 = 1200. Work is done on a copy of end_, so a failed write leaves the
// member as it was.
bool ArchivePicture::AppendInPlace(const std::vector<uchar>& rows) {
  grey_png::End end = end_;
  const grey_png::Appended appended = grey_png::Append(rows, end);
  const grey_png::HeightPatch patch = grey_png::HeightPatchOf(end);
  QFile file(path_);
  const auto writeAt = [&file](uint64_t offset, const uint8_t* bytes, size_t size) {
    return file.seek(static_cast<qint64>(offset)) &&
           file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(size)) == static_cast<qint64>(size) &&
           file.flush() && ::fdatasync(file.handle()) == 0;
  };
  // The rows on disk first, then the height that counts them.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
      !writeAt(appended.offset, appended.bytes.data(), appended.bytes.size()) ||
      !writeAt(grey_png::kHeightOffset, patch.data(), patch.size())) {
    return false;
  }
  end_ = std::move(end);
  return true;
}

std::string ArchivePicture::AppendLine(const std::string& folder, const ArchiveLine& line) {
  const int width = kMarginWidth + line.width;
  const QString path =
      QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(FormatUtcDay(line.utc) + "-archive.png"));
  // A picture changed behind our back (removed, or written by someone else)
  // is looked at again.
  if (path != path_ || width != width_ || (!rewrite_ && !StillAsWritten())) {
    if (!LoadDay(path, width)) {
      path_.clear();
      return "the picture " + path.toStdString() + " cannot be continued";
    }
  }

  const std::vector<uchar> rows = LineRows(line);
  bool written = false;
  if (rewrite_) {
    rewrite_->insert(rewrite_->end(), rows.begin(), rows.end());
    written = WriteWhole(*rewrite_);
  } else {
    written = AppendInPlace(rows);
  }
  // Frees the old rows and switches the next line to appending in place, using the end_ that
  // WriteWhole has just set.
  rewrite_.reset();
  if (!written) {
    // What is on disk is looked at again with the next line.
    path_.clear();
    return "cannot write " + path.toStdString();
  }
  return {};
}

std::optional<uint64_t> StorageFreeSpace::FreeBytes(const std::string& folder) {
  const QStorageInfo storage(QString::fromStdString(folder));
  // Without this check, the -1 that Qt gives for an invalid storage would turn into a huge
  // unsigned figure.
  if (!storage.isValid() || !storage.isReady()) return std::nullopt;
  return static_cast<uint64_t>(storage.bytesAvailable());
}

}  // namespace qvr
