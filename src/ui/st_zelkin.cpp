// The display of a Zelkin-mode map: the link chain, the drill meter, the
// spheres and the goal capsule, the mare score and attack timer, the mare
// time and the bonus texts with the end-of-mare tally.
#include <algorithm>
#include <cstdio>

#include "lua_script.h"
#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_gametype.h"
#include "hu_stuff.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_defs.h"
#include "screen.h"
#include "st_internal.h"
#include "st_pics.h"
#include "st_stuff.h"
#include "v_video.h"

namespace {

// The link chain's colour steps every five links through these skin
// colours, then starts again.
constexpr UINT8 LINK_COLOURS[14] = {5, 6, 7, 8, 12, 13, 11, 18, 14, 16, 24, 25, 20, 21};
constexpr UINT8 WHITE_COLOUR = 1, RED_COLOUR = 18;

// The "debug" bit that shows the flight mode's timers.
constexpr INT32 DEBUG_ZELKIN = 0x10;

const UINT8 *Tint(UINT8 colour) { return R_GetTranslationColormap(TC_DEFAULT, colour, GTC_CACHE); }

// Translucency growing over the last `span` tics of a timer.
INT32 FadeOut(tic_t left, tic_t span) {
  if (left >= span) return 0;
  return static_cast<INT32>(9 - left * 9 / span) << V_ALPHASHIFT;
}

INT32 ZelkinNumWidth(UINT32 num) {
  INT32 w = 0;
  do {
    if (zknnum[num % 10]) w += zknnum[num % 10]->width;
    num /= 10;
  } while (num);
  return w;
}

// A number in the Zelkin digits, its last digit ending at x.
void DrawZelkinNum(INT32 x, INT32 y, INT32 flags, UINT32 num, const UINT8 *colormap = nullptr) {
  do {
    patch_t *digit = zknnum[num % 10];
    if (digit) {
      x -= digit->width;
      V_DrawMappedPatch(x, y, flags, digit, colormap);
    }
    num /= 10;
  } while (num);
}

bool SpecialStage() { return G_IsSpecialStage(gamemap); }

// The spheres counted: the player's own, or in a special stage everyone's.
INT32 Spheres() {
  if (!SpecialStage()) return std::max(stplyr->health - 1, 0);
  INT32 total = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !players[i].spectator) total += std::max(players[i].health - 1, 0);
  return total;
}

void DrawLinkChain() {
  const bool debug = cv_debug & DEBUG_ZELKIN;
  if (stplyr->linkcount <= (debug ? 0 : 1) || (stplyr->texttimer && stplyr->textvar == 4)) return;
  const UINT8 colour = stplyr->powers[pw_zelkin_linkfreeze]
                           ? WHITE_COLOUR
                           : LINK_COLOURS[((std::max(stplyr->linkcount, 1) - 1) / 5) % 14];
  const INT32 flags = FadeOut(stplyr->linktimer, 23);
  const INT32 x = splitscreen ? 256 : 160, y = STRINGY(160);
  DrawZelkinNum(x, y, flags, static_cast<UINT32>(stplyr->linkcount), Tint(colour));
  if (patch_t *label = ST_HudPic("ZKNQLINK")) V_DrawMappedPatch(x + 8, y, flags, label, Tint(colour));
  if (debug) {
    char text[32];
    std::snprintf(text, sizeof text, "End in %d.%02d", static_cast<int>(stplyr->linktimer / TICRATE),
                  static_cast<int>(stplyr->linktimer % TICRATE * 100 / TICRATE));
    V_DrawCenteredString(BASEVIDWIDTH / 2, 180, 0, text);
  }
}

// One pixel of fill per 20 units of drill power, at most 96.
void DrawDrillBar() {
  if (!(stplyr->pflags & PF_ZELKINMODE)) return;
  const INT32 x = splitscreen ? 110 : 16, y = splitscreen ? 188 : 180;
  if (patch_t *bar = ST_HudPic("DRILLBAR")) V_DrawScaledPatch(x, y, V_HUDTRANS, bar);
  const char *fill = "DRILLFI1";
  if (stplyr->pflags & PF_DRILLING) fill = (stplyr->drillmeter & 1) ? "DRILLFI3" : "DRILLFI2";
  patch_t *segment = ST_HudPic(fill);
  const INT32 length = std::clamp(stplyr->drillmeter / 20, 0, 96);
  for (INT32 i = 0; segment && i < length; i++) V_DrawScaledPatch(x + 2 + i, y + 2, V_HUDTRANS, segment);
  if (cv_debug & DEBUG_ZELKIN) {
    char text[32];
    if (stplyr->bumpertime) std::snprintf(text, sizeof text, "BUMPER: 0.%02d", static_cast<int>(stplyr->bumpertime * 100 / TICRATE % 100));
    else std::snprintf(text, sizeof text, "Drill: %3d%%", static_cast<int>(stplyr->drillmeter * 100 / 1920));
    V_DrawString(x, y - 10, 0, text);
  }
}

// The capsule bar: the share already broken, or while the capsule takes
// the player's spheres the colour steps from red to bright yellow over
// that share and blue for what is left. A capsule of no health shows empty.
void DrawCapsuleBar(const mobj_t *capsule) {
  constexpr INT32 FULL = 88;
  const INT32 x = 15, y = STRINGY(8) + 34;
  if (patch_t *bar = ST_HudPic("CAPSBAR")) V_DrawScaledPatch(x, y, V_HUDTRANS, bar);
  // A placed capsule's full health is its map thing's angle.
  const INT32 total = capsule->spawnpoint ? capsule->spawnpoint->angle : capsule->info->spawnhealth;
  const INT32 broken = total > 0 ? std::clamp((total - capsule->health) * FULL / total, 0, FULL) : 0;
  if (!capsule->reactiontime) {
    patch_t *fill = ST_HudPic("CAPSFILL");
    for (INT32 i = 0; fill && i < broken; i++) V_DrawScaledPatch(x + 2 + i, y + 2, V_HUDTRANS, fill);
    return;
  }
  static constexpr const char *STEPS[4] = {"REDSTAT", "ORNGSTAT", "YELSTAT", "BYELSTAT"};
  constexpr INT32 BLOCK = 4;  // the colour segments at half scale
  for (INT32 at = 0; at < FULL; at += BLOCK) {
    patch_t *pic = ST_HudPic(at < broken ? STEPS[at * 4 / FULL] : "BLUESTAT");
    if (pic) V_DrawFixedPatch((x + 2 + at) << FRACBITS, (y + 2) << FRACBITS, FRACUNIT / 2, V_HUDTRANS, pic, nullptr);
  }
}

void DrawSpheres() {
  if (patch_t *bracket = ST_HudPic("NBRACKET")) V_DrawScaledPatch(16, STRINGY(8), V_HUDTRANS, bracket);
  char name[9];
  if (SpecialStage()) std::snprintf(name, sizeof name, "NSSHUD");
  else std::snprintf(name, sizeof name, "NHUD%d", static_cast<int>((leveltime / 2) % 12 + 1));
  if (patch_t *icon = ST_HudPic(name)) V_DrawScaledPatch(20, STRINGY(12), V_HUDTRANS, icon);
  const INT32 spheres = Spheres();
  const mobj_t *capsule = stplyr->capsule;
  if (capsule) {
    if (patch_t *bracket = ST_HudPic("NBRACKET")) V_DrawScaledPatch(72, STRINGY(8), V_HUDTRANS, bracket);
    if (patch_t *icon = ST_HudPic("MINICAPS")) V_DrawScaledPatch(76, STRINGY(12), V_HUDTRANS, icon);
    DrawCapsuleBar(capsule);
  }
  if (!capsule) std::snprintf(name, sizeof name, "NARROW9");
  else if (spheres < capsule->health) std::snprintf(name, sizeof name, "NREDAR%d", static_cast<int>(leveltime % 8 + 1));
  else std::snprintf(name, sizeof name, "NARROW%d", static_cast<int>((leveltime / 2) % 8 + 1));
  if (patch_t *arrow = ST_HudPic(name)) V_DrawScaledPatch(40, STRINGY(8), V_HUDTRANS, arrow);
  const INT32 right = spheres >= 1000 ? 76 : spheres >= 100 ? 72 : 68;
  V_DrawTallNum(right, STRINGY(14), V_HUDTRANS, spheres);
}

// The time since the mare began, for a Zelkin attack: minutes (from a
// minute on), seconds and centiseconds, laid out like the level time.
void DrawAttackTimer() {
  const tic_t t = leveltime - stplyr->marebegunat;
  const INT32 y = STRINGY(180);
  if (ngrtimer) V_DrawScaledPatch(179, y, V_HUDTRANS, ngrtimer);
  if (t >= 60 * TICRATE) {
    V_DrawTallNum(250, y, V_HUDTRANS, static_cast<INT32>(t / (60 * TICRATE)));
    if (sbocolon) V_DrawScaledPatch(250, y, V_HUDTRANS, sbocolon);
  }
  V_DrawPaddedTallNum(274, y, V_HUDTRANS, static_cast<INT32>(t / TICRATE % 60), 2);
  if (sboperio) V_DrawScaledPatch(274, y, V_HUDTRANS, sboperio);
  V_DrawPaddedTallNum(298, y, V_HUDTRANS, static_cast<INT32>(t % TICRATE * 100 / TICRATE), 2);
}

void DrawScore() {
  if (stplyr->exiting) return;
  DrawZelkinNum(304, STRINGY(16), V_HUDTRANS, stplyr->marescore);
  if (modeattacking == 2) DrawAttackTimer();
}

// The time left of the mare; in a special stage the least of everyone's.
tic_t MareTimeLeft() {
  if (!SpecialStage()) return stplyr->zelkintime;
  tic_t least = stplyr->zelkintime;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && (players[i].pflags & PF_ZELKINMODE) && players[i].zelkintime < least)
      least = players[i].zelkintime;
  return least;
}

void DrawPowerTimers() {
  struct Timer {
    INT32 power, y;
    const char *pic;
  };
  static constexpr Timer TIMERS[] = {
      {pw_zelkin_superloop, 110, "NPRUA0"}, {pw_zelkin_helper, 150, "NPRUC0"}, {pw_zelkin_linkfreeze, 190, "NPRUE0"}};
  for (const Timer &t : TIMERS) {
    const UINT16 left = stplyr->powers[t.power];
    if (!left) continue;
    if (patch_t *pic = ST_HudPic(t.pic)) V_DrawScaledPatch(20, t.y - 8, 0, pic);
    char text[16];
    std::snprintf(text, sizeof text, "%2d.%02d", left / TICRATE, left % TICRATE * 100 / TICRATE);
    V_DrawString(44, t.y, 0, text);
  }
}

void DrawMareTime() {
  if (!stplyr->zelkintime) return;
  const tic_t left = MareTimeLeft();
  const UINT32 seconds = left / TICRATE;
  const UINT8 *colormap = seconds < 10 ? Tint(RED_COLOUR) : nullptr;
  DrawZelkinNum(BASEVIDWIDTH / 2 + ZelkinNumWidth(seconds) / 2, STRINGY(12), V_HUDTRANS, seconds, colormap);
  // The time a hit cost, while the hit's flashing lasts.
  const UINT16 flashing = stplyr->powers[pw_flashing];
  if (flashing > TICRATE) {
    if (patch_t *minus = ST_HudPic("MINUS5"))
      V_DrawScaledPatch(BASEVIDWIDTH / 2 - minus->width / 2, STRINGY(28), FadeOut(flashing - TICRATE, 16), minus);
  }
  if (cv_debug & DEBUG_ZELKIN) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(left % TICRATE * 100 / TICRATE));
    V_DrawString(BASEVIDWIDTH / 2 + ZelkinNumWidth(seconds) / 2 + 4, STRINGY(20), 0, text);
    DrawPowerTimers();
  }
}

void DrawValueLine(INT32 y, const char *label, INT32 value, INT32 flags) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  V_DrawString(112, STRINGY(y), flags, label);
  V_DrawRightAlignedString(208, STRINGY(y), flags, text);
}

// The end of a mare: rings (orbs in a special stage) and their bonus, the
// mare's score, a new record, and its grade where the map has grades.
void DrawTally(INT32 flags) {
  DrawValueLine(140, SpecialStage() ? "ORBS:" : "RINGS:", stplyr->finishedrings, flags);
  DrawValueLine(148, "BONUS:", stplyr->finishedrings * 50, flags);
  DrawZelkinNum(208, STRINGY(160), flags, stplyr->lastmarescore);
  const UINT8 mare = stplyr->lastmare;
  if (!multiplayer && stplyr->lastmarescore >= G_GetBestZelkinScore(gamemap, static_cast<UINT8>(mare + 1)))
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(184), flags | V_YELLOWMAP, "* NEW RECORD *");
  if (P_HasGrades(gamemap, static_cast<UINT8>(mare + 1))) {
    const UINT8 grade = P_GetGrade(stplyr->lastmarescore, gamemap, mare);
    if (grade < 7 && ngradeletters[grade]) V_DrawScaledPatch(220, STRINGY(160), flags, ngradeletters[grade]);
  }
}

void DrawBonusText() {
  if (!stplyr->texttimer) return;
  const INT32 flags = FadeOut(stplyr->texttimer, 16);
  switch (stplyr->textvar) {
    case 1:
      V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(52), flags, "GET TO THE GOAL!");
      V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(60), flags, "SCORE MULTIPLIER START!");
      if (stplyr->bonustime) {
        const INT32 seconds = static_cast<INT32>(stplyr->zelkintime / TICRATE);
        DrawValueLine(140, "TIME:", seconds, flags);
        DrawValueLine(148, "BONUS:", seconds * 100, flags);
      }
      break;
    case 2:
    case 3: {
      const INT32 needed = stplyr->capsule ? stplyr->capsule->health : 0;
      char text[64];
      std::snprintf(text, sizeof text, "\x80GET \x82%d\x80 %s%s%s!", static_cast<int>(needed),
                    stplyr->textvar == 3 ? "MORE " : "", SpecialStage() ? "SPHERE" : "RING", needed >= 2 ? "S" : "");
      V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(60), flags, text);
      break;
    }
    case 4: DrawTally(flags); break;
    default: break;
  }
}

}  // namespace

void ST_drawZelkinHUD() {
  if (LUA_HudEnabled(hud_zelkinlink)) DrawLinkChain();
  if (LUA_HudEnabled(hud_zelkindrill)) DrawDrillBar();
  if (gametype == GT_RACE || gametype == GT_COMPETITION) {
    if (LUA_HudEnabled(hud_score)) ST_drawScore();
    if (LUA_HudEnabled(hud_time)) ST_drawTime();
    return;
  }
  if (LUA_HudEnabled(hud_zelkinrings)) DrawSpheres();
  if (LUA_HudEnabled(hud_zelkinscore)) DrawScore();
  if (LUA_HudEnabled(hud_zelkintime)) DrawMareTime();
  if (LUA_HudEnabled(hud_zelkinrecords)) DrawBonusText();
}
