// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qvr {

// An 8-bit grey PNG that grows downward in place, so that adding rows costs
// the same at the end of a day as at its start. Its zlib stream is cut into
// IDAT chunks that each end on a byte boundary with no final block (the rows
// of each chunk are compressed on their own and closed with a sync flush);
// the file ends with the closing: an IDAT holding only the final empty block
// and the Adler-32 of the rows, then IEND. Appending overwrites the closing
// with a chunk of new rows and a new closing, then patches IHDR's height.
// Any PNG reader sees an ordinary picture at every step.
namespace grey_png {

// The closing chunks: IDAT (final empty block + Adler-32) and IEND.
inline constexpr size_t kClosingSize = 12 + 6 + 12;
// IHDR's height, then the rest of IHDR and its CRC: the bytes a height patch writes.
inline constexpr size_t kHeightOffset = 20;
using HeightPatch = std::array<uint8_t, 13>;

// What appending needs to know of a picture on disk.
struct End {
  int width = 0;
  int height = 0;
  uint32_t adler = 1;            // of the filtered rows so far
  uint64_t closingOffset = 0;    // where the closing starts
  std::vector<uint8_t> lastRow;  // the row new rows are filtered against; empty at the top
};

// The whole file for `rows` (width bytes each, at least one row).
std::vector<uint8_t> Encode(std::span<const uint8_t> rows, int width, End& end);

// The bytes that replace the closing at `end.closingOffset` to add `rows`;
// `end` becomes the picture's end once they and HeightPatchOf(end) are written.
struct Appended {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};
Appended Append(std::span<const uint8_t> rows, End& end);

std::array<uint8_t, kClosingSize> Closing(uint32_t adler);
HeightPatch HeightPatchOf(const End& end);

// What a PNG file holds as far as it decodes. Only 8-bit grey pictures
// without interlacing are read; nullopt for anything else, or when not even
// the header can be read.
struct Decoded {
  int width = 0;
  int height = 0;             // as the header says
  std::vector<uint8_t> rows;  // the whole rows that decode, at most `height`
  std::optional<End> end;     // set when rows can be appended in place
};
std::optional<Decoded> Decode(std::span<const uint8_t> file);

}  // namespace grey_png
}  // namespace qvr
