// The heads-up text layer: start-up, the per-tic update and the drawer
// that puts the chat line and the centred echo over the game.
#include "hu_stuff.h"

#include <algorithm>
#include <cstdio>

#include "am_map.h"
#include "d_main.h"
#include "d_net.h"
#include "g_game.h"
#include "g_demo.h"
#include "g_input.h"
#include "g_state.h"
#include "hardware/hw_main.h"
#include "hu_cecho.h"
#include "hu_chat.h"
#include "hu_rankings.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "i_video.h"
#include "p_camera.h"
#include "r_draw.h"
#include "r_main.h"
#include "screen.h"
#include "v_video.h"

boolean hu_showscores = false;
boolean hu_resynching = false;
UINT32 hu_demotime = 0xFFFFFFFF;
UINT32 hu_demoscore = 0;
UINT16 hu_demorings = 0;
// Written by the contact rules' name probe, read by the overlay's name tag.
player_t *seenplayer = nullptr;
namespace {

boolean headsupactive = false;
player_t *plr = nullptr;

}  // namespace

void HU_Init() {
  HU_RegisterChatCommands();
  RegisterNetXCmd(XD_SAY, Got_Saycmd);
  shiftxform = english_shiftxform;
  HU_LoadGraphics();
}

void HU_Start() {
  headsupactive = true;
  plr = &players[consoleplayer];
}

void HU_Ticker() {
  if (dedicated) return;
  hu_tick = (hu_tick + 1) & 7;
  constexpr INT32 gc_scores = 33;
  const INT32 key0 = gamecontrol[gc_scores][0], key1 = gamecontrol[gc_scores][1];
  const boolean held = (key0 > 0 && key0 < NUMINPUTS && gamekeydown[key0]) ||
                       (key1 > 0 && key1 < NUMINPUTS && gamekeydown[key1]);
  hu_showscores = held ? !chat_on : false;
}

namespace {

// The game's own screens between levels take no scores or crosshair.
bool GameScreenShown() {
  if (!Playing()) return false;
  return gamestate != GS_INTERMISSION && gamestate != GS_CUTSCENE && gamestate != GS_CREDITS &&
         gamestate != GS_EVALUATION && gamestate != GS_GAMEEND;
}

// The crosshair of one view, centred on its middle; `lower` moves it into
// the second view of a split screen.
void DrawCrosshair(INT32 style, const player_t &p, const camera_t &cam, INT32 lower) {
  style &= 3;
  if (!style || demoplayback || cam.chase || p.spectator) return;
  patch_t *pic = crosshair[style - 1];
  if (!pic) return;
  const INT32 y = rendermode == render_soft ? viewwindowy + viewheight / 2 : vid.height / (splitscreen ? 4 : 2);
  V_DrawScaledPatch(vid.width / 2, y + lower, V_NOSCALESTART | V_OFFSET | V_50TRANS, pic);
}

}  // namespace

void HU_DrawDemoInfo() {
  char text[32];
  std::snprintf(text, sizeof text, "%s's replay", player_names[0]);
  V_DrawString(4, 164, V_YELLOWMAP, text);
  struct Line {
    INT32 y;
    const char *label;
  };
  static constexpr Line LINES[3] = {{172, "SCORE:"}, {180, "TIME:"}, {188, "RINGS:"}};
  for (const Line &l : LINES) V_DrawString(4, l.y, V_YELLOWMAP | V_MONOSPACE, l.label);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(hu_demoscore));
  V_DrawRightAlignedString(120, 172, V_MONOSPACE, text);
  if (hu_demotime == 0xFFFFFFFF)
    std::snprintf(text, sizeof text, "--:--.--");
  else
    std::snprintf(text, sizeof text, "%i:%02i.%02i", static_cast<int>(G_TicsToMinutes(hu_demotime, true)),
                  static_cast<int>(G_TicsToSeconds(hu_demotime)), static_cast<int>(G_TicsToCentiseconds(hu_demotime)));
  V_DrawRightAlignedString(120, 180, V_MONOSPACE, text);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(hu_demorings));
  V_DrawRightAlignedString(120, 188, V_MONOSPACE, text);
}

void HU_Drawer() {
  if (chat_on) HU_DrawChat();
  if (cechotimer) HU_DrawCEcho();
  if (demoplayback && hu_showscores) HU_DrawDemoInfo();
  if (!GameScreenShown()) return;
  if (hu_showscores) HU_DrawRankings();
  if (gamestate != GS_LEVEL) return;
  if (!automapactive) {
    DrawCrosshair(cv_crosshair.value, players[displayplayer], camera, 0);
    if (splitscreen)
      DrawCrosshair(cv_crosshair2.value, players[secondarydisplayplayer], camera2,
                    rendermode == render_soft ? viewheight : vid.height / 2);
  }
  if (hu_resynching) V_DrawCenteredString(160, 180, V_YELLOWMAP, "Resynching...");
}

namespace {

INT32 oldclearlines = 0;  // the console rows covered in the previous frame

// One screen row of the border, from the background screen: the whole row
// outside the view window, the strips left and right of it inside.
void EraseRow(INT32 y) {
  const size_t row = static_cast<size_t>(y) * vid.width;
  if (y < viewwindowy || y >= viewwindowy + viewheight) {
    R_VideoErase(row, vid.width);
    return;
  }
  R_VideoErase(row, viewwindowx);
  const INT32 right = viewwindowx + viewwidth;
  R_VideoErase(row + right, vid.width - right);
}

}  // namespace

// Console text or the chat line that went away leaves its pixels on the
// border, which the view does not redraw: repaint the rows it covered.
void HU_Erase() {
  const bool changed = con_clearlines != oldclearlines;
  if (!changed && !con_hudupdate && !chat_on) return;
  INT32 rows = changed ? oldclearlines : con_clearlines;
  oldclearlines = con_clearlines;
  con_hudupdate = false;
  if (automapactive || viewwidth >= vid.width) return;
  if (chat_on && rows < 8) rows = 8;
  if (rendermode == render_soft) {
    rows = std::min(rows, vid.height);
    for (INT32 y = 0; y < rows; y++) EraseRow(y);
  } else if (rendermode != render_none) {
    HWR_DrawViewBorder(rows);
  }
}

void HU_DrawEmeralds(INT32 x, INT32 y, INT32 pemeralds) {
  struct Spot {
    INT32 dx, dy;
  };
  static constexpr Spot SPOTS[7] = {{0, -6}, {4, -3}, {4, 3}, {0, 6}, {-4, 3}, {-4, -3}, {0, 0}};
  for (INT32 i = 0; i < 7; i++)
    if ((pemeralds & (1 << i)) && tinyemeraldpics[i])
      V_DrawFixedPatch((x + SPOTS[i].dx) << FRACBITS, (y + SPOTS[i].dy) << FRACBITS, FRACUNIT / 2, 0,
                       tinyemeraldpics[i], nullptr);
}
