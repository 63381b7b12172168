// Drawing one frame: pending mode and view-size changes, the wipe that goes
// with every change of game state, the screen of the current state, and on
// top the pause graphic, the console, the menu and the network statistics.
#include <cstdio>

#include "am_map.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "f_finale.h"
#include "f_wipe.h"
#include "g_demo.h"
#include "g_game.h"
#include "hardware/hw_main.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_menu.h"
#include "r_draw.h"
#include "r_main.h"
#include "r_things.h"
#include "screen.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "y_inter.h"
#include "z_zone.h"

namespace {

// A wipe runs in this frame.
bool wipe = false;
// The game state of the previous frame.
INT32 oldgamestate = -1;
// The menu was open in the previous frame.
boolean menuactivestate = false;

// The wipedefs row of the screen being entered.
INT32 WipeIndex() {
  if (gamestate != GS_INTERMISSION) return gamestate;
  if (intertype == int_specialstage) return WIPE_SPECINTER_TOBLACK;
  if (intertype == int_coop) return WIPE_INTERMISSION_TOBLACK;
  return WIPE_MULTINTER_TOBLACK;
}

bool WipeDrawsMenu() { return gamestate != GS_TIMEATTACK; }

// The optional fade to black before the new screen is drawn, then the start
// image of the final wipe.
void FadeToBlack(INT32 wipeindex) {
  if (rendermode == render_none) return;
  if (gamestate != GS_LEVEL && wipedefs[wipeindex] != WIPE_NONE) {
    V_DrawFill(0, 0, BASEVIDWIDTH, BASEVIDHEIGHT, 31);
    F_WipeEndScreen();
    F_RunWipe(wipedefs[wipeindex], WipeDrawsMenu());
  }
  F_WipeStartScreen();
}

// Draws the screen of the current state; returns the status bar's redraw flag.
boolean DrawGameState(boolean redrawsbar) {
  switch (gamestate) {
    case GS_LEVEL:
      if (!gametic) break;
      HU_Erase();
      if (automapactive) AM_Drawer();
      if (wipe || menuactivestate || (rendermode != render_soft && rendermode != render_none) || vid.recalc)
        redrawsbar = true;
      break;
    case GS_INTERMISSION:
      Y_IntermissionDrawer();
      HU_Erase();
      HU_Drawer();
      break;
    case GS_CONTINUING:
      F_ContinueDrawer();
      break;
    case GS_TITLESCREEN:
      F_TitleScreenDrawer();
      break;
    case GS_CREDITS:
      F_CreditDrawer();
      HU_Erase();
      HU_Drawer();
      break;
    case GS_EVALUATION:
      F_GameEvaluationDrawer();
      HU_Drawer();
      break;
    case GS_GAMEEND:
      F_GameEndDrawer();
      break;
    case GS_INTRO:
      F_IntroDrawer();
      if (wipegamestate == -1) wipe = true;
      break;
    case GS_CUTSCENE:
      F_CutsceneDrawer();
      HU_Erase();
      HU_Drawer();
      break;
    default:  // GS_NONE, GS_TIMEATTACK, GS_WAITING: nothing here
      break;
  }
  return redrawsbar;
}

// The second split-screen view, drawn into the lower half of the software
// screen with the second row table, which is put back afterwards.
void RenderSecondSoftwareView() {
  viewwindowy = vid.height / 2;
  for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup2[i];
  topleft = screens[0] + viewwindowy * vid.width + viewwindowx;
  R_RenderPlayerView(&players[secondarydisplayplayer]);
  viewwindowy = 0;
  for (INT32 i = 0; i < viewheight; i++) ylookup[i] = ylookup1[i];
}

void RenderPlayerViews() {
  if (automapactive || dedicated || !cv_renderview.value) return;

  player_t &first = players[displayplayer];
  if (first.mo != nullptr || first.playerstate == PST_DEAD) {
    topleft = screens[0] + viewwindowy * vid.width + viewwindowx;
    objectsdrawn = 0;
    if (rendermode == render_soft)
      R_RenderPlayerView(&first);
    else
      HWR_RenderPlayerView(0, &first);
  }

  if (splitscreen && players[secondarydisplayplayer].mo != nullptr) {
    if (rendermode == render_soft)
      RenderSecondSoftwareView();
    else
      HWR_RenderPlayerView(1, &players[secondarydisplayplayer]);
  }

  if (postimgtype) V_DoPostProcessor(0, postimgtype, postimgparam);
  if (postimgtype2) V_DoPostProcessor(1, postimgtype2, postimgparam2);
}

void DrawLevelOverlays(boolean redrawsbar) {
  RenderPlayerViews();

  if (lastdraw) {
    if (rendermode == render_soft) {
      VID_BlitLinearScreen(screens[0], screens[1], vid.width * vid.bpp, vid.height, vid.rowbytes, vid.rowbytes);
      usebuffer = 1;
    }
    lastdraw = 0;
  }

  ST_Drawer(redrawsbar);
  HU_Drawer();
}

void DrawPauseGraphic() {
  if (!(paused && cv_showhud.value && (!menuactive || netgame))) return;
  if (W_CheckNumForName("M_PAUSE") == LUMPERROR) return;
  patch_t *patch = static_cast<patch_t *>(W_CachePatchName("M_PAUSE", ZT_LOCKEDCACHE));
  const INT32 y = automapactive ? 4 : viewwindowy + 4;
  V_DrawScaledPatch(viewwindowx + (BASEVIDWIDTH - patch->width) / 2, y, 0, patch);
}

void DrawNetStatistics() {
  if (!cv_netstat.value) return;
  char line[49];
  Net_GetNetStat();
  std::snprintf(line, sizeof line, "get %d b/s", getbps);
  V_DrawRightAlignedString(BASEVIDWIDTH, 128, V_YELLOWMAP, line);
  std::snprintf(line, sizeof line, "send %d b/s", sendbps);
  V_DrawRightAlignedString(BASEVIDWIDTH, 138, V_YELLOWMAP, line);
  std::snprintf(line, sizeof line, "GameMiss %.2f%%", gamelostpercent);
  V_DrawRightAlignedString(BASEVIDWIDTH, 148, V_YELLOWMAP, line);
  std::snprintf(line, sizeof line, "SysMiss %.2f%%", lostpercent);
  V_DrawRightAlignedString(BASEVIDWIDTH, 158, V_YELLOWMAP, line);
}

}  // namespace

void D_Display() {
  if (dedicated || nodrawers) return;

  if (setmodeneeded && !wipe) SCR_SetMode();
  if (vid.recalc) SCR_Recalc();

  boolean redrawsbar = false;
  if (setsizeneeded) {
    R_ExecuteSetViewSize();
    oldgamestate = -1;
    redrawsbar = true;
  }

  wipe = gamestate != wipegamestate;
  if (wipe) F_WipeStartScreen();

  I_UpdateNoBlit();

  const INT32 wipeindex = WipeIndex();
  if (wipe) FadeToBlack(wipeindex);

  redrawsbar = DrawGameState(redrawsbar);
  if (gamestate == GS_LEVEL) DrawLevelOverlays(redrawsbar);

  if (gamestate != oldgamestate && gamestate != GS_LEVEL) V_SetPalette(0);

  menuactivestate = menuactive;
  wipegamestate = oldgamestate = gamestate;

  DrawPauseGraphic();
  vid.recalc = 0;

  if (gamestate != GS_TIMEATTACK) CON_Drawer();
  M_Drawer();

  NetUpdate();

  if (G_GetExitGameFlag()) {
    Command_ExitGame_f();
    G_ClearExitGameFlag();
  }

  if (wipe) {
    if (rendermode == render_none) return;
    F_WipeEndScreen();
    F_RunWipe(wipedefs[wipeindex + WIPE_FINAL_OFFSET], WipeDrawsMenu());
    return;
  }

  DrawNetStatistics();
  // A timing run without blitting draws the whole frame and stops short
  // of handing it to the video layer.
  if (!noblit) I_FinishUpdate();
}
