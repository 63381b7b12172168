// Skin pictures of models: 8-bit PCX files with their 256-colour palette
// at the end, and PNG files through libpng's memory reader, both turned
// into RGBA rows.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "console.h"
#include "hardware/hw_md2_internal.h"
#include "m_bytes.h"

namespace {

// Turns the bytes of a skin picture file into RGBA pixels. Each decoder gets a whole file in
// memory, checks the picture's size before it allocates, fills the caller's picture and returns
// false with a reason when it gives up. The caller has to go by that result, since a refusal
// halfway leaves the size and some pixels behind.
constexpr size_t PCX_HEADER = 128;
constexpr size_t PCX_PALETTE = 768;

bool Refuse(std::string *why, const char *text) {
  *why = text;
  return false;
}

}  // namespace

bool PCX_Decode(const UINT8 *data, size_t size, md2_picture_t *out, std::string *why) {
  if (size < PCX_HEADER + PCX_PALETTE) return Refuse(why, "shorter than a PCX header and palette");
  if (data[3] != 8 || data[65] != 1) return Refuse(why, "not an 8-bit single-plane PCX picture");
  // The header names the first and last column, both inside the picture, so 0 to 255 makes a width
  // of 256.
  const INT32 width = M_ReadU16(data + 8) - M_ReadU16(data + 4) + 1;
  const INT32 height = M_ReadU16(data + 10) - M_ReadU16(data + 6) + 1;
  if (width < 1 || width > MD2_MAXPICTURESIDE || height < 1 || height > MD2_MAXPICTURESIDE)
    return Refuse(why, "a PCX picture of a size outside 1..2048");
  const UINT8 *palette = data + size - PCX_PALETTE;
  const UINT8 *p = data + PCX_HEADER;
  const UINT8 *end = palette;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  out->width = width;
  out->height = height;
  // Filling with 255 settles the alpha here: put copies three palette bytes per pixel and leaves
  // the fourth alone.
  out->rgba.assign(pixels * 4, 255);
  size_t at = 0;
  auto put = [&](UINT8 index, size_t count) {
    for (size_t i = 0; i < count; i++, at++) std::memcpy(&out->rgba[at * 4], palette + index * 3, 3);
  };
  while (at < pixels) {
    if (p >= end) return Refuse(why, "the PCX picture is cut short");
    const UINT8 byte = *p++;
    if (byte > 191) {
      // A byte above 191 starts a run: 195 then 7 writes three pixels of colour 7. 192 is a run of
      // none that still uses up its value byte.
      const size_t count = byte - 192u;
      if (p >= end) return Refuse(why, "the PCX picture is cut short");
      // put does not check its bounds, so the run is measured first.
      if (count > pixels - at) return Refuse(why, "a PCX run goes past the picture");
      put(*p++, count);
    } else {
      put(byte, 1);
    }
  }
  return true;
}

bool PNG_Decode(const UINT8 *data, size_t size, md2_picture_t *out, std::string *why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The simplified reader keeps libpng's error jumps inside libpng.
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    CONS_Debug(DBG_RENDER, "libpng error at %p: %s\n", static_cast<const void *>(data), image.message);
    *why = image.message;
    return false;
  }
  if (image.width < 1 || image.width > MD2_MAXPICTURESIDE || image.height < 1 ||
      image.height > MD2_MAXPICTURESIDE) {
    // libpng holds memory once the read has begun, until it is finished or released here.
    png_image_free(&image);
    return Refuse(why, "a PNG picture of a size outside 1..2048");
  }
  image.format = PNG_FORMAT_RGBA;  // grey, palette and 16 bits become 8-bit RGBA
  out->width = static_cast<INT32>(image.width);
  out->height = static_cast<INT32>(image.height);
  // PNG_IMAGE_SIZE works from the format, so that has to be set first.
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    CONS_Debug(DBG_RENDER, "libpng error at %p: %s\n", static_cast<const void *>(data), image.message);
    *why = image.message;
    png_image_free(&image);
    return false;
  }
  if (image.warning_or_error)
    CONS_Debug(DBG_RENDER, "libpng warning at %p: %s\n", static_cast<const void *>(data), image.message);
  return true;
}
