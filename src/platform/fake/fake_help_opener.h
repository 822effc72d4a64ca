// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/help_opener.h"

namespace qvr {

// Records each requested help page name in call order, repeats included, so a test can inspect
// them.
class FakeHelpOpener final : public HelpOpener {
 public:
  void OpenHelpPage(const std::string& fileName) override { opened.push_back(fileName); }
  std::vector<std::string> opened;
};

}  // namespace qvr
