// SPDX-License-Identifier: GPL-3.0-or-later
// The hamlib keying path against hamlib's dummy rig, in process and behind
// hamlib's rig daemon, and the paths that must refuse to open.
#include "platform/hamlib/hamlib_ptt_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "harness/temp_folder.h"
#include "platform/hamlib/hamlib_rig_list.h"
#include "rigctld_server.h"

namespace qvr {
namespace {

PttSettings Cat(int model, std::string port = "") {
  PttSettings s;
  s.method = PttMethod::HamlibCat;
  s.rigModel = model;
  s.rigPort = std::move(port);
  return s;
}

PttSettings Cm108(std::string path, int gpio = 3) {
  PttSettings s;
  s.method = PttMethod::Cm108;
  s.hidrawPath = std::move(path);
  s.gpio = gpio;
  return s;
}

TEST(HamlibPttLine, DummyRigIsKeyedAndReleasedByCat) {
  HamlibPttLine line(Cat(1));
  ASSERT_TRUE(line.Open());
  EXPECT_EQ(line.ReadBack(), false);
  EXPECT_TRUE(line.Key());
  EXPECT_EQ(line.ReadBack(), true);
  EXPECT_TRUE(line.Release());
  EXPECT_EQ(line.ReadBack(), false);
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_FALSE(line.Key());
  EXPECT_EQ(line.ReadBack(), std::nullopt);
}

// The program runs in the desktop's locale (Qt sets it), where the name of
// the numeric locale is an allocated string that hamlib's own locale switch
// frees; the adapter keeps hamlib clear of it (AddressSanitizer shows the
// use after free otherwise) and the program's locale comes back unchanged.
TEST(HamlibPttLine, WorksInTheDesktopsLocaleAndLeavesItAsItWas) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  test::RigctldServer rig;
  ASSERT_TRUE(rig.Ready());
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
  for (int model : {1, 2}) {  // the dummy rig, and the network rig that the daemon serves
    HamlibPttLine line(Cat(model, model == 2 ? rig.Address() : ""));
    ASSERT_TRUE(line.Open()) << model;
    EXPECT_TRUE(line.Key());
    EXPECT_EQ(line.ReadBack(), true);
    line.Close();
  }
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(HamlibPttLine, RigBehindTheDaemonStartsReleasedAndIsReleasedByClose) {
  test::RigctldServer rig;
  ASSERT_TRUE(rig.Ready());
  // Left keyed by someone before the program opens it.
  ASSERT_TRUE(rig.SetPtt(true));
  ASSERT_EQ(rig.Ptt(), true);
  {
    HamlibPttLine line(Cat(2, rig.Address()));
    ASSERT_TRUE(line.Open());
    EXPECT_EQ(rig.Ptt(), false);
    ASSERT_TRUE(line.Key());
    EXPECT_EQ(rig.Ptt(), true);
    line.Close();
    EXPECT_EQ(rig.Ptt(), false);
    ASSERT_TRUE(line.Open());
    ASSERT_TRUE(line.Key());
    EXPECT_EQ(rig.Ptt(), true);
  }  // destroyed keyed
  EXPECT_EQ(rig.Ptt(), false);
}

// The contact log asks the rig's dial over the same CAT path that keys it.
TEST(HamlibPttLine, ReadsTheDialFrequencyOverCat) {
  HamlibPttLine dummy(Cat(1));
  EXPECT_EQ(dummy.DialFrequencyHz(), std::nullopt);  // closed
  ASSERT_TRUE(dummy.Open());
  const std::optional<uint64_t> dial = dummy.DialFrequencyHz();
  ASSERT_TRUE(dial.has_value());
  EXPECT_GT(*dial, 0u);

  test::RigctldServer rig;
  ASSERT_TRUE(rig.Ready());
  HamlibPttLine line(Cat(2, rig.Address()));
  ASSERT_TRUE(line.Open());
  for (const uint64_t hz : {144'300'000ull, 432'212'345ull}) {
    ASSERT_TRUE(rig.SetFrequency(hz));
    EXPECT_EQ(line.DialFrequencyHz(), hz);
  }
  rig.Stop();
  EXPECT_EQ(line.DialFrequencyHz(), std::nullopt);  // the rig cannot say
}

TEST(HamlibPttLine, KeyFailsWhenTheRigGoesAway) {
  test::RigctldServer rig;
  ASSERT_TRUE(rig.Ready());
  HamlibPttLine line(Cat(2, rig.Address()));
  ASSERT_TRUE(line.Open());
  rig.Stop();
  EXPECT_FALSE(line.Key());
  EXPECT_FALSE(line.Release());
}

TEST(HamlibPttLine, PathsThatCannotKeyRefuseToOpen) {
  const test::TempFolder folder("qvr-hidraw");
  const std::filesystem::path plainFile = folder / "not-a-hidraw";
  std::ofstream(plainFile).close();
  test::RigctldServer nothingThere;  // its port, once it is stopped, has no listener
  ASSERT_TRUE(nothingThere.Ready());
  nothingThere.Stop();
  const struct {
    const char* what;
    PttSettings settings;
  } cases[] = {
      {"no rig on the port", Cat(2, nothingThere.Address())},
      {"unknown rig model", Cat(999999)},
      {"model zero", Cat(0)},
      {"serial lines are not hamlib's", PttSettings{}},
      {"no such hidraw device", Cm108("/dev/hidraw-none")},
      {"a plain file", Cm108(plainFile.string())},
      {"a device that is not hidraw", Cm108("/dev/null")},
      {"GPIO below 1", Cm108("/dev/null", 0)},
      {"GPIO above 8", Cm108("/dev/null", 9)},
  };
  for (const auto& c : cases) {
    HamlibPttLine line(c.settings);
    EXPECT_FALSE(line.Open()) << c.what;
    EXPECT_FALSE(line.IsOpen()) << c.what;
  }
  // hamlib must not have written its reports into the file.
  EXPECT_EQ(std::filesystem::file_size(plainFile), 0u);
}

TEST(HamlibRigModels, ListsTheDummyAndNetworkRigsSortedByMakerAndModel) {
  const std::vector<RigModelEntry> models = HamlibRigModels();
  ASSERT_GT(models.size(), 100u);
  auto has = [&](int model) {
    return std::any_of(models.begin(), models.end(), [&](const RigModelEntry& m) { return m.model == model; });
  };
  EXPECT_TRUE(has(1));
  EXPECT_TRUE(has(2));
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (size_t i = 1; i < models.size(); ++i) {
    const auto a = std::make_pair(lower(models[i - 1].maker), lower(models[i - 1].name));
    const auto b = std::make_pair(lower(models[i].maker), lower(models[i].name));
    EXPECT_LE(a, b) << models[i - 1].name << " before " << models[i].name;
  }
}

}  // namespace
}  // namespace qvr
