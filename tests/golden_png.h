// Golden pictures of the renderer: indexed 8-bit PNGs under tests/golden,
// read back for pixel-by-pixel comparison by the renderer's tests and by
// bench_render, which checks that an optimised build draws the same bytes.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "qtypes.h"

namespace goldenpng {

inline std::string RenderGoldenPath(const std::string &sourcedir, const std::string &name) {
  return sourcedir + "/tests/golden/render_" + name + ".png";
}

// The palette indices of an 8-bit indexed PNG, row by row; false when the
// file is missing, broken or not such a picture.
inline bool ReadIndexedPng(const std::string &path, INT32 *width, INT32 *height, std::vector<UINT8> *pixels) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  *width = static_cast<INT32>(png_get_image_width(png, info));
  *height = static_cast<INT32>(png_get_image_height(png, info));
  const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  const size_t rowbytes = png_get_rowbytes(png, info);
  pixels->assign(rowbytes * static_cast<size_t>(*height), 0);
  for (INT32 y = 0; y < *height; y++) png_read_row(png, pixels->data() + rowbytes * static_cast<size_t>(y), nullptr);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return indexed;
}

}  // namespace goldenpng
