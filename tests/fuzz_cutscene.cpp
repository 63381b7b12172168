// Fuzzes the text writer and the cutscene screen with arbitrary scenes:
// whatever the page (any bytes, speed and pause codes anywhere, pages far
// longer than the buffer) and whatever the pictures (any names, positions
// and sizes), the cutscene is ticked and drawn on a 320 x 200 software
// screen with the base data set, the revealed text never passes its 1023
// characters, and the cutscene ends.
//
// The first bytes set up the scene (count, positions, picture names and
// durations, the hurry button); the rest is the page.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "f_finale.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_state.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

std::vector<UINT8> framebuffer;
cutscene_t cutscene;

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_cutscene: %s\n", what);
    std::abort();
  }
}

// Reads bytes from the front of the input, zeros once it runs out.
struct Reader {
  const std::uint8_t *data;
  std::size_t size, at = 0;
  UINT8 Byte() { return at < size ? data[at++] : 0; }
  UINT16 Word() { return static_cast<UINT16>(Byte() | Byte() << 8); }
};

const char *const NAMES[] = {"CREDIT01", "INTRO2", "TITLESKY", "NOSUCHPI", "ROID0003", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Z_Init();
  COM_Init();
  for (const char *name : {"qvr2.wad", "patch.dta"})
    check(W_LoadWadFile((std::string(QVR2_FUZZ_DATADIR) + name).c_str()) != LUMP_ABSENT, "base data set missing");
  rendermode = render_soft;
  nodrawers = true;  // no wipes: they wait for real time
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
  cutscenes[0] = &cutscene;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Reader in{data, size};
  cutscene = cutscene_t{};
  cutscene.numscenes = 1 + in.Byte() % 3;
  const boolean hurry = in.Byte() & 1;
  std::vector<std::string> pages(static_cast<size_t>(cutscene.numscenes));
  for (INT32 s = 0; s < cutscene.numscenes; s++) {
    scene_t &scene = cutscene.scene[s];
    for (INT32 p = 0; p < MAXCUTSCENEPICS; p++) {
      const char *name = NAMES[in.Byte() % (sizeof NAMES / sizeof NAMES[0])];
      std::strncpy(scene.picname[p], name, sizeof scene.picname[p]);
      scene.pichires[p] = in.Byte() & 1;
      scene.xcoord[p] = in.Word();
      scene.ycoord[p] = in.Word();
      scene.picduration[p] = in.Byte() % 8;
    }
    scene.textxpos = in.Word();
    scene.textypos = in.Word();
  }
  const std::string page(reinterpret_cast<const char *>(data + in.at), size - in.at);
  for (INT32 s = 0; s < cutscene.numscenes; s++) {
    pages[static_cast<size_t>(s)] = page.substr(static_cast<size_t>(s) * page.size() / cutscene.numscenes);
    cutscene.scene[s].text = pages[static_cast<size_t>(s)].data();
  }

  nextmap = 0;
  gameaction = GA_NONE;
  playeringame[0] = true;
  F_StartCustomCutscene(0, false, false);
  check(gamestate == GS_CUTSCENE, "the cutscene did not start");
  players[0].cmd.buttons = hurry ? BT_USE : 0;
  // Each scene ends at the latest 175 tics after its page: a page of n
  // bytes takes at most 36 tics per byte.
  const size_t limit = (page.size() * 36 + 400) * static_cast<size_t>(cutscene.numscenes);
  size_t tics = 0;
  while (gameaction == GA_NONE && tics < limit) {
    F_CutsceneTicker();
    gametic++;
    tics++;
    if (tics % 7 == 0) F_CutsceneDrawer();
    check(std::strlen(cutscene_disptext) <= CUTSCENE_TEXTLEN, "the text ran past its buffer");
  }
  check(gameaction == GA_NEXTLEVEL, "the cutscene never ended");
  gamestate = GS_NONE;
  gameaction = GA_NONE;
  return 0;
}
