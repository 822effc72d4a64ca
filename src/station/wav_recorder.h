// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace qvr {

// A 16-bit mono PCM WAV file written as it grows. The header's sizes are
// brought up to date and the file flushed after every append, so the file is
// readable whole at any moment, also after a crash.
class WavRecorder {
 public:
  WavRecorder() = default;
  ~WavRecorder() { Close(); }
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // Creates the file (never replacing one) and writes the header. False when
  // it cannot.
  bool Open(const std::string& path, uint32_t sampleRate);
  bool Append(std::span<const int16_t> samples);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t Samples() const { return samples_; }
  const std::string& Path() const { return path_; }

 private:
  bool WriteSizes();

  std::FILE* file_ = nullptr;
  std::string path_;
  uint64_t samples_ = 0;
};

}  // namespace qvr
