// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tool/audio_reader.h"

namespace qvr::test {

// A fresh scratch folder per test.
inline std::filesystem::path ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("quillonvr_tool_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteWav(const std::filesystem::path& path, std::span<const int16_t> samples) {
  WavWriter wav(path.string(), 11025);
  wav.Write(samples);
  wav.Close();
}

}  // namespace qvr::test
