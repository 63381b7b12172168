// The console commands that act on this host alone: replays and movies, the
// camera, position tools for level testers, map and music information,
// scores and time, retrying, leaving the game, cheat status, and the
// on-change routines of a few variables. None of them sends a net command.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "f_finale.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_metal.h"
#include "g_state.h"
#include "m_cond.h"
#include "m_menu.h"
#include "m_misc.h"
#include "m_screenshot.h"
#include "p_camchase.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "r_geometry.h"
#include "r_main.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

// The commands share one pattern: check the game state and the arguments, print a refusal or the
// usage text and return, and only then call into the engine. The two teleports pass through the
// same steps: permission, option parsing, a test of the target room, a clamp of the height and the
// move itself. The on-change routines run after a variable already has its new value, so they
// refuse it by writing an accepted one back. Little is kept between calls here; the sound test
// remembers its last row to know which way the player is stepping.
constexpr const char *kNeedLevel = "You must be in a level to use this.\n";
constexpr const char *kNeedSingle = "This only works in single player.\n";
constexpr const char *kNeedNetgame = "This only works in a netgame.\n";

// Map coordinates that a teleport accepts, in whole units.
constexpr INT64 kMaxCoord = 32767;

// A replay also runs in GS_LEVEL, so demoplayback is excluded; commands that test this refuse
// while a demo plays.
bool InLevel() { return gamestate == GS_LEVEL && !demoplayback; }

// The console player's object, or null.
mobj_t *MyMobj() {
  // The player can still point at an object that was already removed, so a non-null pointer alone
  // is not enough. Callers get null in both cases.
  mobj_t *mo = players[consoleplayer].mo;
  return mo && !P_MobjWasRemoved(mo) ? mo : nullptr;
}

// The header of the current map, or null.
const mapheader_t *CurrentHeader() {
  // Map numbers start at 1 and the array at 0, so map 1 has its header at index 0. The entry
  // itself may be null, which is why callers test the result.
  return P_ValidMapNumber(gamemap) ? mapheaderinfo[gamemap - 1] : nullptr;
}

}  // namespace

// ---- Replays and movies ----

void Command_Playdemo_f() {
  // The count includes the command word, so 2 means exactly one argument.
  if (COM_Argc() != 2) {
    CONS_Printf("playdemo <demoname>: playback a demo\n");
    return;
  }
  if (netgame) {
    CONS_Printf("You can't play a demo while in a netgame.\n");
    return;
  }
  // Only a replay that is playing stops: "timedemo" hands its replay to
  // this command with the timing run already set up.
  if (demoplayback) G_StopDemo();
  G_StopMetalDemo();
  char name[256];
  // Copies the name out of the command's arguments and cuts it to 255 characters plus the
  // terminator.
  std::snprintf(name, sizeof name, "%s", COM_Argv(1));
  CONS_Printf("Playing back demo '%s'.\n", name);
  G_DoPlayDemo(name);
}

void Command_Timedemo_f() {
  if (COM_Argc() != 2) {
    CONS_Printf("timedemo <demoname>: time a demo\n");
    return;
  }
  if (netgame) {
    CONS_Printf("You can't play a demo while in a netgame.\n");
    return;
  }
  // Unlike playdemo, this stops unconditionally. It has to come before G_TimeDemo, which sets up
  // the timing run that a later stop would end.
  G_StopDemo();
  G_StopMetalDemo();
  char name[256];
  std::snprintf(name, sizeof name, "%s", COM_Argv(1));
  CONS_Printf("Timing demo '%s'.\n", name);
  G_TimeDemo(name);
}

void Command_Stopdemo_f() {
  G_CheckDemoStatus();
  CONS_Printf("Stopped demo.\n");
}

void Command_StartMovie_f() { M_StartMovie(); }
void Command_StopMovie_f() { M_StopMovie(); }

void Command_Playintro_f() {
  if (!netgame) F_StartIntro();
}

// ---- Camera and position tools ----

void Command_ResetCamera_f() { P_ResetCamera(&players[displayplayer], &camera); }

namespace {

// One "-x"/"-y"/"-z" option: whether it was given and its whole value.
struct TeleportAxis {
  // Tells an option left out from one given as 0. The absolute teleport needs the difference; the
  // relative one simply uses the 0 left in value as "no offset".
  bool given = false;
  INT64 value = 0;
};

// Reads the option `flag`; false (with nothing read) when its value is no
// whole number within the map's coordinates.
bool ReadAxis(const char *flag, TeleportAxis *axis) {
  // Position 0 is the command word, so 0 can mean "not given". That counts as success, and the
  // caller decides whether the axis was required.
  const size_t at = COM_CheckParm(flag);
  if (!at) return true;
  axis->given = true;
  return M_ParseWhole(COM_Argv(at + 1), -kMaxCoord, kMaxCoord, &axis->value);
}

// The checks both teleports make; false after the refusal is printed.
bool TeleportAllowed(const char *usage) {
  if (!cv_debug && !devparm) {
    CONS_Printf("DEVMODE must be enabled.");
    return false;
  }
  if (netgame) {
    CONS_Printf("%s", kNeedSingle);
    return false;
  }
  // Three words are one option with its value, seven are all three options. "teleport -x 10"
  // therefore passes here and is refused later for its missing Y.
  if (COM_Argc() < 3 || COM_Argc() > 7) {
    CONS_Printf("%s", usage);
    return false;
  }
  return true;
}

// The sector at (x, y) when the object fits between its floor and ceiling.
sector_t *RoomAt(const mobj_t *mo, fixed_t x, fixed_t y) {
  const subsector_t *ss = R_PointInSubsector(x, y);
  if (!ss || !ss->sector) return nullptr;
  sector_t *sec = ss->sector;
  // The difference is taken in 64 bits because it can exceed a fixed_t: a ceiling at 20000 over a
  // floor at -20000 is 40000 units. An object exactly as tall as the room still fits.
  if (INT64{sec->ceilingheight} - sec->floorheight < mo->height) return nullptr;
  return sec;
}

// Expects a sector that RoomAt accepted, so that top is not below the floor; the result then lies
// between floor and ceiling and the cast loses nothing. With a floor at 0, a ceiling at 128 and a
// height of 48, top is 80: a z of 100 becomes 80 and a z of -5 becomes 0.
fixed_t ClampHeight(INT64 z, const sector_t *sec, const mobj_t *mo) {
  const INT64 top = INT64{sec->ceilingheight} - mo->height;
  return static_cast<fixed_t>(z < sec->floorheight ? sec->floorheight : z > top ? top : z);
}

void MoveThere(mobj_t *mo, fixed_t x, fixed_t y, fixed_t z) {
  // P_MapStart and P_MapEnd must stay paired around the move, so no return may be added between
  // them.
  P_MapStart();
  if (P_TeleportMove(mo, x, y, z))
    S_StartSound(mo, sfx_mixup);
  else
    CONS_Alert(CONS_WARNING, "Unable to teleport to that spot!\n");
  P_MapEnd();
}

}  // namespace

void Command_Teleport_f() {
  constexpr const char *usage = "teleport -x <value> -y <value> -z <value>: teleport to a location\n";
  if (!TeleportAllowed(usage)) return;
  mobj_t *mo = MyMobj();
  if (!mo) return;
  TeleportAxis ax, ay, az;
  if (!ReadAxis("-x", &ax) || !ReadAxis("-y", &ay) || !ReadAxis("-z", &az)) {
    CONS_Printf("%s", usage);
    return;
  }
  if (!ax.given || !ay.given) {
    CONS_Alert(CONS_NOTICE, "%s value not specified\n", ax.given ? "Y" : "X");
    return;
  }
  // ReadAxis has limited both values to 32767, and 32767 * 65536 = 2147418112 still fits a 32-bit
  // fixed_t.
  const fixed_t x = static_cast<fixed_t>(ax.value * FRACUNIT), y = static_cast<fixed_t>(ay.value * FRACUNIT);
  const sector_t *sec = RoomAt(mo, x, y);
  if (!sec) {
    CONS_Alert(CONS_NOTICE, "Not a valid location.\n");
    return;
  }
  // A height that was typed is pulled into the room; without "-z" the object lands on the floor.
  // The message below prints this final height, not the typed one.
  const fixed_t z = az.given ? ClampHeight(az.value * FRACUNIT, sec, mo) : sec->floorheight;
  CONS_Printf("Teleporting to %d, %d, %d...\n", static_cast<int>(ax.value), static_cast<int>(ay.value),
              static_cast<int>(z >> FRACBITS));
  MoveThere(mo, x, y, z);
}

// Options left out count as an offset of 0, so "rteleport -z 64" only changes the height. X and Y
// are summed in whole units, which drops the fraction of the old position: 100.5 with "-x 10"
// gives 110.
void Command_RTeleport_f() {
  constexpr const char *usage = "rteleport -x <value> -y <value> -z <value>: relative teleport to a location\n";
  if (!TeleportAllowed(usage)) return;
  mobj_t *mo = MyMobj();
  if (!mo) return;
  TeleportAxis ax, ay, az;
  if (!ReadAxis("-x", &ax) || !ReadAxis("-y", &ay) || !ReadAxis("-z", &az)) {
    CONS_Printf("%s", usage);
    return;
  }
  // The target is summed in 64 bits and must still be a map coordinate.
  const INT64 tx = (mo->x >> FRACBITS) + ax.value, ty = (mo->y >> FRACBITS) + ay.value;
  // Each offset is in range on its own, but the sum may not be: from 30000, "-x 5000" gives 35000,
  // which would overflow when turned into fixed_t.
  if (tx < -kMaxCoord || tx > kMaxCoord || ty < -kMaxCoord || ty > kMaxCoord) {
    CONS_Alert(CONS_NOTICE, "Not a valid location.\n");
    return;
  }
  const fixed_t x = static_cast<fixed_t>(tx * FRACUNIT), y = static_cast<fixed_t>(ty * FRACUNIT);
  const sector_t *sec = RoomAt(mo, x, y);
  if (!sec) {
    CONS_Alert(CONS_NOTICE, "Not a valid location.\n");
    return;
  }
  // Without "-z" the object keeps its height, as far as the new room allows.
  const fixed_t z = ClampHeight(INT64{mo->z} + az.value * FRACUNIT, sec, mo);
  // X and Y are shown as typed, but Z as the distance really moved after the clamp.
  CONS_Printf("Teleporting by %d, %d, %d...\n", static_cast<int>(ax.value), static_cast<int>(ay.value),
              static_cast<int>((INT64{z} - mo->z) >> FRACBITS));
  MoveThere(mo, x, y, z);
}

void Command_JumpToAxis_f() {
  if (!cv_debug) {
    CONS_Printf("DEVMODE must be enabled.\n");
    return;
  }
  INT64 axis = 0;
  // The parser's limits are those of INT32, which keeps the cast in the last call lossless.
  if (COM_Argc() != 2 || !M_ParseWhole(COM_Argv(1), INT32_MIN, INT32_MAX, &axis)) {
    CONS_Printf("jumptoaxis <axisnum>: Jump to axis within current mare.\n");
    return;
  }
  // Only a flying player has axes to jump between.
  player_t *p = &players[consoleplayer];
  if (!InLevel() || !MyMobj() || !(p->pflags & PF_ZELKINMODE)) {
    CONS_Printf("%s", kNeedLevel);
    return;
  }
  P_TransferToAxis(p, static_cast<INT32>(axis));
}

// ---- Map and music information ----

void Command_Showmap_f() {
  if (!InLevel()) {
    CONS_Printf("%s", kNeedLevel);
    return;
  }
  const mapheader_t *header = CurrentHeader();
  const char *title = header ? header->levelname : "";
  // An act number of 0 means the map has none, so the title is printed alone.
  if (header && header->actnum)
    CONS_Printf("%s (%d): %s %d\n", G_BuildMapName(gamemap), gamemap, title, header->actnum);
  else
    CONS_Printf("%s (%d): %s\n", G_BuildMapName(gamemap), gamemap, title);
}

void Command_Mapmd5_f() {
  if (!InLevel()) {
    CONS_Printf("%s", kNeedLevel);
    return;
  }
  char hex[33];
  // Each pass writes two digits and a terminator that the next pass overwrites; the last
  // terminator lands in hex[32], hence the 33 bytes.
  for (int i = 0; i < 16; i++) std::snprintf(hex + 2 * i, 3, "%02x", mapmd5[i]);
  CONS_Printf("%s: %s\n", G_BuildMapName(gamemap), hex);
}

void Command_Skynum_f() {
  if (!cv_debug) {
    CONS_Printf("DEVMODE must be enabled.\n");
    CONS_Printf("If you want to change the sky interactively on a map, use the linedef executor feature instead.\n");
    return;
  }
  if (netgame || multiplayer) {
    CONS_Printf("%s", kNeedSingle);
    return;
  }
  INT64 sky = 0;
  // A missing, negative or malformed number falls through to the usage line.
  if (COM_Argc() == 2 && M_ParseWhole(COM_Argv(1), 0, INT32_MAX, &sky)) {
    CONS_Printf("Previewing sky %s...\n", COM_Argv(1));
    P_SetupLevelSky(static_cast<INT32>(sky), false);
    return;
  }
  CONS_Printf("skynum <sky#>: change the sky\n");
}

namespace {

constexpr INT64 kMaxMusicSlot = 1050;
// The track sits above the 16 bits of the slot in mapmusic; 15 bits are the most that keep the
// INT32 positive.
constexpr INT64 kMaxTrack = 32767;

void TunesUsage() {
  CONS_Printf("tunes <slot #/map name/\"default\"> <speed> <track>:\n");
  CONS_Printf("Play a music slot at a set speed (\"1\" being normal speed).\n");
  CONS_Printf("If the format supports multiple songs, you can specify which one to play.\n");
}

}  // namespace

// Everything is checked before mapmusic changes, so a refused command leaves the music alone. Slot
// and track are packed into one number: slot 5 with a typed track 3 is stored as 5 | (2 << 16) =
// 131077.
void Command_Tunes_f() {
  const size_t argc = COM_Argc();
  if (argc < 2) {
    TunesUsage();
    CONS_Printf("The current tune is: %d\nThe current track is: %d\n", mapmusic & 0xFFFF,
                (mapmusic >> 16) & 0x7FFF);
    return;
  }
  const char *what = COM_Argv(1);
  INT64 slot = 0, track = 0;
  // Tested before the map names, because "default" begins with a letter too and would be read as a
  // map code.
  if (!strcasecmp(what, "default")) {
    const mapheader_t *header = CurrentHeader();
    if (!InLevel() || !header) {
      CONS_Printf("%s", kNeedLevel);
      return;
    }
    slot = header->musicslot;
    track = header->musicslottrack;
  } else if ((what[0] >= 'A' && what[0] <= 'Z') || (what[0] >= 'a' && what[0] <= 'z')) {
    slot = M_MapNumber(what[0], what[1]);
  } else if (!M_ParseWhole(what, INT32_MIN, INT32_MAX, &slot)) {
    TunesUsage();
    return;
  }
  // Numbers of the whole INT32 range get this far, so one that is too large is told the valid
  // slots instead of the general usage.
  if (slot < 0 || slot > kMaxMusicSlot) {
    CONS_Alert(CONS_NOTICE, "Valid slots are 1 to %d, or 0 to stop music\n", static_cast<int>(kMaxMusicSlot));
    return;
  }
  if (argc > 3) {
    INT64 given = 0;
    // Players count tracks from 1 and mapmusic from 0, so the accepted range is one higher than
    // the stored one.
    if (!M_ParseWhole(COM_Argv(3), 1, kMaxTrack + 1, &given)) {
      TunesUsage();
      return;
    }
    track = given - 1;
  }
  // A typed track is already in range; this catches one taken from the map header.
  if (track < 0 || track > kMaxTrack) track = 0;
  mapmusic = static_cast<INT32>(slot | (track << 16));
  if (slot == 0) {
    S_StopMusic();
  } else {
    S_ChangeMusic(static_cast<UINT32>(mapmusic), true);
  }
  if (argc > 2) {
    const float speed = std::strtof(COM_Argv(2), nullptr);
    // strtof returns 0 for a word that is no number, so such a word, like a negative or infinite
    // speed, leaves the speed unchanged.
    if (std::isfinite(speed) && speed > 0.0f) S_SpeedMusic(speed);
  }
}

// ---- Scores, time, display ----

void Command_ShowScores_f() {
  if (!netgame && !multiplayer) {
    CONS_Printf("%s", kNeedNetgame);
    return;
  }
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) CONS_Printf("%s's score is %u\n", player_names[i], players[i].score);
  CONS_Printf("The pointlimit is %d\n", cv_pointlimit.value);
}

void Command_ShowTime_f() {
  if (!netgame && !multiplayer) {
    CONS_Printf("%s", kNeedNetgame);
    return;
  }
  // The division is done in doubles to keep parts of a second; whole numbers would cut them off.
  CONS_Printf("The current time is %f.\nThe timelimit is %f\n", static_cast<double>(leveltime) / TICRATE,
              static_cast<double>(timelimitintics) / TICRATE);
}

void Command_Displayplayer_f() { CONS_Printf("Displayplayer is %d\n", displayplayer); }

void Command_ShowGametype_f() { CONS_Printf("Current gametype is %d\n", gametype); }

// ---- Game flow ----

void Command_Retry_f() {
  if (gamestate != GS_LEVEL && gamestate != GS_INTERMISSION) {
    CONS_Printf("%s", kNeedLevel);
    return;
  }
  if (netgame || multiplayer) {
    CONS_Printf("%s", kNeedSingle);
    return;
  }
  // The life in play counts as one, so a retry needs at least 2.
  if (players[consoleplayer].lives <= 1) {
    CONS_Printf("You can't retry without any lives remaining!\n");
    return;
  }
  if (G_IsSpecialStage(gamemap)) {
    CONS_Printf("You can't retry special stages!\n");
    return;
  }
  M_ClearMenus(true);
  G_SetRetryFlag();
}

void Command_ExitGame_f() {
  D_QuitNetGame();
  CL_Reset();
  CV_ClearChangedFlags();
  for (INT32 i = 0; i < MAXPLAYERS; i++) CL_ClearPlayer(i);
  // Plain assignment runs no on-change routine, so SplitScreen_OnChange is called by hand.
  splitscreen = false;
  SplitScreen_OnChange();
  botingame = false;
  botskin = 0;
  cv_debug = 0;
  emeralds = 0;
  if (!modeattacking) D_StartTitle();
}

void Command_Cheats_f() {
  if (COM_CheckParm("off")) {
    if (!netgame) {
      CV_ResetCheatNetVars();
      return;
    }
    // In a net game every host must agree: the server or the admin resets
    // the variables through their net commands.
    if (!server && consoleplayer != adminplayer) {
      CONS_Printf("Only the server can use this.\n");
      return;
    }
    // Only cheat variables whose text differs from the default are set, which avoids needless
    // changes for the others.
    for (consvar_t *var = consvar_vars; var; var = var->next)
      if ((var->flags & CV_CHEAT) && std::strcmp(var->string, var->defaultvalue)) CV_Set(var, var->defaultvalue);
    return;
  }
  if (CV_CheatsEnabled()) {
    CONS_Printf("At least one CHEAT-marked variable has been changed -- Cheats are enabled.\n");
    CONS_Printf("Type CHEATS OFF to reset all cheat variables to default.");
  } else {
    CONS_Printf("No CHEAT-marked variables are changed -- Cheats are disabled.\n");
  }
}

// ---- On-change routines ----

void NetTimeout_OnChange() { connectiontimeout = static_cast<tic_t>(cv_nettimeout.value); }

void DummyConsvar_OnChange() {
  // Only the value 1 triggers the action. It is then put back to 0 so that the next 1 counts as a
  // change, and a call for that 0 ends here.
  if (cv_dummyconsvar.value != 1) return;
  CV_StealthSetValue(&cv_dummyconsvar, 0);
  CV_ClearChangedFlags();
}

void ItemFinder_OnChange() {
  if (!cv_itemfinder.value) return;
  // The unlock is tested before the game mode, so a player without it gets that message even in
  // multiplayer. Both refusals switch the variable off again.
  if (!M_SecretUnlocked(SECRET_ITEMFINDER)) {
    CONS_Printf("You haven't earned this yet.\n");
    CV_StealthSetValue(&cv_itemfinder, 0);
    return;
  }
  if (netgame || multiplayer) {
    CONS_Printf("%s", kNeedSingle);
    CV_StealthSetValue(&cv_itemfinder, 0);
  }
}

namespace {

constexpr INT32 kLastSound = NUMSFX - 1;
// The row the last change settled on, after wrapping and skipping; the next change is compared
// with it.
INT32 lastsoundtest = 0;

bool SoundHasName(INT32 n) { return S_sfx[n].name && S_sfx[n].name[0]; }

}  // namespace

void SoundTest_OnChange() {
  // The unwrapped value gives the direction. Going up from the last row, raw is NUMSFX and the
  // step stays +1, although value wraps to 0; comparing the wrapped value would turn the search
  // around.
  const INT32 raw = cv_soundtest.value;
  INT32 value = raw;
  if (value < 0)
    value = kLastSound;
  else if (value > kLastSound)
    value = 0;
  // A row without a name is stepped over in the direction of the change;
  // one full turn at most.
  const INT32 step = raw < lastsoundtest ? -1 : 1;
  // Stepping down from row 5 onto a nameless row 4 goes on to row 3. The bound ends the loop when
  // no row has a name, which is why the name is tested again before playing.
  for (INT32 tries = 0; tries < NUMSFX && !SoundHasName(value); tries++) {
    value += step;
    if (value < 0) value = kLastSound;
    if (value > kLastSound) value = 0;
  }
  lastsoundtest = value;
  if (value != cv_soundtest.value) {
    CV_StealthSetValue(&cv_soundtest, value);
  }
  S_StopSounds();
  if (SoundHasName(value)) S_StartSound(nullptr, static_cast<sfxenum_t>(value));
}
