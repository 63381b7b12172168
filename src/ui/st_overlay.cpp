// The status overlay's items for one shown player: score, time, rings,
// lives, the game-over sign, the race countdown and the team name.
#include <cstring>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_things.h"
#include "screen.h"
#include "st_pics.h"
#include "st_internal.h"
#include "st_stuff.h"
#include "hu_stuff.h"
#include "lua_script.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "m_cond.h"
#include "v_video.h"

namespace {

// Draws the status overlay for the player in stplyr, which must be set beforehand.
// ST_overlayDrawer is the entry: it picks the items by game type, map, camera and whether the
// scores are up, then calls the helpers here and the drawers declared in st_internal.h. They share
// stplyr and splitscreen as globals instead of taking them as arguments. Most positions come from
// hudinfo, where Row picks the split-screen entry for items that have one. Later calls draw over
// earlier ones, so the order of calls is also the stacking order.
constexpr INT32 HUD_FLAGS = V_NOSCALESTART | V_HUDTRANS;

// The row of an item, or of its split-screen row while the screen is split.
const hudinfo_t &Row(hudnum_t plain, hudnum_t split) { return hudinfo[splitscreen ? split : plain]; }

// A null picture is skipped, so callers need not check that theirs is loaded.
void DrawPic(const hudinfo_t &at, patch_t *pic, INT32 flags = HUD_FLAGS) {
  if (pic) V_DrawScaledPatch(SCX(at.x), SCY(at.y), flags, pic);
}

void DrawRings() {
  const bool none = stplyr->health <= 1;
  // With no rings left the label swaps between the two pictures every 5 tics.
  DrawPic(Row(HUD_RINGS, HUD_RINGSSPLIT), (none && leveltime / 5 & 1) ? rrings : sborings);
  const hudinfo_t &num = Row(HUD_RINGSNUM, HUD_RINGSNUMSPLIT);
  // health is one more than the number of rings: 1 shows 0 and 51 shows 50. The test keeps a
  // health of 0 from showing -1.
  V_DrawTallNum(SCX(num.x), SCY(num.y), HUD_FLAGS, stplyr->health > 0 ? stplyr->health - 1 : 0);
}

// The skin's life icon in the player's colour: the super icon while super
// or in the special flight mode.
void DrawLifeIcon(INT32 x, INT32 y, INT32 flags) {
  // The skin number is checked before it indexes the two picture tables.
  if (stplyr->skin < 0 || stplyr->skin >= MAXSKINS) return;
  const bool super = stplyr->powers[pw_super] || (stplyr->pflags & PF_ZELKINMODE);
  patch_t *face = super ? superprefix[stplyr->skin] : faceprefix[stplyr->skin];
  if (!face) return;
  // The body's present colour comes first, and skincolor serves only when there is no body. Colour
  // 0 draws the face without a colormap.
  const UINT8 color = stplyr->mo ? stplyr->mo->color : stplyr->skincolor;
  const UINT8 *colormap = color ? R_GetTranslationColormap(stplyr->skin, color, GTC_CACHE) : nullptr;
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, flags, face, colormap);
}

void DrawLives() {
  INT32 flags = V_SNAPTOLEFT | V_SNAPTOBOTTOM | V_HUDTRANS;
  INT32 lift = 0, xlift = 0;
  if (splitscreen && stplyr == &players[displayplayer]) {
    flags |= V_SPLITSCREEN;
    // The half-size pictures and the name move up by lift, the full-size stlivex and the number by
    // xlift.
    lift = 12;
    xlift = 16;
  }
  const hudinfo_t &pic = hudinfo[HUD_LIVESPIC];
  if (stlivebk) V_DrawFixedPatch(pic.x << FRACBITS, (pic.y - lift) << FRACBITS, FRACUNIT / 2, flags, stlivebk, nullptr);
  DrawLifeIcon(pic.x, pic.y - lift, flags);
  const hudinfo_t &name = hudinfo[HUD_LIVESNAME];
  const char *skinname = (stplyr->skin >= 0 && stplyr->skin < numskins) ? skins[stplyr->skin].name : "";
  // Names of nine letters or more use the thin font to save width.
  if (std::strlen(skinname) >= 9)
    V_DrawThinString(name.x, name.y - lift, flags | V_YELLOWMAP | V_MONOSPACE, skinname);
  else
    V_DrawString(name.x, name.y - lift, flags | V_YELLOWMAP | V_MONOSPACE, skinname);
  const hudinfo_t &x = hudinfo[HUD_LIVESX];
  if (stlivex) V_DrawScaledPatch(x.x, x.y - xlift, flags, stlivex);
  const hudinfo_t &num = hudinfo[HUD_LIVESNUM];
  char text[8];
  std::snprintf(text, sizeof text, "%d", stplyr->lives);
  V_DrawRightAlignedString(num.x, num.y - xlift, flags, text);
}

// "TIME OVER" when the countdown has just run out, else "GAME OVER".
void DrawGameOver() {
  if (!G_GametypeUsesLives() || stplyr->lives >= 1) return;
  if (hu_showscores && multiplayer) return;
  patch_t *pic = countdown == 1 ? timeover : sboover;
  if (!pic) return;
  // Centred by the picture's own size: a width of 100 gives x 110.
  V_DrawScaledPatch((BASEVIDWIDTH - pic->width) / 2, STRINGY(100 - pic->height / 2), V_HUDTRANS, pic);
}

// Race and competition count down from three before the start.
void DrawRaceCountdown() {
  patch_t *pic = nullptr;
  // Each picture holds for 35 tics with both ends included, so tic 70 still shows race3 and 71
  // shows race2. Before 36 and after 175 nothing is drawn.
  if (leveltime >= 36 && leveltime <= 70) pic = race3;
  else if (leveltime >= 71 && leveltime <= 105) pic = race2;
  else if (leveltime >= 106 && leveltime <= 140) pic = race1;
  else if (leveltime >= 141 && leveltime <= 175) pic = racego;
  if (pic) V_DrawScaledPatch((BASEVIDWIDTH - pic->width) / 2, STRINGY(100), V_HUDTRANS, pic);
}

void DrawTeamName() {
  const INT32 y = STRINGY(splitscreen ? 184 : 192);
  if (stplyr->spectator) V_DrawString(244, y, V_HUDTRANSHALF, "SPECTATOR");
  else if (stplyr->ctfteam == 1) V_DrawString(256, y, V_HUDTRANSHALF, "RED TEAM");
  else if (stplyr->ctfteam == 2) V_DrawString(248, y, V_HUDTRANSHALF, "BLUE TEAM");
}

// The view shown is one of this machine's own players.
bool DrawingLocalPlayer() {
  return stplyr == &players[consoleplayer] || (splitscreen && stplyr == &players[secondarydisplayplayer]);
}

// In a special stage only the console player's view shows the flight
// display, drawn as one full view while it lasts.
void DrawZelkin() {
  if (!G_IsSpecialStage(gamemap)) {
    ST_drawZelkinHUD();
    return;
  }
  if (stplyr != &players[consoleplayer]) return;
  const boolean split = splitscreen;
  // The drawers read this global directly, so it is cleared just for the call. It must be put back
  // afterwards, because the rest of the overlay chooses its rows by it.
  splitscreen = false;
  ST_drawZelkinHUD();
  splitscreen = split;
}

bool ChaseCameraOn() {
  // In split screen the second view has its own camera, so its own chase setting decides.
  return (splitscreen && stplyr == &players[secondarydisplayplayer]) ? camera2.chase : camera.chase;
}

}  // namespace

void ST_drawScore() {
  DrawPic(hudinfo[HUD_SCORE], sboscore);
  V_DrawTallNum(SCX(hudinfo[HUD_SCORENUM].x), SCY(hudinfo[HUD_SCORENUM].y), HUD_FLAGS,
                static_cast<INT32>(stplyr->score));
}

void ST_drawTime() {
  const tic_t t = leveltime;
  const INT32 minutes = static_cast<INT32>(t / (60 * TICRATE));
  const INT32 seconds = static_cast<INT32>((t / TICRATE) % 60);
  // Multiplied before dividing, since the integer division alone would give 0. At 35 tics a second
  // a leveltime of 4567 is 2 minutes, 10 seconds and 17 tics, which makes 48 hundredths.
  const INT32 centiseconds = static_cast<INT32>((t % TICRATE) * 100 / TICRATE);
  DrawPic(Row(HUD_TIME, HUD_TIMESPLIT), sbotime);
  const hudinfo_t &min = Row(HUD_MINUTES, HUD_MINUTESSPLIT);
  V_DrawTallNum(SCX(min.x), SCY(min.y), HUD_FLAGS, minutes);
  DrawPic(Row(HUD_TIMECOLON, HUD_TIMECOLONSPLIT), sbocolon);
  const hudinfo_t &sec = Row(HUD_SECONDS, HUD_SECONDSSPLIT);
  V_DrawPaddedTallNum(SCX(sec.x), SCY(sec.y), HUD_FLAGS, seconds, 2);
  if (modeattacking && !splitscreen) {
    DrawPic(hudinfo[HUD_TIMETICCOLON], sboperio);
    V_DrawPaddedTallNum(SCX(hudinfo[HUD_TICS].x), SCY(hudinfo[HUD_TICS].y), HUD_FLAGS, centiseconds, 2);
  }
}

void ST_overlayDrawer() {
  // The scores push these items aside only in net or multiplayer games.
  if (!hu_showscores || !(netgame || multiplayer)) {
    if (maptol & TOL_ZELKIN) {
      DrawZelkin();
    } else {
      if (LUA_HudEnabled(hud_score)) ST_drawScore();
      if (LUA_HudEnabled(hud_time)) ST_drawTime();
      if (LUA_HudEnabled(hud_rings)) DrawRings();
      if (G_GametypeUsesLives() && LUA_HudEnabled(hud_lives)) DrawLives();
    }
  }
  DrawGameOver();
  if (!hu_showscores) ST_drawCountdown();
  // In tag games only a player who is "it" gets the weapon display.
  if (G_RingSlingerGametype() && !stplyr->spectator && (!G_TagGametype() || (stplyr->pflags & PF_TAGIT)))
    ST_drawMatchHUD();
  if (gametype == GT_RACE || gametype == GT_COMPETITION) DrawRaceCountdown();
  else if (G_TagGametype()) ST_drawTagBanner();
  else if (gametype == GT_CTF) ST_drawCTFHUD();
  if (G_GametypeHasTeams()) DrawTeamName();
  if (G_IsSpecialStage(gamemap) && !(maptol & TOL_ZELKIN) && stplyr == &players[consoleplayer])
    ST_drawSpecialStageHUD();
  // The emblem finder replaces the radar, as both draw their icons around HUNTPICS.
  if (cv_itemfinder.value && M_SecretUnlocked(SECRET_ITEMFINDER)) ST_drawEmblemFinder();
  else ST_drawEmeraldRadar();
  ST_drawGravityBoots();
  // A view of someone else gets the viewpoint line. A local player's view gets the power icons and
  // the drowning digit, but only in first person and while alive.
  if (!DrawingLocalPlayer()) {
    ST_drawViewpoint();
  } else if (!ChaseCameraOn() && stplyr->playerstate == PST_LIVE) {
    ST_drawPowerIcons();
    ST_drawDrowning();
  }
  if (!(hu_showscores && (netgame || multiplayer)) && LUA_HudEnabled(hud_stagetitle)) ST_drawLevelTitle();
  if (LUA_HudEnabled(hud_textspectator)) ST_drawNetMessages();
  ST_drawDebugInfo();
  // Called last, so anything a script draws here lands on top of the rest.
  LUAh_GameHUD(stplyr);
}
