// Textures on the card: converting the renderer's pictures to RGBA and
// uploading them, the list of uploaded textures, reading the frame back,
// and the copies of the frame that wipes and effects draw from.
#include <cstdlib>
#include <utility>
#include <cstring>
#include <vector>

#include "hardware/r_opengl.h"
#include "hardware/r_opengl_internal.h"
#include "v_video.h"

glmipmap_t *gr_cachehead = nullptr, *gr_cachetail = nullptr;
glcolor_t myPaletteData[256];
GLint textureformatGL = GL_RGBA8;
ScreenCopy screentexture, startScreenWipe, endScreenWipe, shownFrame;

namespace {

// The largest texture side the conversion buffer holds.
constexpr INT32 MAX_TEXTURE_SIDE = 2048;
constexpr GLenum TEXTURE_MIN_LOD = 0x813A;
constexpr GLenum TEXTURE_MAX_LOD = 0x813B;
constexpr GLenum TEXTURE_MAX_ANISOTROPY = 0x84FE;

// The conversion buffer, made on first use.
std::vector<glcolor_t> &ConversionBuffer() {
  // Made once and kept for the rest of the run: 2048 * 2048 is 4194304 texels. All conversions
  // share it, so a result holds only until the next one; SetTexture uploads straight after
  // converting.
  static std::vector<glcolor_t> tex;
  if (tex.empty()) tex.resize(static_cast<size_t>(MAX_TEXTURE_SIDE) * MAX_TEXTURE_SIDE);
  return tex;
}

// The formats ConvertPixels has a branch for. A format added there must be added here as well, or
// SetTexture refuses it.
bool Convertible(INT32 format) {
  return format == GLFMT_PALETTE || format == GLFMT_PALETTE_ALPHA || format == GLFMT_INTENSITY_ALPHA ||
         format == GLFMT_RGBA;
}

// The pixels of the mipmap as RGBA, in the conversion buffer (or the
// mipmap's own data when it is RGBA already).
const glcolor_t *ConvertPixels(const glmipmap_t *mipmap) {
  // The caller has already checked data and both sides; with each side at most 2048, the count
  // fits the conversion buffer.
  const size_t count = static_cast<size_t>(mipmap->width) * mipmap->height;
  const auto *src = static_cast<const UINT8 *>(mipmap->data);
  if (mipmap->format == GLFMT_RGBA) return static_cast<const glcolor_t *>(mipmap->data);
  glcolor_t *tex = ConversionBuffer().data();
  // With this flag, pixels of the key index become fully transparent black; without it, that index
  // is an ordinary palette colour.
  const bool chromakey = (mipmap->flags & TEXF_CHROMAKEY) != 0;
  switch (mipmap->format) {
    case GLFMT_PALETTE:
      for (size_t i = 0; i < count; i++)
        tex[i] = chromakey && src[i] == HWR_PATCHES_CHROMAKEY_COLORINDEX ? glcolor_t{0, 0, 0, 0}
                                                                         : myPaletteData[src[i]];
      break;
    case GLFMT_PALETTE_ALPHA:
      // Two bytes a pixel: palette index, then alpha. In a chroma-keyed picture the second byte is
      // ignored, and pixels other than the key take the alpha of their palette entry.
      for (size_t i = 0; i < count; i++) {
        const UINT8 index = src[i * 2];
        if (chromakey && index == HWR_PATCHES_CHROMAKEY_COLORINDEX) {
          tex[i] = {0, 0, 0, 0};
        } else {
          tex[i] = myPaletteData[index];
          if (!chromakey) tex[i].alpha = src[i * 2 + 1];
        }
      }
      break;
    case GLFMT_INTENSITY_ALPHA:
      // The intensity goes into red, green and blue alike. Upload stores these pictures as
      // GL_LUMINANCE_ALPHA, for which OpenGL takes the luminance from red.
      for (size_t i = 0; i < count; i++) tex[i] = {src[i * 2], src[i * 2], src[i * 2], src[i * 2 + 1]};
      break;
    default: break;
  }
  return tex;
}

// The parameters go to whichever texture is bound, so the caller binds the new name first.
void Upload(const glmipmap_t *mipmap, const glcolor_t *pixels) {
  const GLint internal = mipmap->format == GLFMT_INTENSITY_ALPHA ? GL_LUMINANCE_ALPHA : textureformatGL;
  pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
  pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  // Rows are tightly packed, and this makes OpenGL read them so.
  pglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (MipMap && pgluBuild2DMipmaps) {
    pgluBuild2DMipmaps(GL_TEXTURE_2D, internal, mipmap->width, mipmap->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The highest mipmap level that may be sampled. For a picture with holes it is 0, so only the
    // full-size image is used and the smaller, averaged levels cannot smear the edges of the
    // holes.
    const GLint maxlod = (mipmap->flags & TEXF_HOLES) ? 0 : mipmap->format == GLFMT_INTENSITY_ALPHA ? 4 : 5;
    pglTexParameteri(GL_TEXTURE_2D, TEXTURE_MIN_LOD, 0);
    pglTexParameteri(GL_TEXTURE_2D, TEXTURE_MAX_LOD, maxlod);
  } else {
    pglTexImage2D(GL_TEXTURE_2D, 0, internal, mipmap->width, mipmap->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels);
  }
  if (mipmap->flags & TEXF_WRAP_S)
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  else
    Clamp2D(GL_TEXTURE_WRAP_S);
  if (mipmap->flags & TEXF_WRAP_T)
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  else
    Clamp2D(GL_TEXTURE_WRAP_T);
  if (maximumAnisotropy) pglTexParameteri(GL_TEXTURE_2D, TEXTURE_MAX_ANISOTROPY, anisotropic_filter);
}

void BindNoTexture() {
  if (tex_downloaded == NOTEXTURE_NUM) return;
  pglBindTexture(GL_TEXTURE_2D, NOTEXTURE_NUM);
  tex_downloaded = NOTEXTURE_NUM;
}

// Draws the bound screen copy over the whole window.
void DrawScreenQuad(float alpha) {
  // The frame fills only the lower-left part of the square texture, so the far texture coordinates
  // stop at the window's share. A 1280x720 window uses a side of 2048, giving s = 0.625 and t of
  // about 0.352.
  const float size = static_cast<float>(ScreenTextureSize());
  const float s = screen_width / size, t = screen_height / size;
  pglColor4f(1.0f, 1.0f, 1.0f, alpha);
  pglBegin(GL_QUADS);
  pglTexCoord2f(0.0f, 0.0f);
  pglVertex3f(-1.0f, -1.0f, 1.0f);
  pglTexCoord2f(0.0f, t);
  pglVertex3f(-1.0f, 1.0f, 1.0f);
  pglTexCoord2f(s, t);
  pglVertex3f(1.0f, 1.0f, 1.0f);
  pglTexCoord2f(s, 0.0f);
  pglVertex3f(1.0f, -1.0f, 1.0f);
  pglEnd();
}

void BindScreenTexture(const ScreenCopy &copy) {
  pglBindTexture(GL_TEXTURE_2D, copy.name);
  tex_downloaded = copy.name;
}

// The shown frame's copy is newer than the start picture.
bool shownFresh = false;

}  // namespace

// Needs a current context and the functions fetched by Init, since it ends by clearing the texture
// cache through OpenGL.
void SetPaletteData(const RGBA_t *palette, const RGBA_t *gamma) {
  auto channel = [](UINT8 value, UINT8 g) -> UINT8 {
    // A gamma value of 127 leaves a channel unchanged: 200 * 127 / 127 is 200. From 32385, which
    // is 255 * 127, the quotient would reach 255 or more, so it is capped before the narrowing
    // could wrap it: 200 with gamma 255 gives 51000 and becomes 255.
    const UINT32 product = UINT32{value} * g;
    return product > 32384 ? 255 : static_cast<UINT8>(product / 127);
  };
  for (INT32 i = 0; i < 256; i++) {
    myPaletteData[i].red = channel(palette[i].red, gamma->red);
    myPaletteData[i].green = channel(palette[i].green, gamma->green);
    myPaletteData[i].blue = channel(palette[i].blue, gamma->blue);
    // Gamma does not touch alpha.
    myPaletteData[i].alpha = palette[i].alpha;
  }
  // Converted textures hold palette colours.
  ClearMipMapCache();
}

// Binds a picture for the polygons that follow, converting and uploading it on first use; null
// selects untextured drawing. Afterwards the mipmap is on the cache list, so the caller must not
// free or move it before the cache is cleared.
void SetTexture(glmipmap_t *mipmap) {
  if (!mipmap) {
    BindNoTexture();
    return;
  }
  // A nonzero name means the picture is on the card already. Its data is not looked at again, so
  // changed pixels appear only after downloaded has gone back to 0.
  if (mipmap->downloaded) {
    if (mipmap->downloaded != tex_downloaded) {
      pglBindTexture(GL_TEXTURE_2D, mipmap->downloaded);
      tex_downloaded = mipmap->downloaded;
    }
    return;
  }
  // A picture the driver cannot convert is refused, so that no texture
  // shows whatever an earlier conversion left behind.
  if (!Convertible(mipmap->format)) {
    DBG_Printf("SetTexture(bad format) %ld\n", static_cast<long>(mipmap->format));
    BindNoTexture();
    return;
  }
  // The size limit protects the shared conversion buffer from being overrun. A refused mipmap
  // keeps downloaded at 0 and stays off the list, so it is tried and logged again the next time.
  if (!mipmap->data || mipmap->width == 0 || mipmap->height == 0 || mipmap->width > MAX_TEXTURE_SIDE ||
      mipmap->height > MAX_TEXTURE_SIDE) {
    DBG_Printf("SetTexture(no picture) %dx%d\n", mipmap->width, mipmap->height);
    BindNoTexture();
    return;
  }
  const glcolor_t *pixels = ConvertPixels(mipmap);
  GLuint name = 0;
  pglGenTextures(1, &name);
  mipmap->downloaded = name;
  pglBindTexture(GL_TEXTURE_2D, name);
  tex_downloaded = name;
  Upload(mipmap, pixels);

  // Cleared before linking, because the new entry becomes the tail and the walks over the list
  // stop at null.
  mipmap->nextmipmap = nullptr;
  if (gr_cachetail)
    gr_cachetail->nextmipmap = mipmap;
  else
    gr_cachehead = mipmap;
  gr_cachetail = mipmap;
}

// Deletes every listed texture on the card and unlinks its mipmap. Resetting downloaded makes the
// next SetTexture convert and upload the picture again. The screen copies are not on this list and
// survive.
void ClearMipMapCache() {
  while (gr_cachehead) {
    const GLuint name = gr_cachehead->downloaded;
    pglDeleteTextures(1, &name);
    gr_cachehead->downloaded = 0;
    // The successor is read before the link is cleared, otherwise the rest of the list would be
    // lost.
    glmipmap_t *next = gr_cachehead->nextmipmap;
    gr_cachehead->nextmipmap = nullptr;
    gr_cachehead = next;
  }
  gr_cachetail = nullptr;
  tex_downloaded = NOTEXTURE_NUM;
  pglBindTexture(GL_TEXTURE_2D, NOTEXTURE_NUM);
}

void ForgetTextures() {
  while (gr_cachehead) {
    glmipmap_t *next = gr_cachehead->nextmipmap;
    gr_cachehead->downloaded = 0;
    gr_cachehead->nextmipmap = nullptr;
    gr_cachehead = next;
  }
  gr_cachetail = nullptr;
  tex_downloaded = NOTEXTURE_NUM;
  // Zeroed names and sizes make CopyScreenTexture create both texture and storage afresh in the
  // new context. Doing this while the old context lives on would leak its textures.
  screentexture = startScreenWipe = endScreenWipe = shownFrame = ScreenCopy{};
  shownFresh = false;
}

INT32 GetTextureUsed() {
  // Textures are kept at 16 bits a texel on a surface of 16 bits or fewer,
  // else at 32.
  const INT64 bytes = screen_depth > 16 ? 4 : 2;
  // Summed in 64 bits and capped at the end: 128 textures of 2048x2048 at 4 bytes already make
  // 2147483648, one more than an INT32 holds. Mipmap levels and the screen copies are not counted.
  INT64 used = 0;
  for (const glmipmap_t *m = gr_cachehead; m; m = m->nextmipmap) used += INT64{m->width} * m->height * bytes;
  return used > 0x7fffffff ? 0x7fffffff : static_cast<INT32>(used);
}

// Reads part of the frame into dst, top row first. The row length picks the format: exactly three
// bytes a pixel gives 24-bit RGB, any other length gives 16-bit pixels. For a width of 320,
// rowbytes of 960 means RGB and 640 means 16-bit.
void ReadRect(INT32 x, INT32 y, INT32 width, INT32 height, INT32 rowbytes, UINT8 *dst) {
  if (!dst || width <= 0 || height <= 0) return;
  const size_t rgbrow = static_cast<size_t>(width) * 3;
  // Rows are packed as asked: OpenGL's default would pad each to 4 bytes.
  pglPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<UINT8> rgb;
  UINT8 *read = dst;
  const bool direct = static_cast<size_t>(rowbytes) == rgbrow;
  if (!direct) {
    // A row too short for two bytes a pixel is refused and dst stays untouched.
    if (static_cast<size_t>(rowbytes) < static_cast<size_t>(width) * 2) return;
    rgb.resize(rgbrow * height);
    read = rgb.data();
  }
  pglReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, read);
  if (direct) {
    // OpenGL reads bottom row first.
    std::vector<UINT8> row(rgbrow);
    // Rows are swapped in pairs from the outside in; with an odd height the middle row is already
    // in place.
    for (INT32 i = 0; i < height / 2; i++) {
      UINT8 *top = dst + static_cast<size_t>(i) * rgbrow;
      UINT8 *bottom = dst + static_cast<size_t>(height - 1 - i) * rgbrow;
      std::memcpy(row.data(), top, rgbrow);
      std::memcpy(top, bottom, rgbrow);
      std::memcpy(bottom, row.data(), rgbrow);
    }
    return;
  }
  for (INT32 j = 0; j < height; j++) {
    const UINT8 *src = rgb.data() + static_cast<size_t>(height - 1 - j) * rgbrow;
    UINT8 *out = dst + static_cast<size_t>(j) * rowbytes;
    for (INT32 i = 0; i < width; i++, src += 3) {
      // Packs five bits of red, six of green and five of blue: (200, 100, 50) becomes 25, 25 and
      // 6, or 51200 + 800 + 6 = 52006.
      const UINT16 pixel = static_cast<UINT16>((src[0] >> 3) << 11 | (src[1] >> 2) << 5 | (src[2] >> 3));
      // Copied bytewise, since dst need not be aligned for 16-bit writes.
      std::memcpy(out + i * 2, &pixel, 2);
    }
  }
}

// Only the width counts: 640 gives 1024 and 1280 gives 2048. Wider windows stay at 2048, and
// CopyScreenTexture cuts the copied area to that.
INT32 ScreenTextureSize() {
  if (screen_width <= 512) return 512;
  if (screen_width <= 1024) return 1024;
  return 2048;
}

void CopyScreenTexture(ScreenCopy &copy) {
  const INT32 size = ScreenTextureSize();
  if (!copy.name) pglGenTextures(1, &copy.name);
  pglBindTexture(GL_TEXTURE_2D, copy.name);
  // True on the first copy and whenever the window's width moves to another size class, as from
  // 800 to 1600. The texture name stays the same and only its storage is replaced.
  if (copy.size != size) {
    // Storage is made once per size; each copy then fills the window's part.
    pglTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Clamp2D(GL_TEXTURE_WRAP_S);
    Clamp2D(GL_TEXTURE_WRAP_T);
    copy.size = size;
  }
  pglCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, screen_width < size ? screen_width : size,
                       screen_height < size ? screen_height : size);
  tex_downloaded = 0;
}

// Has to run before the buffer swap, while the finished frame can still be read.
void KeepShownFrame() {
  CopyScreenTexture(shownFrame);
  shownFresh = true;
}

// The start picture of a wipe is the frame on show, kept before its swap:
// the copies trade places, so the one the wipe draws from is never
// overwritten by the frames the wipe itself shows.
void StartScreenWipe() {
  if (shownFresh) {
    // Name and size travel together in the swap. The old start texture becomes the target of the
    // next KeepShownFrame, so no new one is needed.
    std::swap(startScreenWipe, shownFrame);
    shownFresh = false;
  } else if (!startScreenWipe.name) {
    CopyScreenTexture(startScreenWipe);
  }
}
void EndScreenWipe() { CopyScreenTexture(endScreenWipe); }
void MakeScreenTexture() { CopyScreenTexture(screentexture); }

// Draws the picture taken by the last MakeScreenTexture, which has to have run before.
void DrawIntermissionBG() {
  ClearBuffer(true, true, nullptr);
  SetBlend(POLY_MODULATED | POLY_NODEPTHTEST);
  BindScreenTexture(screentexture);
  DrawScreenQuad(1.0f);
}

void DoScreenWipe(float alpha) {
  ClearBuffer(true, true, nullptr);
  SetBlend(POLY_MODULATED | POLY_NODEPTHTEST);
  // The end picture goes down first at full strength and the start picture is laid over it with
  // the given alpha, so the wipe advances as alpha falls. Both copies must exist by now, from
  // StartScreenWipe and EndScreenWipe.
  BindScreenTexture(endScreenWipe);
  DrawScreenQuad(1.0f);
  SetBlend(POLY_TRANSLUCENT | POLY_MODULATED | POLY_NODEPTHTEST);
  BindScreenTexture(startScreenWipe);
  DrawScreenQuad(alpha);
}

// Redraws the frame as a grid of 9 by 9 cells whose corners the caller has moved, for distortion
// effects. It binds nothing itself and draws from the texture bound at the time, such as the copy
// MakeScreenTexture leaves bound.
void PostImgRedraw(const float points[10][10][2]) {
  const float size = static_cast<float>(ScreenTextureSize());
  // The share of the texture one cell covers. For a width of 1280 and a side of 2048 it is about
  // 0.0694, and nine cells reach 0.625, the right edge of the frame.
  const float xfix = screen_width / 9.0f / size, yfix = screen_height / 9.0f / size;
  // With the depth test off, drawing order alone decides what is seen: the large quad first, then
  // the grid over it.
  pglDisable(GL_DEPTH_TEST);
  pglDisable(GL_BLEND);
  pglColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  pglBegin(GL_QUADS);
  pglVertex3f(-16.0f, -16.0f, 6.0f);
  pglVertex3f(-16.0f, 16.0f, 6.0f);
  pglVertex3f(16.0f, 16.0f, 6.0f);
  pglVertex3f(16.0f, -16.0f, 6.0f);
  pglEnd();
  pglBegin(GL_QUADS);
  // Ten points a side bound nine cells, so the loops stop at 8 and i + 1 and j + 1 reach at most
  // index 9.
  for (INT32 i = 0; i < 9; i++) {
    for (INT32 j = 0; j < 9; j++) {
      pglTexCoord2f(i * xfix, j * yfix);
      pglVertex3f(points[i][j][0], points[i][j][1], 4.4f);
      pglTexCoord2f(i * xfix, (j + 1) * yfix);
      pglVertex3f(points[i][j + 1][0], points[i][j + 1][1], 4.4f);
      pglTexCoord2f((i + 1) * xfix, (j + 1) * yfix);
      pglVertex3f(points[i + 1][j + 1][0], points[i + 1][j + 1][1], 4.4f);
      pglTexCoord2f((i + 1) * xfix, j * yfix);
      pglVertex3f(points[i + 1][j][0], points[i + 1][j][1], 4.4f);
    }
  }
  pglEnd();
  // Both are switched on whatever they were before, so a caller that wants either off must set
  // that again.
  pglEnable(GL_DEPTH_TEST);
  pglEnable(GL_BLEND);
}
