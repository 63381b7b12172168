// The title screen: the scrolling sky, the logo and the hero's entrance,
// and the attract replays and intro it plays when left alone.
#include <cstdio>

#include "console.h"
#include "d_main.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "f_finale.h"
#include "f_finale_internal.h"
#include "g_demo.h"
#include "g_game.h"
#include "i_video.h"
#include "kdf_maincfg.h"
#include "m_menu.h"
#include "r_patch.h"
#include "s_sound.h"
#include "screen.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

// Runs the title screen from one tic counter, finalecount: the ticker advances it, and the drawer
// derives both the sky's offset and the entrance frame from it. F_StartTitleScreen refills the two
// countdowns. The ticker spends demoDelayLeft first, then demoIdleLeft, and then starts the next
// replay, or the intro once the list is used up. F_StartTitleScreen leaves curDemo alone, so the
// rotation carries on at the next visit.
INT32 curDemo = 0;
tic_t demoDelayLeft = 0, demoIdleLeft = 0;

namespace {

constexpr UINT32 MUS_TITLES = 1036;

const char *const TITLE_PATCHES[] = {"TTBANNER", "TTWING",  "TTPELKO", "TTSWAVE1", "TTSWAVE2", "TTSWIP1",
                                     "TTSPREP1", "TTSPREP2", "TTSPOP1", "TTSPOP2",  "TTSPOP3",  "TTSPOP4",
                                     "TTSPOP5",  "TTSPOP6",  "TTSPOP7"};

patch_t *Pic(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_LEVEL)); }

// The hero's entrance: a frame for each tic from 35 to 56 on the title.
struct EntranceFrame {
  INT32 from, to;
  const char *patch;
  INT32 x, y;
};
// The ranges follow on without gap or overlap, so one frame matches each tic; the drawer's test
// against 56 has to move with the last one.
constexpr EntranceFrame ENTRANCE[] = {
    {35, 35, "TTSPOP1", 115, 15}, {36, 36, "TTSPOP2", 114, 15}, {37, 37, "TTSPOP3", 113, 15},
    {38, 38, "TTSPOP4", 112, 15}, {39, 39, "TTSPOP5", 111, 15}, {40, 40, "TTSPOP6", 110, 15},
    {41, 44, "TTSPOP7", 109, 15}, {45, 48, "TTSPREP1", 108, 12}, {49, 52, "TTSPREP2", 107, 9},
    {53, 56, "TTSWIP1", 106, 6},
};

// The sky drawn straight into the software screen: each of its columns
// dupx pixels wide, each pixel dupy rows tall, tiled down to the bottom.
void SoftwareSky(const PatchView &sky, INT32 offset) {
  UINT8 *const screen = screens[0];
  // A zero dupx would keep the column loop from ever reaching the screen edge, and a zero dupy
  // would leave the tile loop without a step.
  if (screen == nullptr || vid.dupx <= 0 || vid.dupy <= 0) return;
  const INT64 tileheight = INT64{sky.height} * vid.dupy;
  for (INT32 i = 0; INT64{i} * vid.dupx < vid.width; i++) {
    // The offset lies in 0..width-1, so the sum can't go negative. With width 256 and offset 10, i
    // = 0 reads column 245 and i = 11 wraps to column 0.
    const INT32 col = static_cast<INT32>((INT64{sky.width} - offset - 1 + i) % sky.width);
    if (!sky.ColumnSound(col)) continue;
    const INT32 x0 = i * vid.dupx;
    const INT32 x1 = x0 + vid.dupx < vid.width ? x0 + vid.dupx : vid.width;
    ForEachPost(sky, col, [&](INT32 top, const UINT8 *pixels, INT32 length) {
      if (top >= sky.height) return;
      // Cuts a post at the sky's height so that it doesn't run into the tile below.
      if (top + length > sky.height) length = sky.height - top;
      for (INT64 tile = 0; tile < vid.height; tile += tileheight)
        for (INT32 p = 0; p < length; p++) {
          const INT64 row0 = tile + INT64{top + p} * vid.dupy;
          for (INT64 r = row0; r < row0 + vid.dupy && r < vid.height; r++)
            for (INT32 x = x0; x < x1; x++) screen[r * vid.width + x] = pixels[p];
        }
    });
  }
}

}  // namespace

void F_SkyScroll(INT32 scrollspeed) {
  if (rendermode == render_none) return;
  const lumpnum_t lump = W_CheckNumForName("TITLESKY");
  if (lump == LUMPERROR) return;
  // The sizes come from the lump itself: in OpenGL the cached picture is
  // the renderer's record of it, not the lump.
  const auto *lumpdata = static_cast<const UINT8 *>(W_CacheLumpNum(lump, ZT_PURGABLE));
  const PatchView sky = ViewPatch(lumpdata, W_LumpLength(lump));
  // A sky without columns or rows, or whose column table does not fit,
  // has nothing to scroll.
  if (!sky.HeaderSound()) return;

  const INT64 scrolled = INT64{scrollspeed} * finalecount / 16;
  // Adding the width keeps a negative speed in range: with width 256, -5 becomes 251.
  animtimer = static_cast<INT32>(((scrolled % sky.width) + sky.width) % sky.width);

  if (rendermode == render_soft) {
    SoftwareSky(sky, animtimer);
    return;
  }
  patch_t *patch = static_cast<patch_t *>(W_CachePatchNum(lump, ZT_PURGABLE));
  const INT32 across = vid.dupx > 0 ? vid.width / vid.dupx : BASEVIDWIDTH;
  // This copy ends where the loop's first one begins: with width 256, animtimer 100 and 320
  // across, copies go to -156 and 100.
  if (animtimer > 0) V_DrawScaledPatch(animtimer - sky.width, 0, 0, patch);
  for (INT32 x = animtimer; x < across; x += sky.width) V_DrawScaledPatch(x, 0, 0, patch);
}

void F_StartTitleScreen() {
  // Must be tested before G_SetGamestate overwrites gamestate. A restart from the title or waiting
  // state keeps finalecount, so the entrance doesn't begin again.
  if (gamestate == GS_TITLESCREEN || gamestate == GS_WAITING)
    wipegamestate = GS_TITLESCREEN;
  else
    finalecount = 0;
  G_SetGamestate(GS_TITLESCREEN);
  CON_ClearHUD();
  S_ChangeMusic(MUS_TITLES, looptitle);
  animtimer = 0;
  demoDelayLeft = demoDelayTime;
  demoIdleLeft = demoIdleTime;
  for (const char *name : TITLE_PATCHES)
    if (W_CheckNumForName(name) != LUMPERROR) W_CachePatchName(name, ZT_LEVEL);
}

void F_TitleScreenDrawer() {
  if (modeattacking) return;
  F_SkyScroll(titlescrollspeed);
  if (W_CheckNumForName("TTWING") == LUMPERROR) return;
  if (gamestate != GS_TITLESCREEN && gamestate != GS_WAITING) return;

  const INT32 f = finalecount;
  V_DrawScaledPatch(30, 14, 0, Pic("TTWING"));
  if (f > 56) {
    V_DrawScaledPatch(93, 106, 0, Pic("TTPELKO"));
    V_DrawScaledPatch(100, 3, 0, Pic((f / 5) % 2 ? "TTSWAVE1" : "TTSWAVE2"));
  } else {
    for (const EntranceFrame &e : ENTRANCE)
      if (f >= e.from && f <= e.to) V_DrawScaledPatch(e.x, e.y, 0, Pic(e.patch));
    // Drawn after the entrance frame, so it covers the hero where they overlap; past tic 56 the
    // order is reversed.
    V_DrawScaledPatch(93, 106, 0, Pic("TTPELKO"));
  }
  V_DrawScaledPatch(48, 142, 0, Pic("TTBANNER"));
}

void F_TitleScreenTicker(boolean run) {
  if (run) finalecount++;
  if (gameaction != GA_NONE || gamestate != GS_TITLESCREEN || !cv_rollingdemos.value || numDemos == 0) return;

  if (demoDelayLeft > 0) {
    demoDelayLeft--;
    return;
  }
  if (menuactive || CON_Ready()) {
    demoIdleLeft = demoIdleTime;
    return;
  }
  // Goes on in the tic that brings the count to zero: from 3, two calls return and the third
  // starts something.
  if (demoIdleLeft > 0 && --demoIdleLeft > 0) return;
  demoIdleLeft = demoIdleTime;

  if (curDemo >= numDemos) {
    curDemo = 0;
    F_StartIntro();
    return;
  }
  // Counted before the lookup, so a missing lump is passed over next time; the first name is
  // DEMO_001.
  curDemo++;
  char name[9];
  std::snprintf(name, sizeof name, "DEMO_%03d", static_cast<int>(curDemo));
  if (W_CheckNumForName(name) == LUMPERROR) {
    CONS_Alert(CONS_ERROR, "Demo lump \"%s\" doesn't exist\n", name);
    F_StartIntro();
    return;
  }
  titledemo = true;
  G_DoPlayDemo(name);
}

void F_TitleDemoTicker() { keypressed = false; }
