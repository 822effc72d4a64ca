// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/archive_picture_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace qvr::grey_png {
namespace {

constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kIhdrSize = 12 + 13;
// A zlib header for a 32 KiB window at the fastest level, the level the
// pictures were first written at.
constexpr int kLevel = 1;
constexpr std::array<uint8_t, 2> kZlibHeader{0x78, 0x01};
// A final block of the fixed code that holds nothing: BFINAL, BTYPE 01, end code.
constexpr std::array<uint8_t, 2> kFinalEmptyBlock{0x03, 0x00};
// Rows compressed on their own when a whole picture is written; one archive
// line is fewer.
constexpr int kRowsPerChunk = 256;

void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

uint32_t GetU32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

// A chunk's CRC covers its type and data, which lie together at `typeAndData`.
uint32_t ChunkCrc(const uint8_t* typeAndData, size_t dataSize) {
  return static_cast<uint32_t>(crc32(0, typeAndData, static_cast<uInt>(4 + dataSize)));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  const size_t start = out.size();
  out.resize(start + 12 + data.size());
  uint8_t* at = out.data() + start;
  PutU32(at, static_cast<uint32_t>(data.size()));
  std::memcpy(at + 4, type.data(), 4);
  if (!data.empty()) std::memcpy(at + 8, data.data(), data.size());
  PutU32(at + 8 + data.size(), ChunkCrc(at + 4, data.size()));
}

std::array<uint8_t, 13> IhdrData(int width, int height) {
  std::array<uint8_t, 13> data{};
  PutU32(&data[0], static_cast<uint32_t>(width));
  PutU32(&data[4], static_cast<uint32_t>(height));
  data[8] = 8;  // bits per sample; grey (colour type 0), deflate, adaptive filters, no interlace: zeros
  return data;
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The five PNG filters of one byte, given its left (a), upper (b) and
// upper-left (c) neighbours.
uint8_t Predict(int type, int a, int b, int c) {
  switch (type) {
    case 1: return static_cast<uint8_t>(a);
    case 2: return static_cast<uint8_t>(b);
    case 3: return static_cast<uint8_t>((a + b) / 2);
    case 4: return Paeth(a, b, c);
    default: return 0;
  }
}

// Filters one row into out (filter byte, then width bytes) with the filter
// whose output has the smallest sum of magnitudes, as libpng chooses.
void FilterRow(const uint8_t* row, const uint8_t* above, int width, uint8_t* out, std::vector<uint8_t>& trial) {
  trial.resize(static_cast<size_t>(width));
  uint64_t bestSum = UINT64_MAX;
  for (int type = 0; type < 5; ++type) {
    uint64_t sum = 0;
    for (int x = 0; x < width; ++x) {
      const int a = x > 0 ? row[x - 1] : 0;
      const int b = above != nullptr ? above[x] : 0;
      const int c = x > 0 && above != nullptr ? above[x - 1] : 0;
      const auto v = static_cast<uint8_t>(row[x] - Predict(type, a, b, c));
      trial[static_cast<size_t>(x)] = v;
      sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(v))));
    }
    if (sum < bestSum) {
      bestSum = sum;
      out[0] = static_cast<uint8_t>(type);
      std::memcpy(out + 1, trial.data(), trial.size());
    }
  }
}

// Undoes a row's filter in place: row holds the filtered bytes, above the
// row above (nullptr at the top). False for an unknown filter.
bool UnfilterRow(uint8_t type, uint8_t* row, const uint8_t* above, int width) {
  if (type > 4) return false;
  for (int x = 0; x < width; ++x) {
    const int a = x > 0 ? row[x - 1] : 0;
    const int b = above != nullptr ? above[x] : 0;
    const int c = x > 0 && above != nullptr ? above[x - 1] : 0;
    row[x] = static_cast<uint8_t>(row[x] + Predict(type, a, b, c));
  }
  return true;
}

// Appends IDAT chunks of `rows` to out: each compressed on its own, ending
// on a byte boundary with no final block. Updates `end` as if the closing
// followed them.
void PutRowChunks(std::span<const uint8_t> rows, End& end, std::vector<uint8_t>& out) {
  const auto width = static_cast<size_t>(end.width);
  const size_t rowCount = rows.size() / width;
  for (size_t first = 0; first < rowCount; first += kRowsPerChunk) {
    const size_t count = std::min<size_t>(kRowsPerChunk, rowCount - first);
    std::vector<uint8_t> filtered(count * (width + 1));
    std::vector<uint8_t> trial;
    for (size_t y = 0; y < count; ++y) {
      const uint8_t* row = &rows[(first + y) * width];
      FilterRow(row, end.lastRow.empty() ? nullptr : end.lastRow.data(), end.width, &filtered[y * (width + 1)], trial);
      end.lastRow.assign(row, row + width);
    }
    end.adler = static_cast<uint32_t>(adler32(end.adler, filtered.data(), static_cast<uInt>(filtered.size())));

    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_FILTERED) != Z_OK) throw std::bad_alloc();
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    // The sync flush ends the data with an empty stored block: byte-aligned, not final.
    while (deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_out == 0) {
      const size_t done = packed.size();
      packed.resize(done * 2);
      z.next_out = packed.data() + done;
      z.avail_out = static_cast<uInt>(packed.size() - done);
    }
    packed.resize(z.total_out);
    deflateEnd(&z);

    PutChunk(out, "IDAT", packed);
    end.closingOffset += 12 + packed.size();
    end.height += static_cast<int>(count);
  }
}

}  // namespace

std::array<uint8_t, kClosingSize> Closing(uint32_t adler) {
  std::vector<uint8_t> out;
  out.reserve(kClosingSize);
  std::array<uint8_t, 6> last{kFinalEmptyBlock[0], kFinalEmptyBlock[1]};
  PutU32(&last[2], adler);
  PutChunk(out, "IDAT", last);
  PutChunk(out, "IEND", {});
  std::array<uint8_t, kClosingSize> closing{};
  std::copy(out.begin(), out.end(), closing.begin());
  return closing;
}

HeightPatch HeightPatchOf(const End& end) {
  std::array<uint8_t, 4 + 13> typeAndData{'I', 'H', 'D', 'R'};
  const std::array<uint8_t, 13> data = IhdrData(end.width, end.height);
  std::copy(data.begin(), data.end(), typeAndData.begin() + 4);
  HeightPatch patch{};
  std::copy(data.begin() + 4, data.end(), patch.begin());
  PutU32(&patch[9], ChunkCrc(typeAndData.data(), data.size()));
  return patch;
}

std::vector<uint8_t> Encode(std::span<const uint8_t> rows, int width, End& end) {
  end = End{};
  end.width = width;
  std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
  PutChunk(out, "IHDR", IhdrData(width, static_cast<int>(rows.size() / static_cast<size_t>(width))));
  PutChunk(out, "IDAT", kZlibHeader);
  end.closingOffset = out.size();
  PutRowChunks(rows, end, out);
  const std::array<uint8_t, kClosingSize> closing = Closing(end.adler);
  out.insert(out.end(), closing.begin(), closing.end());
  return out;
}

Appended Append(std::span<const uint8_t> rows, End& end) {
  Appended appended{end.closingOffset, {}};
  PutRowChunks(rows, end, appended.bytes);
  const std::array<uint8_t, kClosingSize> closing = Closing(end.adler);
  appended.bytes.insert(appended.bytes.end(), closing.begin(), closing.end());
  return appended;
}

std::optional<Decoded> Decode(std::span<const uint8_t> file) {
  if (file.size() < kSignature.size() + kIhdrSize || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    return std::nullopt;
  }
  const uint8_t* ihdr = &file[kSignature.size()];
  if (GetU32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0 || GetU32(ihdr + 8 + 13) != ChunkCrc(ihdr + 4, 13)) {
    return std::nullopt;
  }
  const uint32_t width = GetU32(ihdr + 8);
  const uint32_t height = GetU32(ihdr + 12);
  if (width == 0 || height == 0 || width > (1u << 24) || height > (1u << 30) ||
      !std::equal(ihdr + 16, ihdr + 21, std::array<uint8_t, 5>{8, 0, 0, 0, 0}.begin())) {
    return std::nullopt;
  }

  // The IDAT chunks up to IEND, the first truncated chunk or the first bad CRC.
  std::vector<std::span<const uint8_t>> idats;
  size_t lastIdatOffset = 0;
  bool wholeFile = false;  // ends with IEND, every CRC right
  for (size_t at = kSignature.size() + kIhdrSize; at + 12 <= file.size();) {
    const size_t length = GetU32(&file[at]);
    if (length > file.size() - at - 12) break;
    const uint8_t* type = &file[at + 4];
    if (GetU32(type + 4 + length) != ChunkCrc(type, length)) break;
    if (std::memcmp(type, "IEND", 4) == 0) {
      wholeFile = at + 12 + length == file.size();
      break;
    }
    if (std::memcmp(type, "IDAT", 4) == 0) {
      idats.emplace_back(type + 4, length);
      lastIdatOffset = at;
    }
    at += 12 + length;
  }

  Decoded decoded;
  decoded.width = static_cast<int>(width);
  decoded.height = static_cast<int>(height);
  const size_t rowSize = size_t{width} + 1;
  std::vector<uint8_t> raw(rowSize);
  size_t filled = 0;
  size_t rowsSeen = 0;
  bool broken = false;
  bool streamEnded = false;
  bool endedInLast = false;         // the stream ends with the last IDAT's data
  bool boundaryBeforeLast = false;  // the data before the last IDAT stops between blocks, byte-aligned
  // zlib's data_type after the last call that got on: the unused bits of the
  // last byte, +64 in the last block, +128 between blocks (a call that finds
  // no input clears the last).
  int dataType = 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  for (size_t i = 0; i < idats.size() && !broken && !streamEnded; ++i) {
    if (i + 1 == idats.size()) boundaryBeforeLast = dataType == 128;
    z.next_in = const_cast<uint8_t*>(idats[i].data());
    z.avail_in = static_cast<uInt>(idats[i].size());
    while (!broken && !streamEnded) {
      z.next_out = raw.data() + filled;
      z.avail_out = static_cast<uInt>(rowSize - filled);
      const int result = inflate(&z, Z_NO_FLUSH);
      filled = rowSize - z.avail_out;
      if (result == Z_OK || result == Z_STREAM_END) dataType = z.data_type;
      if (filled == rowSize) {
        filled = 0;
        ++rowsSeen;
        if (rowsSeen <= height) {
          const uint8_t* above = rowsSeen > 1 ? &decoded.rows[decoded.rows.size() - width] : nullptr;
          if (!UnfilterRow(raw[0], raw.data() + 1, above, static_cast<int>(width))) {
            broken = true;
            break;
          }
          decoded.rows.insert(decoded.rows.end(), raw.begin() + 1, raw.end());
        }
      }
      if (result == Z_STREAM_END) {
        streamEnded = true;
        endedInLast = i + 1 == idats.size() && z.avail_in == 0;
      } else if (result != Z_OK) {
        broken = result != Z_BUF_ERROR;  // Z_BUF_ERROR: this chunk is used up
        break;
      }
    }
  }

  const bool closedAsWritten = !idats.empty() && idats.back().size() == 6 &&
                               std::equal(kFinalEmptyBlock.begin(), kFinalEmptyBlock.end(), idats.back().begin());
  if (wholeFile && endedInLast && filled == 0 && rowsSeen == height && closedAsWritten && boundaryBeforeLast) {
    decoded.end = End{.width = decoded.width,
                      .height = decoded.height,
                      .adler = static_cast<uint32_t>(z.adler),
                      .closingOffset = lastIdatOffset,
                      .lastRow = std::vector<uint8_t>(decoded.rows.end() - width, decoded.rows.end())};
  }
  inflateEnd(&z);
  return decoded;
}

}  // namespace qvr::grey_png
