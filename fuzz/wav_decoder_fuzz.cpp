// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a recording for quillonvr-tool's decoder: libsndfile reads
// them, the reader converts to 11025 Hz mono, and the window's receive chain
// analyses every slot. A file the reader refuses must end in ToolError, never
// a crash; a file it accepts must give pictures of the promised sizes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool/hell_decoder.h"
#include "tool/tool_error.h"

namespace {

const std::string& TempFile() {
  static const std::string path = [] {
    char dir[] = "/tmp/qvr-fuzz-wav.XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    return std::string(dir) + "/input.wav";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A header can promise hours of audio at a huge rate; keep one run short.
  if (size > 64 * 1024) return 0;
  std::FILE* f = std::fopen(TempFile().c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  qvr::ReceiveSettings settings;
  settings.speed = qvr::SpeedFromIndex(size > 0 ? data[size - 1] % 3 : 2);
  settings.tuning = qvr::Tuning::For(settings.speed, 1000.0f);
  try {
    const size_t expected = qvr::ExpectedSlots(TempFile());
    qvr::HellDecoder decoder(settings, expected < 64 ? expected : 64);
    qvr::DecodeFile(TempFile(), decoder);
    const qvr::Picture& waterfall = decoder.Waterfall();
    if (waterfall.pixels.size() != static_cast<size_t>(waterfall.width) * static_cast<size_t>(waterfall.height)) {
      std::abort();
    }
    const qvr::Picture plot = decoder.Plot();
    if (plot.width != qvr::kPlotWidth || plot.pixels.size() != static_cast<size_t>(plot.width) * plot.height) {
      std::abort();
    }
  } catch (const qvr::ToolError&) {
    // refused with a message: what the tool does with a bad file
  }
  return 0;
}
