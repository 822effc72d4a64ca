// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hamlib/hamlib_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qvr {
namespace {

// The module's table at `path`, or nullptr with the reason in `why`. A
// library that loaded but is not a module of this build is left mapped:
// libhamlib's own start-up has run by then, and unloading it gains nothing.
const HamlibModuleTable* LoadFrom(const std::string& path, std::string& why) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : path + ": cannot be loaded";
    return nullptr;
  }
  using Entry = const HamlibModuleTable* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, kHamlibModuleEntry));
  const HamlibModuleTable* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->version != kHamlibModuleVersion) {
    why = path + ": not a hamlib module of this build";
    return nullptr;
  }
  return table;
}

}  // namespace

std::vector<std::string> HamlibModule::PlacesBesideProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return {};
  const std::filesystem::path folder = program.parent_path();
  return {(folder / kHamlibModuleFile).string(),
          (folder / QVR_HAMLIB_MODULE_DIR_FROM_BIN / kHamlibModuleFile).lexically_normal().string()};
}

HamlibModule::HamlibModule(std::vector<std::string> places) : places_(std::move(places)) {}

const HamlibModuleTable* HamlibModule::Table() {
  if (tried_) return table_;
  tried_ = true;
  std::string reasons;
  for (const std::string& place : places_) {
    // Only a full path: a bare name would send dlopen down the search path.
    if (!std::filesystem::path(place).is_absolute()) continue;
    std::error_code error;
    if (!std::filesystem::exists(place, error)) {
      reasons += "\n  " + place + ": no such file";
      continue;
    }
    std::string why;
    table_ = LoadFrom(place, why);
    if (table_ != nullptr) return table_;
    reasons += "\n  " + why;
  }
  // The operator sees only "Cannot open the rig for PTT"; this says why.
  std::fprintf(stderr, "quillonvr: the hamlib module could not be loaded:%s\n", reasons.c_str());
  return nullptr;
}

std::unique_ptr<PttLine> HamlibModule::MakeLine(const PttSettings& settings) {
  const HamlibModuleTable* table = Table();
  return table != nullptr ? table->makeLine(settings) : nullptr;
}

std::vector<RigModelEntry> HamlibModule::RigModels() {
  const HamlibModuleTable* table = Table();
  return table != nullptr ? table->rigModels() : std::vector<RigModelEntry>{};
}

}  // namespace qvr
