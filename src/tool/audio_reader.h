// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;
typedef struct SRC_STATE_tag SRC_STATE;

namespace qvr {

// Reads any sound file that libsndfile knows as the receiver hears it:
// 11025 samples per second, mono (channels averaged), signed 16-bit
// (rounded and clipped). Other rates go through libsamplerate. Streams in
// fixed chunks, so a long recording never sits in memory whole.
// Throws ToolError for a missing, unreadable, unsupported or truncated file.
class AudioReader {
 public:
  explicit AudioReader(const std::string& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  // Fills `out` as far as the recording goes; returns the samples written,
  // fewer than out.size() only at the end.
  size_t Read(std::span<int16_t> out);

  int SourceRate() const { return rate_; }
  int SourceChannels() const { return channels_; }
  // Source frames in the file, and the share of them read so far (0..1).
  int64_t SourceFrames() const { return frames_; }
  double Progress() const;
  // About how many 11025 Hz samples the whole file gives.
  int64_t ExpectedSamples() const;

 private:
  bool DirectPath() const;
  size_t ReadDirect(std::span<int16_t> out);
  // Makes converted samples available in pending_; false at the very end.
  bool Refill();
  void ReadSourceChunk();
  void CheckComplete();

  std::string path_;
  SNDFILE* file_ = nullptr;
  SRC_STATE* resampler_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  int format_ = 0;
  int64_t frames_ = 0;
  int64_t framesRead_ = 0;
  bool sourceEnded_ = false;
  bool finished_ = false;

  std::vector<float> interleaved_;
  std::vector<float> mono_;
  size_t monoUsed_ = 0;
  size_t monoCount_ = 0;
  std::vector<float> pending_;
  size_t pendingUsed_ = 0;
  size_t pendingCount_ = 0;
};

// Sample value from a float in -1..1: rounded to the nearest step, clipped.
int16_t ToSample16(float x);

// Writes 16-bit mono PCM as a WAV file. Throws ToolError on failure.
class WavWriter {
 public:
  WavWriter(const std::string& path, int sampleRate);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  void Write(std::span<const int16_t> samples);
  // Flushes and closes; reports a failure that the destructor would swallow.
  void Close();

 private:
  std::string path_;
  SNDFILE* file_ = nullptr;
};

}  // namespace qvr
