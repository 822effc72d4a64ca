// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "app/archive_picture_png.h"
#include "station/receive_archive.h"

namespace qvr {

// The archive's picture of a UTC day, YYYYMMDD-archive.png: the plot lines
// stacked downward as `quillonvr-tool decode --plot` stacks them, each with
// its completion time in a margin on the left. Grey levels, as the plot is.
//
// Each line is appended in place (grey_png), so a line costs the same at the
// end of a day as at its start, and the file is a whole PNG after every line.
// The new rows reach the disk before the header's height counts them: a crash
// in between leaves a picture whose header still describes the lines before,
// and the next line writes it once more whole, losing at most the line that
// was being written. A picture of the same day found at the start (of this
// writer, or any PNG of the right width) is continued.
class ArchivePicture final : public ArchivePictureSink {
 public:
  static constexpr int kMarginWidth = 64;

  std::string AppendLine(const std::string& folder, const ArchiveLine& line) override;

 private:
  bool LoadDay(const QString& path, int width);
  bool StillAsWritten() const;
  std::vector<uchar> LineRows(const ArchiveLine& line) const;
  bool WriteWhole(const std::vector<uchar>& rows);
  bool AppendInPlace(const std::vector<uchar>& rows);

  QString path_;  // the day picture being continued; empty: look at the file again
  int width_ = 0;
  grey_png::End end_;
  // Rows of a picture that cannot be appended to in place (another writer's,
  // or one a crash left unclosed), or none for a new one: written whole with
  // the next line.
  std::optional<std::vector<uchar>> rewrite_;
};

// The free space through the desktop's storage information.
class StorageFreeSpace final : public FreeSpaceProbe {
 public:
  std::optional<uint64_t> FreeBytes(const std::string& folder) override;
};

}  // namespace qvr
