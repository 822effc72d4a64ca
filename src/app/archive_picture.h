// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "station/receive_archive.h"

namespace qvr {

// The archive's picture of a UTC day, YYYYMMDD-archive.png: the plot lines
// stacked downward as `quillonvr-tool decode --plot` stacks them, each with
// its completion time in a margin on the left. Grey levels, as the plot is.
// The whole picture is written again after each line (under a temporary name,
// then renamed), so the file on disk is always complete; a picture of the
// same day found at the start is continued.
class ArchivePicture final : public ArchivePictureSink {
 public:
  static constexpr int kMarginWidth = 64;

  std::string AppendLine(const std::string& folder, const ArchiveLine& line) override;

 private:
  bool LoadDay(const QString& path);

  QString path_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uchar> grey_;  // row after row, width_ bytes each
};

// The free space through the desktop's storage information.
class StorageFreeSpace final : public FreeSpaceProbe {
 public:
  std::optional<uint64_t> FreeBytes(const std::string& folder) override;
};

}  // namespace qvr
