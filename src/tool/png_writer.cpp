// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tool/tool_error.h"

namespace qvr {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The part that libpng's error handler may jump out of; it holds no object
// that needs destroying.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, png_uint_32 width, png_uint_32 height,
               png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  // Flat greys compress well even at the fastest level, and a long
  // recording's pictures are large.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

void WritePng(const std::string& path, const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) throw ToolError(path + ": cannot write an empty picture");
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw ToolError(path + ": cannot write: " + std::strerror(errno));

  // The rows are converted before libpng takes over: nothing below may
  // allocate or throw while its error handler can jump.
  const auto width = static_cast<size_t>(picture.width);
  std::vector<png_byte> rgb(width * static_cast<size_t>(picture.height) * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const ColorRef c = picture.pixels[i];
    rgb[3 * i] = static_cast<png_byte>(c & 0xFF);
    rgb[3 * i + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * width * 3;

  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw ToolError(path + ": cannot start the PNG writer");
  }
  const bool ok = WriteRows(png, info, file.get(), static_cast<png_uint_32>(picture.width),
                            static_cast<png_uint_32>(picture.height), rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) throw ToolError(path + ": PNG write failed: " + error);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0) {
    throw ToolError(path + ": write failed: " + std::strerror(errno));
  }
  if (std::fclose(file.release()) != 0) throw ToolError(path + ": write failed: " + std::strerror(errno));
}

}  // namespace qvr
