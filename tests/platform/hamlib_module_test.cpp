// SPDX-License-Identifier: GPL-3.0-or-later
// The hamlib module as the program loads it: from fixed places only, once,
// and with no module at those places no line and no rig models, quietly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <hamlib/rig.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/temp_folder.h"
#include "platform/hamlib/hamlib_module.h"
#include "platform/hamlib/hamlib_ptt_line.h"
#include "platform/hamlib/hamlib_rig_list.h"

namespace qvr {
namespace {

PttSettings Method(PttMethod method, int model = 1) {
  PttSettings s;
  s.method = method;
  s.rigModel = model;
  return s;
}

bool SameModels(const std::vector<RigModelEntry>& a, const std::vector<RigModelEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RigModelEntry& x, const RigModelEntry& y) {
    return x.model == y.model && x.maker == y.maker && x.name == y.name;
  });
}

TEST(HamlibModule, LoadsAtFirstUseFromTheFirstPlaceThatHoldsItAndKeysTheDummyRig) {
  HamlibModule module({"/nonexistent/quillonvr-hamlib.so", QVR_HAMLIB_MODULE});
  EXPECT_FALSE(module.Loaded());
  std::unique_ptr<PttLine> line = module.MakeLine(Method(PttMethod::HamlibCat));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(module.Loaded());
  ASSERT_TRUE(line->Open());
  EXPECT_TRUE(line->Key());
  EXPECT_TRUE(line->Release());
  line->Close();
  EXPECT_FALSE(line->IsOpen());
  // The same list as the adapter linked into this test gives.
  EXPECT_TRUE(SameModels(module.RigModels(), HamlibRigModels()));
  // A model hamlib does not know still fails at open, as without the module.
  std::unique_ptr<PttLine> unknown = module.MakeLine(Method(PttMethod::HamlibCat, 999999));
  ASSERT_NE(unknown, nullptr);
  EXPECT_FALSE(unknown->Open());
}

TEST(HamlibModule, WithoutAModuleAtItsPlacesNoLineIsMadeAndNoModelIsListed) {
  const std::filesystem::path moduleFolder = std::filesystem::path(QVR_HAMLIB_MODULE).parent_path();
  const test::TempFolder folder("qvr-module");
  const std::filesystem::path plainFile = folder / "not-a-module.so";
  std::ofstream(plainFile) << "not a library";
  // A real shared library, but not the module: libhamlib itself.
  Dl_info hamlib{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&rig_init), &hamlib), 0);
  const std::string previousDir = std::filesystem::current_path().string();
  // The module's own folder as working directory: a bare name must not find it there.
  std::filesystem::current_path(moduleFolder);
  const struct {
    const char* what;
    std::vector<std::string> places;
  } cases[] = {
      {"no places", {}},
      {"no such file", {"/nonexistent/quillonvr-hamlib.so"}},
      {"a plain file", {plainFile.string()}},
      {"a library without the entry point", {hamlib.dli_fname}},
      {"a bare name, not searched for", {"quillonvr-hamlib.so"}},
      {"a relative path, not searched for", {"./quillonvr-hamlib.so"}},
  };
  for (const auto& c : cases) {
    HamlibModule module(c.places);
    EXPECT_EQ(module.MakeLine(Method(PttMethod::HamlibCat)), nullptr) << c.what;
    EXPECT_EQ(module.MakeLine(Method(PttMethod::Cm108)), nullptr) << c.what;
    EXPECT_TRUE(module.RigModels().empty()) << c.what;
    EXPECT_FALSE(module.Loaded()) << c.what;
  }
  std::filesystem::current_path(previousDir);
}

TEST(HamlibModule, ItsPlacesAreBesideTheProgramAndInTheInstallFolderOfItsPrefix) {
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
  const std::vector<std::string> expected = {
      (program.parent_path() / "quillonvr-hamlib.so").string(),
      (program.parent_path().parent_path() / "lib" / "quillonvr" / "quillonvr-hamlib.so").string(),
  };
  EXPECT_EQ(HamlibModule::PlacesBesideProgram(), expected);
}

}  // namespace
}  // namespace qvr
