// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/audio_reader.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "common/constants.h"
#include "tool/tool_error.h"

namespace qvr {
namespace {

// Turns a sound file into mono 16-bit samples at kSampleRate, and writes such samples out as WAV.
// The reader's constructor rejects unusable files and settles the route. A file already in the
// target form is read straight into the caller's buffer. Otherwise Read drains pending_, Refill
// tops that up from mono_, and ReadSourceChunk refills mono_ from the file, so each buffer is
// overwritten only once it is used up. The first short read from the source marks its end and
// triggers the completeness check.
constexpr size_t kChunkFrames = 8192;
// Room for what one chunk gives at the largest ratio we accept, plus slack.
constexpr double kMaxRatio = 256.0;

// Assembles the value byte by byte, so the host's byte order does not matter: 10 27 00 00 (hex)
// gives 10000. Widening to uint32_t before the shift keeps a high top byte out of the sign bit of
// int.
uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// libsndfile quietly shortens a WAV whose data chunk runs past the end of
// the file; a cut-off recording must be reported instead.
void CheckRiffLength(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 12> head{};
  // A file too short for the header, or of another kind, passes without a verdict here; sf_open
  // decides about it later.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return;
  if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) return;
  in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<uint64_t>(in.tellg());
  uint64_t offset = 12;
  while (offset + 8 <= fileSize) {
    std::array<unsigned char, 8> chunk{};
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) return;
    const uint64_t size = LittleEndian32(chunk.data() + 4);
    if (std::memcmp(chunk.data(), "data", 4) == 0) {
      // 0 and 0xFFFFFFFF mark a stream whose length was never filled in.
      if (size == 0 || size == 0xFFFFFFFFu) return;
      // With the data header at offset 36, a size of 1000 and a file of 544 bytes, 36 + 8 + 1000 =
      // 1044 exceeds 544, and the message reports 500 bytes held. The sum is 64-bit, so a large
      // 32-bit size cannot wrap it.
      if (offset + 8 + size > fileSize) {
        throw ToolError(path + ": file is truncated (the header promises " + std::to_string(size) +
                        " bytes of sound, the file holds " + std::to_string(fileSize - offset - 8) + ")");
      }
      return;
    }
    // RIFF pads chunks to an even length without counting the pad byte: a size of 5 advances by 8
    // + 5 + 1 = 14.
    offset += 8 + size + (size & 1);
  }
  throw ToolError(path + ": file is truncated (no sound data before the end of the file)");
}

}  // namespace

int16_t ToSample16(float x) {
  const float scaled = x * 32768.0f;
  // NaN fails both range comparisons below and would reach lrint, whose result for it is
  // unspecified.
  if (std::isnan(scaled)) return 0;
  if (scaled <= -32768.0f) return -32768;
  // Full scale is lopsided: -1.0 maps to -32768 exactly, while 1.0 scales to 32768, which int16_t
  // cannot hold.
  if (scaled >= 32767.0f) return 32767;
  return static_cast<int16_t>(std::lrint(scaled));
}

AudioReader::AudioReader(const std::string& path) : path_(path) {
  {
    // Opening the file once with a plain stream gives the system's own reason for a failure. It
    // comes first because CheckRiffLength returns silently when it cannot read.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw ToolError(path + ": cannot open: " + std::strerror(errno));
  }
  CheckRiffLength(path);

  SF_INFO info{};
  file_ = sf_open(path.c_str(), SFM_READ, &info);
  if (file_ == nullptr) {
    throw ToolError(path + ": not a readable sound file (" + sf_strerror(nullptr) + ")");
  }
  rate_ = info.samplerate;
  channels_ = info.channels;
  format_ = info.format;
  frames_ = info.frames;
  if (channels_ < 1 || rate_ < 1) {
    // A constructor that throws never runs its destructor, so each failure after sf_open has to
    // close the file itself.
    sf_close(file_);
    throw ToolError(path + ": unsupported format (no channels or no sample rate)");
  }
  const double ratio = static_cast<double>(kSampleRate) / rate_;
  if (ratio > kMaxRatio || ratio < 1.0 / kMaxRatio) {
    sf_close(file_);
    throw ToolError(path + ": unsupported sample rate " + std::to_string(rate_) + " Hz");
  }
  if (DirectPath()) return;

  interleaved_.resize(kChunkFrames * static_cast<size_t>(channels_));
  mono_.resize(kChunkFrames);
  // At 8000 Hz the ratio is 11025 / 8000 = 1.378, so a chunk of 8192 frames needs 11289 places,
  // plus 64. The lower bound of 1.0 matters at equal rates, where Refill copies a whole mono chunk
  // in here.
  pending_.resize(static_cast<size_t>(kChunkFrames * std::max(1.0, ratio)) + 64);
  if (rate_ != static_cast<int>(kSampleRate)) {
    int error = 0;
    // One channel is enough because ReadSourceChunk mixes down before conversion. A null
    // resampler_ later tells Refill that the rates already match.
    resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
    if (resampler_ == nullptr) {
      sf_close(file_);
      throw ToolError(std::string("cannot start the sample rate converter: ") + src_strerror(error));
    }
  }
}

AudioReader::~AudioReader() {
  if (resampler_ != nullptr) src_delete(resampler_);
  if (file_ != nullptr) sf_close(file_);
}

// The fields tested are set only in the constructor, so Read takes the same route for which the
// constructor did or did not size the buffers.
bool AudioReader::DirectPath() const {
  // 16-bit mono at the receiver's rate needs no conversion at all.
  return rate_ == static_cast<int>(kSampleRate) && channels_ == 1 && (format_ & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

// Counts source frames taken from the file, which can run ahead of the samples handed out by what
// is still buffered.
double AudioReader::Progress() const {
  return frames_ > 0 ? std::min(1.0, static_cast<double>(framesRead_) / static_cast<double>(frames_)) : 0.0;
}

// Rounds up, so 10 frames at 44100 Hz, worth 2.5 samples, count as 3.
int64_t AudioReader::ExpectedSamples() const {
  return static_cast<int64_t>(std::ceil(static_cast<double>(frames_) * kSampleRate / rate_));
}

void AudioReader::CheckComplete() {
  // The error is tested first because a failed read also leaves the frame count short and would
  // otherwise be reported as truncation.
  if (sf_error(file_) != SF_ERR_NO_ERROR) {
    throw ToolError(path_ + ": read error: " + sf_strerror(file_));
  }
  if (framesRead_ < frames_) {
    throw ToolError(path_ + ": file is truncated (" + std::to_string(framesRead_) + " of " + std::to_string(frames_) +
                    " frames readable)");
  }
}

size_t AudioReader::ReadDirect(std::span<int16_t> out) {
  if (sourceEnded_) return 0;
  const sf_count_t got = sf_readf_short(file_, out.data(), static_cast<sf_count_t>(out.size()));
  framesRead_ += got;
  // A recording that ends exactly at the end of out is noticed on the next call, which gets 0
  // frames. The flag is set before the check, so a call after a throw returns 0.
  if (static_cast<size_t>(got) < out.size()) {
    sourceEnded_ = true;
    CheckComplete();
  }
  return static_cast<size_t>(got);
}

void AudioReader::ReadSourceChunk() {
  const sf_count_t got = sf_readf_float(file_, interleaved_.data(), static_cast<sf_count_t>(kChunkFrames));
  framesRead_ += got;
  const auto frames = static_cast<size_t>(got);
  const auto channels = static_cast<size_t>(channels_);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c) sum += interleaved_[i * channels + c];
    // Averaging rather than summing keeps the mix within the range of the channels: 0.5 and -0.1
    // give 0.2.
    mono_[i] = sum / static_cast<float>(channels_);
  }
  monoUsed_ = 0;
  monoCount_ = frames;
  if (frames < kChunkFrames) {
    sourceEnded_ = true;
    CheckComplete();
  }
}

bool AudioReader::Refill() {
  // One pass may yield nothing, since the converter can absorb input before it gives output, so
  // the loop goes on until there are samples or the end is reached.
  while (!finished_) {
    if (monoUsed_ == monoCount_ && !sourceEnded_) ReadSourceChunk();
    if (resampler_ == nullptr) {
      // Already at the receiver's rate: the mixed samples are the output.
      std::copy_n(mono_.begin() + static_cast<std::ptrdiff_t>(monoUsed_), monoCount_ - monoUsed_, pending_.begin());
      pendingCount_ = monoCount_ - monoUsed_;
      pendingUsed_ = 0;
      monoUsed_ = monoCount_;
      // The last chunk is still handed out below; only the following call returns false.
      if (sourceEnded_) finished_ = true;
      if (pendingCount_ > 0) return true;
      continue;
    }
    SRC_DATA data{};
    data.data_in = mono_.data() + monoUsed_;
    data.input_frames = static_cast<long>(monoCount_ - monoUsed_);
    data.data_out = pending_.data();
    data.output_frames = static_cast<long>(pending_.size());
    data.src_ratio = static_cast<double>(kSampleRate) / rate_;
    // Tells the converter to flush what its filter still holds. When the source length is a
    // multiple of the chunk, this arrives with an empty input.
    data.end_of_input = sourceEnded_ ? 1 : 0;
    if (const int error = src_process(resampler_, &data); error != 0) {
      throw ToolError(path_ + ": sample rate conversion failed: " + src_strerror(error));
    }
    // The converter may leave input untaken; it stays in mono_ and is offered again on the next
    // pass.
    monoUsed_ += static_cast<size_t>(data.input_frames_used);
    pendingUsed_ = 0;
    pendingCount_ = static_cast<size_t>(data.output_frames_gen);
    if (pendingCount_ > 0) return true;
    // Flushed completely once the converter has nothing left to give.
    if (sourceEnded_ && monoUsed_ == monoCount_) finished_ = true;
  }
  return false;
}

size_t AudioReader::Read(std::span<int16_t> out) {
  if (DirectPath()) return ReadDirect(out);
  size_t filled = 0;
  while (filled < out.size()) {
    if (pendingUsed_ == pendingCount_ && !Refill()) break;
    const size_t n = std::min(out.size() - filled, pendingCount_ - pendingUsed_);
    for (size_t i = 0; i < n; ++i) out[filled + i] = ToSample16(pending_[pendingUsed_ + i]);
    pendingUsed_ += n;
    filled += n;
  }
  return filled;
}

WavWriter::WavWriter(const std::string& path, int sampleRate) : path_(path) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) throw ToolError(path + ": cannot write: " + sf_strerror(nullptr));
}

WavWriter::~WavWriter() {
  if (file_ != nullptr) sf_close(file_);
}

void WavWriter::Write(std::span<const int16_t> samples) {
  const auto count = static_cast<sf_count_t>(samples.size());
  // With one channel, items and frames are the same number, and a short count means the write
  // failed.
  if (sf_write_short(file_, samples.data(), count) != count) {
    throw ToolError(path_ + ": write failed: " + sf_strerror(file_));
  }
}

void WavWriter::Close() {
  if (file_ == nullptr) return;
  const int result = sf_close(file_);
  // Cleared before the throw, so neither the destructor nor a second Close closes the handle
  // again. The message then comes from the result code, as the handle is gone.
  file_ = nullptr;
  if (result != 0) throw ToolError(path_ + ": write failed when closing: " + sf_error_number(result));
}

}  // namespace qvr
