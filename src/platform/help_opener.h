// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qvr {

// Contract: opens the named help page (a bare file name such as
// "qvlnhelp.htm") in the desktop's default browser, looking first in the
// working directory and then in the installed data folder. The name is never
// passed through a shell. A page that cannot be found or opened shows nothing.
class HelpOpener {
 public:
  virtual ~HelpOpener() = default;
  virtual void OpenHelpPage(const std::string& fileName) = 0;
};

}  // namespace qvr
