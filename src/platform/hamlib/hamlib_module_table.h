// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include "platform/hamlib/hamlib_rig_list.h"
#include "platform/ptt_line.h"

namespace qvr {

// What the hamlib module (quillonvr-hamlib.so) offers the program. The
// module links libhamlib; the program does not, and loads the module only
// when a hamlib method or the rig model list is wanted.
//
// Both sides are built from the same sources by the same compiler, so C++
// types may cross; the version refuses a module left over from another
// build. Raise it whenever this table or a type it names changes.
inline constexpr int kHamlibModuleVersion = 2;

struct HamlibModuleTable {
  int version;  // first in every version, so any module's can be read
  std::unique_ptr<PttLine> (*makeLine)(const PttSettings& settings);
  std::vector<RigModelEntry> (*rigModels)();
};

inline constexpr const char* kHamlibModuleFile = "quillonvr-hamlib.so";
inline constexpr const char* kHamlibModuleEntry = "quillonvr_hamlib_module";

}  // namespace qvr
