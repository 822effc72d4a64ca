// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/wav_recorder.h"

#include <array>
#include <bit>

namespace qvr {
namespace {

// Writes a complete header with an empty data chunk, then adds samples at the end and rewrites the
// two size fields after each append. Closing therefore has nothing left to finalise. The sample
// count and path outlive Close and are replaced only by the next successful Open.
static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");

constexpr uint32_t kHeaderBytes = 44;

// Low byte first, as WAV requires.
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

bool WavRecorder::Open(const std::string& path, uint32_t sampleRate) {
  Close();
  // "x": an existing file is never overwritten.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) return false;
  std::array<uint8_t, kHeaderBytes> h{};
  const auto tag = [&h](size_t at, const char* text) {
    for (size_t i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(text[i]);
  };
  tag(0, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes, so an empty recording says 36.
  Put32(&h[4], kHeaderBytes - 8);
  tag(8, "WAVE");
  tag(12, "fmt ");
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], 1);  // mono
  Put32(&h[24], sampleRate);
  Put32(&h[28], sampleRate * 2);
  Put16(&h[32], 2);
  Put16(&h[34], 16);
  tag(36, "data");
  Put32(&h[40], 0);
  // Flushing here exposes a write error while the new file can still be removed.
  if (std::fwrite(h.data(), 1, h.size(), file) != h.size() || std::fflush(file) != 0) {
    std::fclose(file);
    std::remove(path.c_str());
    return false;
  }
  file_ = file;
  path_ = path;
  samples_ = 0;
  return true;
}

bool WavRecorder::Append(std::span<const int16_t> samples) {
  if (file_ == nullptr) return false;
  // WriteSizes leaves the position inside the header, so without this seek the next samples would
  // overwrite it.
  if (std::fseek(file_, 0, SEEK_END) != 0) return false;
  if (std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file_) != samples.size()) return false;
  samples_ += samples.size();
  return WriteSizes();
}

// After 1000 samples the data size is 2000 and the RIFF size 2036. The fields lie at offsets 4 and
// 40.
bool WavRecorder::WriteSizes() {
  const auto dataBytes = static_cast<uint32_t>(samples_ * 2);
  std::array<uint8_t, 4> riff{};
  std::array<uint8_t, 4> data{};
  Put32(riff.data(), kHeaderBytes - 8 + dataBytes);
  Put32(data.data(), dataBytes);
  return std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(riff.data(), 1, 4, file_) == 4 &&
         std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(data.data(), 1, 4, file_) == 4 && std::fflush(file_) == 0;
}

// Does nothing when no file is open, so Open and the destructor can call it unconditionally.
void WavRecorder::Close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace qvr
