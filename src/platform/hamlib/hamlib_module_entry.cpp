// SPDX-License-Identifier: GPL-3.0-or-later
// The one symbol quillonvr-hamlib.so exports: its table of entry points.
#include "platform/hamlib/hamlib_module_table.h"
#include "platform/hamlib/hamlib_ptt_line.h"

namespace {

std::unique_ptr<qvr::PttLine> MakeLine(const qvr::PttSettings& settings) {
  return qvr::HamlibPttLines().MakeLine(settings);
}

const qvr::HamlibModuleTable kTable{qvr::kHamlibModuleVersion, &MakeLine, &qvr::HamlibRigModels};

}  // namespace

extern "C" __attribute__((visibility("default"))) const qvr::HamlibModuleTable* quillonvr_hamlib_module() {
  return &kTable;
}
