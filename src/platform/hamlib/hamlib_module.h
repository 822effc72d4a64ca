// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hamlib/hamlib_module_table.h"
#include "platform/hamlib/hamlib_rig_list.h"
#include "platform/ptt_line.h"

namespace qvr {

// The hamlib methods through quillonvr-hamlib.so, loaded on first use, so a
// program keying by the serial lines never maps libhamlib and its rig tables.
//
// The module is looked for at fixed places only, never through the
// environment, the working directory or the library search path. Once
// loaded it stays loaded: a line it made may be open until the very end,
// when the program releases the rig.
class HamlibModule final : public PttLineMaker {
 public:
  // Beside the program's own file (the build tree), then the module folder
  // of the install prefix the program is in (<prefix>/bin/../lib/quillonvr).
  static std::vector<std::string> PlacesBesideProgram();

  explicit HamlibModule(std::vector<std::string> places);

  // The module's line for a hamlib method; nullptr when the module cannot be
  // loaded, which the keyer reports as a rig or device it cannot open.
  std::unique_ptr<PttLine> MakeLine(const PttSettings& settings) override;
  // Every rig model hamlib knows; empty when the module cannot be loaded.
  std::vector<RigModelEntry> RigModels();

  bool Loaded() const { return table_ != nullptr; }

 private:
  // Loads at the first call, once; later calls give the same answer.
  const HamlibModuleTable* Table();

  std::vector<std::string> places_;
  bool tried_ = false;
  const HamlibModuleTable* table_ = nullptr;
};

}  // namespace qvr
