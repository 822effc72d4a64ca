// SPDX-License-Identifier: GPL-3.0-or-later
// Any callsign bytes at any frequency (NaN, infinities and huge values
// included): the identification stays inside its buffer, ends in silence, and
// no sample exceeds the tone's peak.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/display_tables.h"
#include "tx/cw_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(float)) return 0;
  float frequency;
  std::memcpy(&frequency, data, sizeof frequency);
  const std::string_view callsign(reinterpret_cast<const char*>(data + sizeof frequency), size - sizeof frequency);

  static const qvr::RampTableType ramp = qvr::BuildRampTable();
  static qvr::CwId cwId;
  cwId.BuildCwId(callsign, frequency, ramp);

  const std::span<const int16_t> blocks = cwId.BlockSamples();
  if (blocks.size() != static_cast<size_t>(cwId.CwIdBlocks()) * qvr::kCwIdBlockSamples) std::abort();
  if (blocks.size() > qvr::kCwIdBufferSamples) std::abort();
  if (cwId.SamplesWritten() >= blocks.size()) std::abort();
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (std::abs(static_cast<int>(blocks[i])) > 30000) std::abort();
    if (i >= cwId.SamplesWritten() && blocks[i] != 0) std::abort();
  }
  return 0;
}
