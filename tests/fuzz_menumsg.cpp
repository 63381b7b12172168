// Fuzzes the message box with arbitrary text: whatever the bytes (long
// lines, no blanks, thousands of lines, any characters), the box is sized
// within its caps, wrapped and drawn on a 320 x 200 software screen with the
// base data set's font, and the screen is never written outside.
//
// The first byte picks the message type; the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_menu.h"
#include "m_menu_internal.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

std::vector<UINT8> framebuffer;

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_menumsg: %s\n", what);
    std::abort();
  }
}

void Answer(INT32) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Z_Init();
  COM_Init();
  for (const char *name : {"qvr2.wad", "patch.dta"})
    check(W_LoadWadFile((std::string(QVR2_FUZZ_DATADIR) + name).c_str()) != LUMP_ABSENT, "base data set missing");
  rendermode = render_soft;
  vid = viddef_t{};
  vid.width = BASEVIDWIDTH;
  vid.height = BASEVIDHEIGHT;
  vid.rowbytes = BASEVIDWIDTH;
  vid.bpp = 1;
  framebuffer.assign(static_cast<size_t>(BASEVIDWIDTH) * BASEVIDHEIGHT * NUMSCREENS, 0);
  vid.buffer = framebuffer.data();
  SCR_Recalc();
  LoadPalette("PLAYPAL");
  graphics_started = true;
  HU_LoadGraphics();
  CON_Init();
  con_startup = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const auto type = static_cast<menumessagetype_t>(data[0] % 3);
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  M_StartMessage(text.c_str(), type == MM_NOTHING ? nullptr : Answer, type);
  check(messagesize.lines >= 1 && messagesize.lines <= MESSAGE_MAXLINES, "line count out of its cap");
  check(messagesize.width >= 0 && messagesize.width <= MESSAGE_MAXWIDTH, "width out of its cap");
  M_Drawer();
  M_ClearMenus(false);
  return 0;
}
