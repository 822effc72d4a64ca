// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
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

inline void WriteWav(const std::filesystem::path& path, std::span<const int16_t> samples) {
  WavWriter wav(path.string(), 11025);
  wav.Write(samples);
  wav.Close();
}

// A sine of `hz` at 11025 samples a second, rounded to 16 bits.
inline std::vector<int16_t> Tone(double hz, size_t n, double amplitude) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / 11025.0)));
  }
  return s;
}

}  // namespace qvr::test
