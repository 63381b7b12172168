// Animated GIF writer. Each frame holds only the box that changed since the
// previous one (when optimising), optionally at the screen's base size, and
// is compressed with variable-width LZW codes, least significant bit first.
#include "m_anigif.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "i_video.h"
#include "screen.h"
#include "v_video.h"

// Records the software screen to a file. GIF_open copies the settings and writes the header,
// GIF_frame appends one image per call, and GIF_close adds the trailer; a non-null gif_out marks a
// recording in progress. A frame is compared with the copy in screens[2], which must stay
// untouched between frames, and is then built in gifframe_data: EncodeBox feeds pixels to
// EncodePixel, whose codes pass through WriteCode's bit buffer into sub-blocks.
consvar_t cv_gif_optimize = {"gif_optimize", "On", CV_SAVE, CV_OnOff, nullptr, 1};
consvar_t cv_gif_downscale = {"gif_downscale", "On", CV_SAVE, CV_OnOff, nullptr, 1};

INT32 gif_frames = 0;

namespace {

FILE *gif_out = nullptr;
boolean gif_optimize = false;
boolean gif_downscale = false;
// Screen pixels per stored pixel; fixed for the whole file, because the header's size depends on
// it.
INT32 scrbuf_downscaleamt = 1;

// The frame being built; written to the file in one piece.
std::vector<UINT8> gifframe_data;

// ---- LZW state.

constexpr UINT16 GIFCODE_CLEAR = 256;
constexpr UINT16 GIFCODE_END = 257;
constexpr UINT16 GIFCODE_FIRST = 258;
constexpr UINT16 GIFCODE_MAX = 4095;
constexpr UINT16 GIFCODE_NONE = 0xFFFF;
// A power of two, so a mask wraps the slot number. At most 3838 codes (258 to 4095) are stored
// between resets, so a probe always meets an empty slot.
constexpr size_t GIFHASHSIZE = 16384;
// A sub-block holds at most 255 bytes. A code adds at most two, so flushing from 248 on leaves
// room for the last partial byte.
constexpr size_t SUBBLOCK_FLUSH = 248;

// The key takes 20 bits (a 12-bit prefix code and a pixel). Stored codes start at 258, so a used
// entry is never 0.
std::vector<UINT32> giflzw_hashTable;  // key << 12 | code; 0 is empty
std::array<UINT8, 256> gifbwr_buf;     // bytes waiting for a sub-block
size_t gifbwr_bufsize = 0;
UINT32 gifbwr_bits = 0;   // bits not yet a whole byte
INT32 gifbwr_nbits = 0;
INT32 giflzw_codeSize = 9;
UINT16 giflzw_nextCode = GIFCODE_FIRST;
UINT16 giflzw_workingCode = GIFCODE_NONE;

void FrameBytes(const UINT8 *data, size_t len) { gifframe_data.insert(gifframe_data.end(), data, data + len); }
void FrameByte(UINT8 b) { gifframe_data.push_back(b); }
void FrameWord(UINT16 w) {
  FrameByte(static_cast<UINT8>(w & 0xFF));
  FrameByte(static_cast<UINT8>(w >> 8));
}

void FlushSubBlock() {
  // A zero length byte would end the image data early, so an empty buffer writes nothing.
  if (!gifbwr_bufsize) return;
  FrameByte(static_cast<UINT8>(gifbwr_bufsize));
  FrameBytes(gifbwr_buf.data(), gifbwr_bufsize);
  gifbwr_bufsize = 0;
}

void WriteCode(UINT16 code) {
  // New codes go above the bits still waiting. After the 9-bit code 256, byte 0x00 is out and a 1
  // bit waits; code 65 then makes 131, giving byte 0x83 and two waiting zero bits.
  gifbwr_bits |= static_cast<UINT32>(code) << gifbwr_nbits;
  gifbwr_nbits += giflzw_codeSize;
  while (gifbwr_nbits >= 8) {
    gifbwr_buf[gifbwr_bufsize++] = static_cast<UINT8>(gifbwr_bits & 0xFF);
    gifbwr_bits >>= 8;
    gifbwr_nbits -= 8;
  }
  if (gifbwr_bufsize >= SUBBLOCK_FLUSH) FlushSubBlock();
}

void FlushBits() {
  if (gifbwr_nbits > 0) gifbwr_buf[gifbwr_bufsize++] = static_cast<UINT8>(gifbwr_bits & 0xFF);
  gifbwr_bits = 0;
  gifbwr_nbits = 0;
  FlushSubBlock();
}

void ResetTable() {
  // Within an image, the clear code must be written first, as it still needs the old size. The
  // working code is kept, so the pending pixel begins the first string after the reset.
  giflzw_codeSize = 9;
  giflzw_nextCode = GIFCODE_FIRST;
  std::fill(giflzw_hashTable.begin(), giflzw_hashTable.end(), 0u);
}

// The code size a decoder reads the next code with, once it has caught up
// with the code about to be assigned.
void GrowForNextCode() {
  // The decoder's table lags one entry behind, so growth waits until the next code exceeds the
  // power of two: at 512 the size stays 9, at 513 it becomes 10.
  if (giflzw_nextCode > (1u << giflzw_codeSize) && giflzw_codeSize < 12) giflzw_codeSize++;
}

void EncodePixel(UINT8 pixel) {
  if (giflzw_workingCode == GIFCODE_NONE) {
    giflzw_workingCode = pixel;
    return;
  }
  // The working code stands for the longest match so far. For pixels 7 7 7, the second has key 7 *
  // 256 + 7 = 1799, which is new: code 7 is written and 258 assigned. The third finds 1799, and
  // the working code becomes 258, still unwritten.
  const UINT32 key = static_cast<UINT32>(giflzw_workingCode) * 256 + pixel;
  size_t slot = (key >> 6) & (GIFHASHSIZE - 1);
  while (giflzw_hashTable[slot]) {
    if ((giflzw_hashTable[slot] >> 12) == key) {
      giflzw_workingCode = static_cast<UINT16>(giflzw_hashTable[slot] & 0xFFF);
      return;
    }
    slot = (slot + 1) & (GIFHASHSIZE - 1);
  }
  GrowForNextCode();
  WriteCode(giflzw_workingCode);
  giflzw_hashTable[slot] = (key << 12) | giflzw_nextCode;
  giflzw_nextCode++;
  giflzw_workingCode = pixel;
}

}  // namespace

// ---- Frames.

struct gifbox_t {
  INT32 x, y, w, h;
};

namespace {

INT32 RowBytes() { return vid.rowbytes > 0 ? vid.rowbytes : vid.width; }

// The box of pixels that differ between the displayed screen and the
// previous frame; the pixel (0, 0) when nothing changed.
gifbox_t ChangedBox(const UINT8 *cur, const UINT8 *prev) {
  const INT32 pitch = RowBytes();
  INT32 top = -1, bottom = -1, left = vid.width, right = -1;
  for (INT32 y = 0; y < vid.height; y++) {
    const UINT8 *a = cur + y * pitch, *b = prev + y * pitch;
    if (std::memcmp(a, b, static_cast<size_t>(vid.width)) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // The memcmp above found a difference in this row, so both scans stop without a bounds check.
    INT32 l = 0;
    while (a[l] == b[l]) l++;
    INT32 r = vid.width - 1;
    while (a[r] == b[r]) r--;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  // An unchanged screen still yields a one-pixel image, so its frame keeps its share of the
  // playing time.
  if (top < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

// Widens the box to whole steps of d, so no changed pixel falls outside it.
gifbox_t AlignBox(gifbox_t box, INT32 d) {
  if (d <= 1) return box;
  const INT32 x0 = box.x - box.x % d, y0 = box.y - box.y % d;
  INT32 x1 = box.x + box.w, y1 = box.y + box.h;
  // The limits are the screen size rounded down to a multiple of d, to match the header. With d 3,
  // a box at x 5 of width 4 becomes x 3, width 6.
  x1 = std::min((x1 + d - 1) / d * d, vid.width - vid.width % d);
  y1 = std::min((y1 + d - 1) / d * d, vid.height - vid.height % d);
  return {x0, y0, std::max(x1 - x0, d), std::max(y1 - y0, d)};
}

void EncodeBox(const UINT8 *src, const gifbox_t &box, INT32 d) {
  const INT32 pitch = RowBytes();
  FrameByte(8);  // LZW minimum code size
  gifbwr_bufsize = 0;
  gifbwr_bits = 0;
  gifbwr_nbits = 0;
  ResetTable();
  giflzw_workingCode = GIFCODE_NONE;
  WriteCode(GIFCODE_CLEAR);
  for (INT32 y = box.y; y < box.y + box.h; y += d) {
    const UINT8 *row = src + y * pitch;
    for (INT32 x = box.x; x < box.x + box.w; x += d) {
      EncodePixel(row[x]);
      // Code 4095 has just been assigned and codes cannot exceed 12 bits, so the table starts
      // over.
      if (giflzw_nextCode > GIFCODE_MAX) {
        WriteCode(GIFCODE_CLEAR);
        ResetTable();
      }
    }
  }
  GrowForNextCode();
  WriteCode(giflzw_workingCode);
  // The decoder adds an entry for this last code as well, which can make the end code one bit
  // wider.
  giflzw_nextCode++;
  GrowForNextCode();
  WriteCode(GIFCODE_END);
  FlushBits();
  FrameByte(0);
}

}  // namespace

size_t GIF_frame() {
  if (!gif_out) return 0;
  UINT8 *cur = screens[0], *spare = screens[2];
  if (!cur || !spare) return 0;
  const size_t screensize = static_cast<size_t>(RowBytes()) * static_cast<size_t>(vid.height);

  gifbox_t box{0, 0, vid.width, vid.height};
  if (gif_optimize && gif_frames > 0) box = ChangedBox(cur, spare);
  // The frame is encoded from the spare copy, which also serves as the
  // previous frame next time.
  std::memcpy(spare, cur, screensize);

  const INT32 d = scrbuf_downscaleamt;
  box = AlignBox(box, d);

  gifframe_data.clear();
  // The flags tell the viewer to leave the old image in place, which frames holding only the
  // changed box depend on.
  static constexpr UINT8 control[] = {0x21, 0xF9, 0x04, 0x04};
  FrameBytes(control, sizeof control);
  FrameWord(3);  // hundredths of a second: about one tic
  FrameByte(0);
  FrameByte(0);
  FrameByte(0x2C);
  FrameWord(static_cast<UINT16>(box.x / d));
  FrameWord(static_cast<UINT16>(box.y / d));
  FrameWord(static_cast<UINT16>(box.w / d));
  FrameWord(static_cast<UINT16>(box.h / d));
  FrameByte(0);
  EncodeBox(spare, box, d);

  if (std::fwrite(gifframe_data.data(), 1, gifframe_data.size(), gif_out) != gifframe_data.size()) {
    CONS_Alert(CONS_ERROR, "Couldn't write a GIF frame\n");
    return 0;
  }
  gif_frames++;
  return gifframe_data.size();
}

// ---- The file.

namespace {

std::vector<UINT8> Header() {
  std::vector<UINT8> h;
  h.reserve(800);
  for (const char c : {'G', 'I', 'F', '8', '9', 'a'}) h.push_back(static_cast<UINT8>(c));
  const UINT16 w = static_cast<UINT16>(vid.width / scrbuf_downscaleamt);
  const UINT16 ht = static_cast<UINT16>(vid.height / scrbuf_downscaleamt);
  for (const UINT16 v : {w, ht}) {
    h.push_back(static_cast<UINT8>(v & 0xFF));
    h.push_back(static_cast<UINT8>(v >> 8));
  }
  h.push_back(0xF7);  // a global table of 256 colours of 8 bits
  h.push_back(0);
  h.push_back(0);
  for (INT32 i = 0; i < 256; i++) {
    // The palette is written only here, so later frames are shown in the colours current at
    // opening.
    const RGBA_t c = pLocalPalette ? pLocalPalette[i] : RGBA_t{0, 0, 0, 0};
    h.push_back(c.red);
    h.push_back(c.green);
    h.push_back(c.blue);
  }
  static constexpr UINT8 loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                   '2',  '.',  '0',  0x03, 0x01, 0xFF, 0xFF, 0x00};
  h.insert(h.end(), loop, loop + sizeof loop);
  return h;
}

}  // namespace

boolean GIF_open(const char *filename) {
  if (rendermode != render_soft) {
    CONS_Alert(CONS_WARNING, "GIFs cannot be taken in non-software modes!\n");
    return false;
  }
  if (gif_out) return false;
  gif_out = std::fopen(filename, "wb");
  if (!gif_out) return false;

  gif_optimize = cv_gif_optimize.value != 0;
  gif_downscale = cv_gif_downscale.value != 0;
  scrbuf_downscaleamt = (gif_downscale && vid.dupx > 1) ? vid.dupx : 1;

  gifframe_data.reserve(8192);
  giflzw_hashTable.assign(GIFHASHSIZE, 0u);

  const std::vector<UINT8> header = Header();
  if (std::fwrite(header.data(), 1, header.size(), gif_out) != header.size()) {
    std::fclose(gif_out);
    gif_out = nullptr;
    std::remove(filename);
    return false;
  }
  gif_frames = 0;
  return true;
}

boolean GIF_close() {
  if (!gif_out) return false;
  std::fputc(';', gif_out);
  // The error flag also covers earlier failed writes, and must be read before fclose ends the
  // stream.
  const bool failed = std::ferror(gif_out) != 0;
  if (std::fclose(gif_out) != 0 || failed) CONS_Alert(CONS_ERROR, "Couldn't finish writing the GIF\n");
  gif_out = nullptr;

  gifframe_data = {};
  giflzw_hashTable = {};
  CONS_Printf("Animated gif closed; wrote %d frames\n", gif_frames);
  return true;
}
