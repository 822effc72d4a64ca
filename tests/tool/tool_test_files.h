// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "harness/temp_folder.h"
#include "tool/audio_reader.h"

namespace qvr::test {

// The running test's name, fit for a folder name.
inline std::string ScratchName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "quillonvr_tool_" + std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// A fresh scratch folder for the running test, removed with all it holds
// when the object goes, pass or fail. Hold it for as long as the test uses
// the folder.
inline TempFolder ScratchFolder() { return TempFolder(ScratchName()); }

// The folder of ScratchDir(), removed when the test that asked for it ends.
class ScratchDirKeeper final : public ::testing::EmptyTestEventListener {
 public:
  static ScratchDirKeeper& Get() {
    // The listener list owns it and deletes it at the end of the program.
    static ScratchDirKeeper* const keeper = [] {
      auto* k = new ScratchDirKeeper;
      ::testing::UnitTest::GetInstance()->listeners().Append(k);
      return k;
    }();
    return *keeper;
  }
  std::filesystem::path Fresh() {
    folder_.reset();
    folder_ = std::make_unique<TempFolder>(ScratchName());
    return folder_->Path();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { folder_.reset(); }

 private:
  std::unique_ptr<TempFolder> folder_;
};

// A fresh scratch folder for the running test, removed when the test ends,
// pass or fail; a second call gives another and removes the first. For tests
// that cannot hold a ScratchFolder.
inline std::filesystem::path ScratchDir() { return ScratchDirKeeper::Get().Fresh(); }

inline void WriteWav(const std::filesystem::path& path, std::span<const int16_t> samples) {
  WavWriter wav(path.string(), 11025);
  wav.Write(samples);
  wav.Close();
}

}  // namespace qvr::test
