// The status overlay's items of particular game types and situations: the
// countdown and "OVERTIME!", the tag banner, the flag display, the special
// stage's ring target and timer, the emerald radar, the viewpoint line and
// the drowning countdown.
#include <cstdio>

#include "d_net.h"
#include "cvar.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "d_netgame.h"
#include "g_gametype.h"
#include "hu_stuff.h"
#include "info.h"
#include "m_cond.h"
#include "m_menu.h"
#include "p_camchase.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "s_sound.h"
#include "screen.h"
#include "st_internal.h"
#include "st_pics.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Draws the overlay items that depend on the game type or on the situation of the shown player,
// stplyr. The drawers do not rely on each other: each reads the game's globals afresh and keeps
// nothing between frames. The two finders share one path, from a target's distance through
// ST_RadarSignal to an icon and a beep interval, and end with at most one beep for all their
// targets. Tic counts are divided by TICRATE for display, which drops the part second, so a count
// reads 0 during its last second.
void DrawHalfScale(INT32 x, INT32 y, INT32 flags, patch_t *pic) {
  V_DrawFixedPatch(x << FRACBITS, y << FRACBITS, FRACUNIT / 2, flags, pic, nullptr);
}

void DrawNumberAt(const hudinfo_t &at, INT32 num) {
  V_DrawTallNum(SCX(at.x), SCY(at.y), V_NOSCALESTART | V_HUDTRANS, num);
}

}  // namespace

void ST_drawCountdown() {
  if (countdown) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(countdown / TICRATE));
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(176), 0, text);
  }
  // Overtime starts once the time limit has passed by more than half a second.
  const bool overtime = G_RingSlingerGametype() && cv_overtime.value && timelimitintics &&
                        leveltime > timelimitintics + 17;
  // Shown in even seconds of level time and hidden in odd ones, which makes it blink.
  if (overtime && !((leveltime / TICRATE) & 1))
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(splitscreen ? 168 : 184), 0, "OVERTIME!");
}

void ST_drawTagBanner() {
  const bool it = (stplyr->pflags & PF_TAGIT) != 0;
  const INT32 liney = STRINGY(splitscreen ? 168 : 184);
  const INT32 secondsy = STRINGY(splitscreen ? 184 : 192);
  const tic_t hidetics = static_cast<tic_t>(hidetime) * TICRATE;
  const char *line;
  // -1 means that no number is drawn; it stays so after the hide time when there is no time limit.
  INT32 seconds = -1;
  // Tic counts are compared before they are subtracted, here and for the time limit below, so a
  // difference cannot drop below zero. Past the limit the number stays at 0.
  if (leveltime < hidetics) {
    seconds = static_cast<INT32>((hidetics - leveltime) / TICRATE);
    if (stplyr->spectator) line = "HIDE TIME REMAINING:";
    else if (it) line = "WAITING FOR PLAYERS TO HIDE...";
    else if (gametype == GT_HIDEANDSEEK) line = "HIDE BEFORE TIME RUNS OUT!";
    else line = "FLEE BEFORE YOU ARE HUNTED!";
  } else {
    if (timelimitintics)
      seconds = leveltime < timelimitintics ? static_cast<INT32>((timelimitintics - leveltime) / TICRATE) : 0;
    if (it) line = "YOU'RE IT!";
    else line = timelimitintics ? "TIME REMAINING:" : "NO TIME LIMIT";
  }
  V_DrawCenteredString(BASEVIDWIDTH / 2, liney, 0, line);
  if (seconds >= 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", seconds);
    V_DrawCenteredString(BASEVIDWIDTH / 2, secondsy, 0, text);
  }
}

void ST_drawCTFHUD() {
  const INT32 icony = STRINGY(splitscreen ? 160 : 176);
  if (rflagico) DrawHalfScale(256, icony, V_HUDTRANS, rflagico);
  if (bflagico) DrawHalfScale(288, icony, V_HUDTRANS, bflagico);
  // A carried flag greys out its icon.
  const INT32 carriedy = STRINGY(splitscreen ? 156 : 174);
  UINT16 found = 0;
  for (INT32 i = 0; i < MAXPLAYERS && found != (GF_REDFLAG | GF_BLUEFLAG); i++) {
    if (!playeringame[i]) continue;
    // Flags already in found are masked out, so each icon is greyed once, and the loop ends early
    // when both carriers are known.
    const UINT16 flags = players[i].gotflag & ~found;
    if ((flags & GF_REDFLAG) && nonicon) V_DrawScaledPatch(256, carriedy, 0, nonicon);
    if ((flags & GF_BLUEFLAG) && nonicon) V_DrawScaledPatch(288, carriedy, 0, nonicon);
    found |= flags & (GF_REDFLAG | GF_BLUEFLAG);
  }
  patch_t *got = (stplyr->gotflag & GF_REDFLAG) ? gotrflag : (stplyr->gotflag & GF_BLUEFLAG) ? gotbflag : nullptr;
  if (got) {
    if (splitscreen)
      DrawHalfScale(312, STRINGY(24) + 42, V_SNAPTORIGHT | V_SNAPTOTOP | V_HUDTRANS, got);
    else
      V_DrawScaledPatch(304, 108, V_SNAPTORIGHT | V_SNAPTOTOP | V_HUDTRANS, got);
  }
  // A dropped flag shows the seconds until it goes home.
  struct Dropped {
    mobj_t *flag;
    INT32 x;
  };
  for (const Dropped &d : {Dropped{redflag, 268}, Dropped{blueflag, 300}}) {
    // A flag without a running fuse has no return time to show.
    if (!d.flag || d.flag->fuse <= 0) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(d.flag->fuse / TICRATE));
    V_DrawCenteredString(d.x, STRINGY(184), V_YELLOWMAP | V_HUDTRANS, text);
  }
}

void ST_drawSpecialStageHUD() {
  if (totalrings > 0) {
    DrawNumberAt(hudinfo[splitscreen ? HUD_SS_TOTALRINGS_SPLIT : HUD_SS_TOTALRINGS], totalrings);
    // During the first five seconds of the stage the target is shown a second time, together with
    // the getall picture.
    if (leveltime < 5 * TICRATE && getall) {
      const hudinfo_t &at = hudinfo[HUD_GETRINGS];
      V_DrawScaledPatch(SCX(at.x), SCY(at.y), V_NOSCALESTART | V_HUDTRANS, getall);
      DrawNumberAt(hudinfo[HUD_GETRINGSNUM], totalrings);
    }
  }
  if (sstimer > 0) {
    const hudinfo_t &at = hudinfo[HUD_TIMELEFT];
    V_DrawString(at.x, STRINGY(at.y), V_HUDTRANS, "TIME LEFT");
    DrawNumberAt(hudinfo[HUD_TIMELEFTNUM], sstimer / TICRATE);
  } else if (timeup) {
    const hudinfo_t &at = hudinfo[HUD_TIMEUP];
    V_DrawScaledPatch(SCX(at.x), SCY(at.y), V_NOSCALESTART | V_HUDTRANS, timeup);
  }
}

// The first band whose bound lies above the distance wins, so the table must stay in ascending
// order. A distance of 600 units fails 128 and 512, passes 1024 and gives icon 4 with an interval
// of 20 tics. Bounds are exclusive, so exactly 128 already gives icon 5. From 3072 on the icon is
// 1 and there is no beep.
radarsignal_t ST_RadarSignal(fixed_t distance) {
  struct Band {
    fixed_t below;
    radarsignal_t signal;
  };
  static constexpr Band BANDS[] = {
      {128 * FRACUNIT, {6, 5}},   {512 * FRACUNIT, {5, 10}},  {1024 * FRACUNIT, {4, 20}},
      {2048 * FRACUNIT, {3, 30}}, {3072 * FRACUNIT, {2, 35}},
  };
  for (const Band &b : BANDS)
    if (distance < b.below) return b.signal;
  return {1, 0};
}

namespace {

// One finder icon at x offset `xoffset` from HUNTPICS: "HOMING" or "HOMITM"
// and the number of the target's distance band; the shortest beep interval
// of the frame is kept in `beep`.
void DrawFinderIcon(const mobj_t *target, const char *prefix, INT32 xoffset, tic_t *beep) {
  // The approximation is applied twice, first to x and y and then to that result and the height
  // difference, to get a distance in three dimensions. The caller must have checked stplyr->mo.
  const fixed_t flat = P_AproxDistance(stplyr->mo->x - target->x, stplyr->mo->y - target->y);
  const radarsignal_t s = ST_RadarSignal(P_AproxDistance(flat, stplyr->mo->z - target->z));
  char name[9];
  std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(s.icon));
  if (patch_t *pic = ST_HudPic(name)) {
    const hudinfo_t &at = hudinfo[HUD_HUNTPICS];
    V_DrawScaledPatch(SCX(at.x + xoffset), SCY(at.y), V_NOSCALESTART | V_HUDTRANS, pic);
  }
  // Zero means no beep, so it must not win as the smallest: intervals of 0, 20 and 10 leave 10.
  // The interval counts even when the picture is missing.
  if (s.beep && (!*beep || s.beep < *beep)) *beep = s.beep;
}

// Without a target in range there is no interval, and no beep.
void Beep(tic_t interval) {
  // The sound falls on tics divisible by the interval: 20, 40, 60 for an interval of 20. The
  // interval is tested first because a modulo by zero is undefined, and leveltime 0 is left out
  // because it is divisible by every interval. An open menu silences the beep only outside net
  // games.
  if (interval && !paused && !(menuactive && !netgame) && leveltime && leveltime % interval == 0)
    S_StartSound(nullptr, sfx_emfind);
}

// The emblem a placed emblem object stands for, when the finder looks for
// it: an uncollected emblem of the map's own (global or skin) kind.
bool SoughtEmblem(const mobj_t *mo) {
  // health holds the emblem's number counted from 1, so it is checked against both limits before
  // health - 1 is used as an index.
  if (mo->type != MT_EMBLEM || mo->health < 1 || mo->health > numemblems || mo->health > MAXEMBLEMS) return false;
  const emblem_t &em = emblemlocations[mo->health - 1];
  return !em.collected && (em.type == ET_GLOBAL || em.type == ET_SKIN);
}

}  // namespace

void ST_drawEmeraldRadar() {
  if (!stplyr->mo) return;
  tic_t beep = 0;
  const INT32 offsets[3] = {-20, 0, 20};
  mobj_t *const targets[3] = {hunt1, hunt2, hunt3};
  // Every target has a fixed place, so the other icons stay put when one is gone.
  for (INT32 i = 0; i < 3; i++)
    if (targets[i] && targets[i]->health > 0) DrawFinderIcon(targets[i], "HOMING", offsets[i], &beep);
  Beep(beep);
}

void ST_drawEmblemFinder() {
  if (!stplyr->mo) return;
  constexpr INT32 MOST = 16;
  const mobj_t *found[MOST];
  INT32 count = 0;
  P_ForEachMobj([&](const mobj_t *mo) {
    // The result turns false with the sixteenth emblem, to end the walk before found is overrun.
    if (SoughtEmblem(mo)) found[count++] = mo;
    return count < MOST;
  });
  // The icons are spread 20 apart, centred on HUNTPICS.
  tic_t beep = 0;
  // One icon gets offset 0, two get -10 and 10, three get -20, 0 and 20.
  for (INT32 i = 0; i < count; i++) DrawFinderIcon(found[i], "HOMITM", 20 * i - 10 * (count - 1), &beep);
  Beep(beep);
}

void ST_drawViewpoint() {
  V_DrawCenteredString(53, 120, 0, "Viewpoint:");
  char name[13];
  // Cut to 12 characters. The index is a pointer difference, so stplyr must point into players.
  std::snprintf(name, sizeof name, "%s", player_names[stplyr - players]);
  V_DrawCenteredString(53, 136, 0, name);
}

void ST_drawDrowning() {
  const INT32 left = stplyr->powers[pw_underwater] ? stplyr->powers[pw_underwater] : stplyr->powers[pw_spacetime];
  struct Window {
    INT32 from, to;
    const char *pic;
  };
  // Both ends are inclusive and the windows leave gaps, so the picture comes and goes: 386 to 351
  // tics left show DRWNF0, 350 to 317 nothing, and 316 brings DRWNE0. A count of 0 matches no
  // window.
  static constexpr Window WINDOWS[] = {
      {351, 386, "DRWNF0"}, {281, 316, "DRWNE0"}, {211, 246, "DRWND0"},
      {141, 176, "DRWNC0"}, {71, 106, "DRWNB0"},  {2, 36, "DRWNA0"},
  };
  for (const Window &w : WINDOWS) {
    if (left < w.from || left > w.to) continue;
    if (patch_t *pic = ST_HudPic(w.pic)) V_DrawScaledPatch(160, 60, V_40TRANS, pic);
    return;
  }
}

INT32 ST_SeenameColour(const player_t *viewer, const player_t *seen) {
  switch (cv_seenames.value) {
    case 2:  // Team
      if (!G_GametypeHasTeams()) return 0;
      // Any team other than 1 gets blue here.
      return seen->ctfteam == 1 ? V_REDMAP : V_BLUEMAP;
    case 3:  // Ally/Foe
      // Without teams everyone seen in a ring-slinger game is a foe; outside those games everyone
      // is an ally.
      if (G_RingSlingerGametype() && (!G_GametypeHasTeams() || seen->ctfteam != viewer->ctfteam)) return V_REDMAP;
      return V_GREENMAP;
    default:  // Colorless
      return 0;
  }
}

void ST_drawSeenames() {
  if (!cv_seenames.value || !cv_allowseenames.value || displayplayer != consoleplayer || !seenplayer) return;
  const INT32 seen = static_cast<INT32>(seenplayer - players);
  if (seen < 0 || seen >= MAXPLAYERS) return;
  V_DrawCenteredString(BASEVIDWIDTH / 2, 115, V_HUDTRANSHALF | ST_SeenameColour(&players[consoleplayer], seenplayer),
                       player_names[seen]);
}

void ST_drawNetMessages() {
  if (!netgame || splitscreen || stplyr != &players[consoleplayer]) return;
  static constexpr const char *WATCH = "Press F12 to watch another player.";
  char text[40];
  // The first case that applies returns, so the order decides which message wins: out of lives,
  // hiding, waiting to respawn, then spectating. Several of them use row 132 and would overprint
  // each other without the returns.
  if (G_GametypeUsesLives() && stplyr->lives <= 0 && countdown != 1) {
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(132), 0, WATCH);
    return;
  }
  const bool hiding = gametype == GT_HIDEANDSEEK && !(stplyr->pflags & PF_TAGIT) &&
                      leveltime >= static_cast<tic_t>(hidetime) * TICRATE;
  if (hiding && !stplyr->spectator) {
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(116), 0, "You cannot move while hiding.");
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(132), 0, WATCH);
    return;
  }
  if (ST_RespawnLine(stplyr, text, sizeof text)) {
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(RESPAWNLINE_Y), V_HUDTRANSHALF, text);
    return;
  }
  if (stplyr->spectator) {
    const char *enter = G_GametypeHasTeams() ? "Press Fire to be assigned to a team." : "Press Fire to enter the game.";
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(60), V_HUDTRANSHALF, "You are a spectator.");
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(132), V_HUDTRANSHALF, enter);
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(148), V_HUDTRANSHALF, WATCH);
    V_DrawCenteredString(BASEVIDWIDTH / 2, STRINGY(164), V_HUDTRANSHALF, "Press Jump to float and Spin to sink.");
  }
}

boolean ST_RespawnLine(const player_t *p, char *text, size_t size) {
  // On false the buffer is left unwritten, so the caller must test the result before using text.
  if (G_PlatformGametype() || p->playerstate != PST_DEAD || p->lives <= 0) return false;
  // With a respawn time of 3 and two seconds' worth of tics in deadtimer, left is 1 and the line
  // says "1 second."; at 0 it asks for Jump. Spectators skip the wait.
  const INT32 left = cv_respawntime.value - p->deadtimer / TICRATE;
  if (p->spectator || left <= 0) std::snprintf(text, size, "Press Jump to respawn.");
  else std::snprintf(text, size, "Respawn in: %d second%s.", static_cast<int>(left), left == 1 ? "" : "s");
  return true;
}
