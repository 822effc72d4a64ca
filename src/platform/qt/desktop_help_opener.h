// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/help_opener.h"

namespace qvr {

// Opens help pages in the desktop's default browser through
// QDesktopServices, as a file URL: no command line is ever built from a name.
// Looks in the working directory first, then in the installed data folder.
class DesktopHelpOpener final : public HelpOpener {
 public:
  explicit DesktopHelpOpener(std::string installedDataDir) : dataDir_(std::move(installedDataDir)) {}
  void OpenHelpPage(const std::string& fileName) override;

  // The page that OpenHelpPage would open, or empty when there is none.
  std::string Locate(const std::string& fileName) const;

 private:
  std::string dataDir_;
};

}  // namespace qvr
