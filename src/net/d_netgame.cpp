// Game-control commands: the console side checks rights and preconditions
// and queues an extra-data net command; the handler carries it out on every
// host in the same tic, after checking the sender itself.
#include "d_netgame.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netcmd_internal.h"
#include "d_netplayer.h"
#include "g_game.h"
#include "g_gamedata.h"
#include "g_metal.h"
#include "g_demo.h"
#include "g_gametype.h"
#include "g_level.h"
#include "g_state.h"
#include "lua_script.h"
#include "m_bytes.h"
#include "m_cond.h"
#include "m_menu.h"
#include "m_misc.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_things.h"
#include "s_sound.h"
#include "w_wad.h"
#include "kdf_maincfg.h"

// Set by a D_MapChange call with delay 1, which stores a change without sending it, and cleared by
// a call with another delay on its way to sending.
boolean mapchangepending = false;
// Counts the map changes this host has sent whose command has not run yet: D_MapChange raises it
// just before sending and RunMapcmd lowers it. RunMapcmd tests for zero first, so a host that sent
// nothing stays at 0 instead of going negative.
INT32 chmappending = 0;
// The time limit in tics, kept by the time-limit and hiding-time routines.
UINT32 timelimitintics = 0;
// Copy of cv_autobalance, refreshed by AutoBalance_OnChange.
INT32 autobalance = 0;
// The mode of the scramble that is waiting to be carried out, 0 for none. While it is nonzero,
// TeamScramble_OnChange makes no new plan.
INT16 teamscramble = 0;

namespace {

// Longest map name carried, without its terminator. A name of exactly this length is written with
// no terminator, so the reading side needs the same limit.
constexpr size_t MAXMAPNAME = 128;
// XD_MAP: flags, game type, the name with its terminator, the net game's seed.
constexpr size_t MAXMAPCMD = 2 + MAXMAPNAME + 1 + 4;

// XD_MAP flag bits.
constexpr UINT8 MAPF_ULTIMATE = 1, MAPF_KEEPPLAYERS = 2, MAPF_SKIPCUTSCENE = 4, MAPF_LEVELSELECT = 8;

// These values travel in the five state bits of a team change. In team games 1 and 2 are also the
// values of ctfteam; in tag games TEAM_RED means "it" and TEAM_BLUE "not it".
enum : INT32 { TEAM_SPECTATOR = 0, TEAM_RED = 1, TEAM_BLUE = 2, TEAM_PLAYING = 3 };

// The stored map change: its payload and length.
UINT8 pendingmapcmd[MAXMAPCMD];
// 0 means that no change was ever stored. It is not reset after sending, so the stored payload
// stays available to a later call with delay 2.
size_t pendingmaplen = 0;

bool Singleplayer() { return !netgame && !multiplayer; }
bool InLevelOrIntermission() { return gamestate == GS_LEVEL || gamestate == GS_INTERMISSION; }
// The game types without a point or time limit; they are also the ones where the suicide command
// is allowed.
bool PlatformGametype(INT32 type) { return type == GT_COOP || type == GT_COMPETITION || type == GT_RACE; }

// Walks the table up to the row with a null text. The result is null for a number that has no row,
// so callers test it before printing.
const char *GametypeLabel(INT32 type) {
  for (const CV_PossibleValue_t *row = gametype_cons_t; row->strvalue; row++)
    if (row->value == type) return row->strvalue;
  return nullptr;
}

}  // namespace

// ---- The map change ----

void D_MapChange(INT32 mapnum, INT32 newgametype, boolean pultmode, boolean resetplayers, INT32 delay,
                 boolean skipprecutscene, boolean fromlevelselect) {
  // The delay picks which half of the routine runs: 1 only stores the change, 2 only sends what
  // was stored earlier, and another value such as 0 does both at once. With delay 2 the flags,
  // game type and name come from the stored payload; of the arguments, mapnum still decides below
  // whether the bot may join.
  CONS_Debug(0x80, "Map change: mapnum=%d gametype=%d ultmode=%d resetplayers=%d delay=%d skipprecutscene=%d\n",
             mapnum, newgametype, pultmode, resetplayers, delay, skipprecutscene);
  // The level-select flag only has meaning in single player, where RunMapcmd uses it to leave the
  // emeralds alone.
  if (netgame || multiplayer) fromlevelselect = false;

  if (delay != 2) {
    // The keep-players bit is the inverse of resetplayers, so a payload with no bits set asks for
    // a full reset.
    pendingmapcmd[0] = static_cast<UINT8>((pultmode ? MAPF_ULTIMATE : 0) | (resetplayers ? 0 : MAPF_KEEPPLAYERS) |
                                          (skipprecutscene ? MAPF_SKIPCUTSCENE : 0) |
                                          (fromlevelselect ? MAPF_LEVELSELECT : 0));
    pendingmapcmd[1] = static_cast<UINT8>(newgametype);
    const char *name = G_BuildMapName(mapnum);
    const size_t len = std::min(std::strlen(name), MAXMAPNAME);
    std::memcpy(pendingmapcmd + 2, name, len);
    // The length counts the two head bytes, the name and, where there is room, its terminator.
    // "MAP01" gives 2 + 5 + 1 = 8 bytes.
    pendingmaplen = 2 + len;
    if (len < MAXMAPNAME) pendingmapcmd[pendingmaplen++] = '\0';
  }
  if (delay == 1) {
    mapchangepending = true;
    return;
  }
  mapchangepending = false;
  // A send with nothing stored does nothing; without this test an empty command would go out.
  if (pendingmaplen == 0) return;

  // A connected client never starts a server of its own; the admin asks the
  // server it is connected to.
  const bool connectedclient = netgame && !server;
  // When SV_SpawnServer reports true, the keep-players bit is cleared and the map starts with a
  // reset. This has to come before the payload is copied into cmd, or the sent copy would still
  // carry the bit.
  if (consoleplayer != adminplayer && !connectedclient && SV_SpawnServer())
    pendingmapcmd[0] &= static_cast<UINT8>(~MAPF_KEEPPLAYERS);

  size_t len = pendingmaplen;
  UINT8 cmd[MAXMAPCMD];
  std::memcpy(cmd, pendingmapcmd, len);
  if (netgame) {
    // The seed goes only into the outgoing copy, so a stored change gets a new one each time it is
    // sent. RunMapcmd reads these four bytes under the same netgame test; the two conditions must
    // stay alike or the payload is misread.
    M_WriteU32(cmd + len, M_RandomizedSeed());
    len += 4;
  }
  // A change that does not fit in this tic's commands is dropped whole:
  // no counter is raised for a command that is never run.
  if (GetFreeXCmdSize() < len) {
    CONS_Alert(CONS_ERROR, "The map change does not fit in this tic's net commands\n");
    return;
  }

  if (botskin) {
    // Special stages are played without the bot, so its player slot is given up before the map
    // command goes out.
    if (G_IsSpecialStage(mapnum)) {
      botingame = false;
      playeringame[1] = false;
    } else if (!botingame && !netgame && !playeringame[1]) {
      // The bot joins as the local node's second player through the
      // add-player command, like any other player.
      botingame = true;
      const UINT8 add[2] = {0, static_cast<UINT8>(1 | 0x80)};
      // Queued ahead of XD_MAP, so that the add-player command comes before the map change.
      SendNetXCmd(XD_ADDPLAYER, add, sizeof add);
      SendNameAndColor2();
    }
  }
  // Raised only after the size check above, because the matching decrement happens in RunMapcmd
  // when the command is run.
  chmappending++;
  SendNetXCmd(XD_MAP, cmd, len);
}

namespace {

// The "-gametype" word: a label (any case), else a number in range.
bool ParseGametype(const char *word, INT32 *out) {
  // Labels are tried before numbers, so a label would win if it also read as a number.
  for (const CV_PossibleValue_t *row = gametype_cons_t; row->strvalue; row++) {
    if (strcasecmp(word, row->strvalue) == 0) {
      *out = row->value;
      return true;
    }
  }
  // The accepted numbers run from GT_COOP to GT_CTF, the same upper bound that RunMapcmd enforces
  // on the receiving side.
  return D_ParseInt(word, GT_COOP, GT_CTF, out);
}

// A map lump's name: "MAP" and a two-character code that the name of its
// number spells again. Returns the number, or 0.
INT32 MapNumberOfName(const char *name) {
  // The length is checked first, which makes reading characters 3 and 4 valid.
  if (std::strlen(name) != 5 || strncasecmp(name, "MAP", 3) != 0) return 0;
  const INT32 num = M_MapNumber(name[3], name[4]);
  if (!P_ValidMapNumber(num)) return 0;
  // The number is turned back into a name and compared without regard to case. A code that merely
  // happens to convert to a valid number but is not that map's own spelling is refused with 0.
  return strcasecmp(G_BuildMapName(num), name) == 0 ? num : 0;
}

}  // namespace

// Checks run from the cheapest to the most specific, and the change is sent only from the last
// line. The "-force" word lifts the single-player ban and the game type check, but not the lock on
// maps that are still to be unlocked.
void Command_Map_f() {
  const size_t argc = COM_Argc();
  // The program name counts as an argument, so 2 is the command with just a map name.
  if (argc < 2 || argc > 8) {
    CONS_Printf("map <mapname> [-gametype <type> [-force]: warp to map\n");
    return;
  }
  if (!D_IsServerOrAdmin()) {
    CONS_Printf("Only the server or a remote admin can use this.\n");
    return;
  }
  const char *mapname = COM_Argv(1);
  if (W_CheckNumForName(mapname) == LUMPERROR) {
    CONS_Alert(CONS_ERROR, "Internal game level '%s' not found\n", mapname);
    return;
  }
  const bool force = COM_CheckParm("-force") != 0;
  // In single player a warp needs "-force" unless the game is already marked modified and
  // savemoddata is off.
  if (Singleplayer() && !(modifiedgame && !savemoddata)) {
    if (!force) {
      CONS_Printf("Sorry, level change disabled in single player.\n");
      return;
    }
    G_SetGameModified(false);
  }
  const bool noresetplayers = COM_CheckParm("-noresetplayers") != 0;
  if (noresetplayers && !cv_debug) {
    CONS_Printf("DEVMODE must be enabled.\n");
    return;
  }
  const INT32 mapnum = MapNumberOfName(mapname);
  if (mapnum == 0) {
    CONS_Alert(CONS_ERROR, "Invalid level name %s\n", mapname);
    return;
  }
  // Ultimate mode belongs to single player; RunMapcmd applies the same rule to the flag it
  // receives.
  if (netgame || multiplayer) ultimatemode = false;

  // The current game type is kept when no "-gametype" is given, and also when its word is not
  // recognised.
  INT32 newgametype = gametype;
  if (const size_t i = COM_CheckParm("-gametype")) {
    if (Singleplayer()) {
      CONS_Printf("You can't switch gametypes in single player!\n");
      return;
    }
    INT32 chosen;
    if (ParseGametype(COM_Argv(i + 1), &chosen)) newgametype = chosen;
  }

  // The map must list the chosen game type among its supported level types, unless developer mode,
  // "-force" or cv_skipmapcheck waives it.
  if (!cv_debug && !force && !cv_skipmapcheck.value) {
    const INT32 tol = G_TOLFlag(newgametype);
    // Map numbers start at 1 and the header table at 0. A map can lack a header, which counts as
    // not supporting the mode.
    const mapheader_t *header = mapheaderinfo[mapnum - 1];
    if (!header || !(header->typeoflevel & tol)) {
      const char *label = Singleplayer() ? "Single Player" : GametypeLabel(newgametype);
      CONS_Alert(CONS_WARNING, "%s doesn't support %s mode!\n(Use -force to override)\n", mapname,
                 label ? label : "?");
      return;
    }
  }
  // A dedicated server is exempt from the unlock test.
  if (!dedicated && M_MapLocked(mapnum)) {
    CONS_Alert(CONS_NOTICE, "You need to unlock this level before you can warp to it!\n");
    return;
  }
  // Delay 0 stores and sends in one call. The resetplayers argument is the opposite of
  // "-noresetplayers".
  D_MapChange(mapnum, newgametype, false, !noresetplayers, 0, false, false);
}

namespace {

// The map name of XD_MAP is trusted only as a map lump of this game that
// exists here; the game type only within the known types.
bool AcceptableMap(const char *name) {
  // Both tests are needed: the first proves that the text is a well-formed map name, the second
  // that the loaded files really hold such a lump.
  return MapNumberOfName(name) != 0 && W_CheckNumForName(name) != LUMPERROR;
}

// Carries out a map change on this host. The sender, the payload and the values are checked in
// that order, and no game state except the pending counter changes until all three pass.
void RunMapcmd(ByteReader &r, INT32 playernum) {
  if (!D_FromServerOrAdmin(playernum)) {
    D_IllegalCommand("Illegal map change received from %s\n", playernum);
    return;
  }
  // Lowered before the payload is examined, so a change that is then refused as malformed or
  // unknown does not stay counted as pending.
  if (chmappending) chmappending--;

  const UINT8 flags = r.u8();
  const UINT8 newgametype = r.u8();
  const std::string name = XCmdText(r, MAXMAPNAME);
  // Present only in a net game, matching the writer in D_MapChange. Outside one the payload ends
  // with the name.
  const UINT32 seed = netgame ? r.u32() : 0;
  if (!r.ok()) {
    D_MalformedCommand("Illegal map change received from %s\n", playernum);
    return;
  }
  const char *mapname = name.c_str();
  // The game type is one unsigned byte, so only its upper end needs a test.
  if (newgametype > GT_CTF || !AcceptableMap(mapname)) {
    CONS_Alert(CONS_WARNING, "Ignored a map change to an unknown map or game type\n");
    return;
  }

  // The flag is honoured only in single player, whatever the sender put in it.
  ultimatemode = (flags & MAPF_ULTIMATE) && !netgame && !multiplayer;
  const bool resetplayers = !(flags & MAPF_KEEPPLAYERS);
  const bool skipprecutscene = flags & MAPF_SKIPCUTSCENE;
  const bool fromlevelselect = flags & MAPF_LEVELSELECT;
  const INT32 lastgametype = gametype;
  if (newgametype != gametype) {
    // The global must hold the new type before D_GameTypeChanged runs, since that routine reads it
    // and gets only the old type as an argument.
    gametype = newgametype;
    D_GameTypeChanged(lastgametype);
  }
  // Every host takes the same seed before G_InitNew, so that the game's random numbers start from
  // the same point everywhere.
  if (netgame) P_SetRandSeed(seed);

  if (!skipprecutscene) {
    if (debugfile) {
      std::fprintf(debugfile, "Warping to %s [resetplayer=%d lastgametype=%d gametype=%d cpnd=%d]\n", mapname,
                   resetplayers, lastgametype, gametype, chmappending);
      std::fflush(debugfile);
    }
    CONS_Printf("Speeding off to level...\n");
  }

  // Ordinary demo playback loads the level with precaching off, and the setting is turned back on
  // after G_InitNew. Timed demos keep precaching.
  const bool quietload = demoplayback && !timingdemo;
  if (quietload) precache = false;
  // A change that resets the players also clears the emeralds, except one from the level select in
  // single player.
  if (resetplayers && (!fromlevelselect || netgame || multiplayer)) emeralds = 0;

  LUAh_MapChange();
  G_InitNew(ultimatemode, mapname, resetplayers, skipprecutscene);
  CON_ToggleOff();
  if (quietload) precache = true;

  if (timingdemo) G_DoneLevelLoad();
  if (modeattacking) {
    // The record-attack skin comes from the menu; a number out of the
    // skins' range keeps the player's skin and colour.
    const INT32 skinnum = cv_chooseskin.value - 1;
    if (skinnum >= 0 && skinnum < numskins) {
      SetPlayerSkinByNum(0, skinnum);
      const UINT8 color = skins[skinnum].prefcolor;
      if (color < MAXSKINCOLORS) {
        // The variable, the player and the body each hold the colour, so all three are set. The
        // body may not exist yet.
        CV_StealthSetValue(&cv_playercolor, color);
        players[0].skincolor = color;
        if (players[0].mo) players[0].mo->color = color;
      }
    }
  }
  if (metalrecording) G_BeginMetal();
  if (demorecording) G_BeginRecording();
  demo_start = true;
  metal_start = true;
}

}  // namespace

void Got_Mapcmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  RunMapcmd(r, playernum);
  XCmdDone(p, r);
}

// ---- Game type changes ----

void D_GameTypeChanged(INT32 lastgametype) {
  // Adjusts the rules to the game type now in the global. The server sets the variables, while the
  // spectator and team resets at the end run on every host. The argument is the previous type,
  // needed for the message and the point conversion.
  if (netgame) {
    const char *oldlabel = GametypeLabel(lastgametype), *newlabel = GametypeLabel(gametype);
    if (oldlabel && newlabel) CONS_Printf("Gametype was changed from %s to %s\n", oldlabel, newlabel);
  }

  if (server && (netgame || multiplayer)) {
    if (gametype < GT_RACE)
      CV_SetValue(&cv_itemrespawn, 0);
    else if (!cv_itemrespawn.changed)
      CV_SetValue(&cv_itemrespawn, 1);

    // Limits get the defaults of the new game type only while neither of them is marked as
    // changed; one changed limit keeps both as they are.
    if (!cv_timelimit.changed && !cv_pointlimit.changed) {
      switch (gametype) {
        case GT_TAG:
        case GT_HIDEANDSEEK:
          CV_SetValue(&cv_timelimit, 5);
          CV_SetValue(&cv_pointlimit, 0);
          break;
        case GT_CTF:
          CV_SetValue(&cv_timelimit, 0);
          CV_SetValue(&cv_pointlimit, 5);
          break;
        case GT_MATCH:
        case GT_TEAMMATCH:
          CV_SetValue(&cv_pointlimit, 0);
          CV_SetValue(&cv_timelimit, 10);
          break;
        default:
          break;
      }
    }
    if (!cv_itemrespawntime.changed) CV_Set(&cv_itemrespawntime, cv_itemrespawntime.defaultvalue);
  } else if (!multiplayer && !netgame) {
    // Outside net and multiplayer games the type falls back to co-op, whatever was asked for.
    gametype = GT_COOP;
  }

  if (server) {
    // Co-op, competition and race end by reaching the goal of the level, so a limit left over from
    // the previous type is switched off here, even one marked as changed.
    if (PlatformGametype(gametype)) {
      if (cv_timelimit.value) CV_SetValue(&cv_timelimit, 0);
      if (cv_pointlimit.value) CV_SetValue(&cv_pointlimit, 0);
    } else if ((cv_timelimit.changed || cv_pointlimit.changed) && cv_pointlimit.value) {
      // A CTF capture is worth what 500 points are elsewhere; the product
      // stays within the variable's range.
      if (lastgametype == GT_CTF && gametype != GT_CTF) {
        // The product is formed in 64 bits because a large limit would overflow 32. A limit of 5
        // captures becomes 2500 points, while 2000000 would give 1000000000 and is cut to
        // 999999990.
        const INT64 points = INT64{cv_pointlimit.value} * 500;
        CV_SetValue(&cv_pointlimit, static_cast<INT32>(std::min<INT64>(points, 999999990)));
      } else if (lastgametype != GT_CTF && gametype == GT_CTF) {
        // The reverse conversion: 2500 points become 5 captures. It is an integer division, so a
        // remainder is dropped.
        CV_SetValue(&cv_pointlimit, cv_pointlimit.value / 500);
      }
    }
  }

  // Everyone in the game starts the new type as a spectator without a team and has to join. Split
  // screen is left out, so its players stay in play.
  if (!splitscreen && G_GametypeHasSpectators()) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (!playeringame[i]) continue;
      players[i].ctfteam = 0;
      players[i].spectator = true;
    }
  }
  // In split screen the block above is skipped, so this is where the old team numbers are cleared
  // there.
  if (G_GametypeHasTeams()) {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) players[i].ctfteam = 0;
    if (D_IsServerOrAdmin()) {
      // The variable and teamscramble are cleared together, as a scramble planned for the previous
      // type must not be carried over.
      CV_StealthSetValue(&cv_teamscramble, 0);
      teamscramble = 0;
    }
  }
}

// ---- Pause ----

void Command_Pause() {
  // Without an argument the command toggles. With one, a nonzero number pauses, and zero or a word
  // that is not a number unpauses.
  boolean newpause = !paused;
  if (COM_Argc() > 1) {
    INT32 value = 0;
    newpause = D_ParseInt(COM_Argv(1), INT32_MIN, INT32_MAX, &value) && value != 0;
  }

  if (cv_pause.value != 1 && !D_IsServerOrAdmin()) {
    CONS_Printf("Only the server or a remote admin can use this.\n");
    return;
  }
  if (modeattacking || !InLevelOrIntermission()) {
    CONS_Printf("You can't pause here.\n");
    return;
  }
  // The first byte is the wanted state rather than a toggle, so two requests for the same state do
  // not cancel each other. The second says that a dedicated server sent it and only affects the
  // name that is printed.
  const UINT8 cmd[2] = {static_cast<UINT8>(newpause ? 1 : 0), static_cast<UINT8>(dedicated ? 1 : 0)};
  SendNetXCmd(XD_PAUSE, cmd, sizeof cmd);
}

void Got_Pause(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT8 state = r.u8();
  const UINT8 bydedicated = r.u8();
  // The command is marked as done before the checks, so each of the returns below leaves with its
  // bytes already accounted for.
  XCmdDone(p, r);
  if (!r.ok()) {
    D_MalformedCommand("Illegal pause command received from %s\n", playernum);
    return;
  }
  // When cv_pause is 0 only the server or an admin may pause a net game. The test is repeated here
  // because the sender's own check ran on another machine.
  if (netgame && !cv_pause.value && !D_FromServerOrAdmin(playernum)) {
    D_IllegalCommand("Illegal pause command received from %s\n", playernum);
    return;
  }
  if (modeattacking) return;

  paused = state != 0;
  // During demo playback the state changes, but no message is printed and the sound is left alone.
  if (demoplayback) return;
  if (netgame) {
    // Only the server may say that it paused as the dedicated server.
    const char *by = bydedicated && playernum == serverplayer ? "SERVER" : D_PlayerName(playernum);
    CONS_Printf(paused ? "Game paused by %s\n" : "Game unpaused by %s\n", by);
  }
  if (paused) {
    // In a local game with the menu open the sound is not paused; in a net game it is paused
    // regardless of the menu.
    if (!menuactive || netgame) S_PauseSound();
  } else {
    S_ResumeSound();
  }
}

// ---- Suicide ----

void Command_Suicide() {
  if (!InLevelOrIntermission()) {
    CONS_Printf("You must be in a level to use this.\n");
    return;
  }
  if (!PlatformGametype(gametype)) {
    CONS_Printf("You may only use this in co-op, race, and competition!\n");
    return;
  }
  if (Singleplayer()) {
    CONS_Printf("You can't use this in Single Player! Use \"retry\" instead.\n");
    return;
  }
  UINT8 cmd[4];
  // The player number is sent as four bytes, and Got_Suicide demands that it equal the sender's.
  M_WriteU32(cmd, static_cast<UINT32>(consoleplayer));
  SendNetXCmd(XD_SUICIDE, cmd, sizeof cmd);
}

void Got_Suicide(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT32 target = r.u32();
  XCmdDone(p, r);
  if (!r.ok()) {
    D_MalformedCommand("Illegal suicide command recieved from %s\n", playernum);
    return;
  }
  // The number in the payload must name the sender, so nobody can kill another player this way.
  // After this, players is indexed with playernum and not with the received value.
  if (static_cast<INT32>(target) != playernum || !PlatformGametype(gametype)) {
    D_IllegalCommand("Illegal suicide command recieved from %s\n", playernum);
    return;
  }
  player_t &player = players[playernum];
  // A player without a body has nothing to kill, so the request is dropped without a penalty.
  if (!player.mo) return;
  P_DamageMobj(player.mo, nullptr, nullptr, 10000);
  // A spectator may come through the damage alive. The body is then removed by hand and the player
  // marked for rebirth, and mo is cleared so that it does not point at a removed object.
  if (player.spectator && player.mo && player.playerstate == PST_LIVE) {
    P_RemoveMobj(player.mo);
    player.mo = nullptr;
    player.playerstate = PST_REBORN;
  }
}

// ---- Random seed ----

void Got_RandomSeed(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT32 seed = r.u32();
  XCmdDone(p, r);
  if (!r.ok()) {
    NetXCmd_Malformed();
    return;
  }
  // A seed from a sender other than the server is ignored without a message.
  if (playernum == serverplayer) P_SetRandSeed(seed);
}

// ---- Clear scores ----

void Command_Clearscores_f() {
  if (!D_IsServerOrAdmin()) return;
  SendNetXCmd(XD_CLEARSCORES, nullptr, 0);
}

void Got_Clearscores(UINT8 **, const UINT8 *, INT32 playernum) {
  if (!D_FromServerOrAdmin(playernum)) {
    D_IllegalCommand("Illegal clear scores command received from %s\n", playernum);
    return;
  }
  // Runs over the whole table, including slots that nobody is using.
  for (player_t &player : players) player.score = 0;
  CONS_Printf("Scores have been reset by the server.\n");
}

// ---- Exit level ----

void Command_ExitLevel_f() {
  // Outside a net game the command needs a multiplayer game other than co-op, or developer mode.
  if (!netgame && !((multiplayer && gametype != GT_COOP) || cv_debug)) {
    CONS_Printf("This only works in a netgame.\n");
    return;
  }
  if (!D_IsServerOrAdmin()) {
    CONS_Printf("Only the server or a remote admin can use this.\n");
    return;
  }
  if (gamestate != GS_LEVEL || demoplayback) {
    CONS_Printf("You must be in a level to use this.\n");
    return;
  }
  SendNetXCmd(XD_EXITLEVEL, nullptr, 0);
}

void Got_ExitLevelcmd(UINT8 **, const UINT8 *, INT32 playernum) {
  // A repeated request while the exit is already under way is dropped first, before the sender is
  // even examined.
  if (gameaction == GA_EXITLEVEL) return;
  if (!D_FromServerOrAdmin(playernum)) {
    D_IllegalCommand("Illegal exitlevel command received from %s\n", playernum);
    return;
  }
  G_ExitLevel();
}

// ---- Team changes ----

void D_SendTeamChange(INT32 playernum, INT32 state, UINT16 flags, bool second) {
  UINT8 cmd[2];
  // Packs the change into 16 bits: player in bits 0 to 4, state in bits 5 to 9, and the flags as
  // they are, so these must lie above bit 9. Player 3 to blue gives 3 | (2 << 5) = 67 plus flags.
  // RunTeamchange unpacks it the same way.
  M_WriteU16(cmd, static_cast<UINT16>((playernum & 31) | ((state & 31) << 5) | flags));
  if (second)
    SendNetXCmd2(XD_TEAMCHANGE, cmd, sizeof cmd);
  else
    SendNetXCmd(XD_TEAMCHANGE, cmd, sizeof cmd);
}

namespace {

const char *TeamChoices() {
  if (G_GametypeHasTeams()) return "red, blue or spectator";
  return "spectator or playing";
}

// The new state a changeteam word asks for; -1 when the word is unknown.
INT32 ParseOwnTeamWord(const char *word) {
  // The digits depend on the game type: "1" is the red team in team games, but "playing" in games
  // that only have spectators.
  if (G_GametypeHasTeams()) {
    if (!strcasecmp(word, "red") || !strcmp(word, "1")) return TEAM_RED;
    if (!strcasecmp(word, "blue") || !strcmp(word, "2")) return TEAM_BLUE;
    if (!strcasecmp(word, "spectator") || !strcmp(word, "0")) return TEAM_SPECTATOR;
    return -1;
  }
  if (!strcasecmp(word, "spectator") || !strcmp(word, "0")) return TEAM_SPECTATOR;
  if (!strcasecmp(word, "playing") || !strcmp(word, "1")) return TEAM_PLAYING;
  return -1;
}

INT32 ParseServerTeamWord(const char *word) {
  // Tag games have their own words here, because only the server or an admin may choose who is
  // "it". Other game types use the same words as a player's own command.
  if (G_TagGametype()) {
    if (!strcasecmp(word, "it") || !strcmp(word, "1")) return TEAM_RED;
    if (!strcasecmp(word, "notit") || !strcmp(word, "2")) return TEAM_BLUE;
    if (!strcasecmp(word, "playing") || !strcmp(word, "3")) return TEAM_PLAYING;
    if (!strcasecmp(word, "spectator") || !strcmp(word, "0")) return TEAM_SPECTATOR;
    return -1;
  }
  return ParseOwnTeamWord(word);
}

// The player is already where the state would put it.
bool AlreadyThere(const player_t &player, INT32 state, bool tagstates) {
  if (G_GametypeHasTeams())
    return (state != TEAM_SPECTATOR && state == player.ctfteam) || (player.spectator && state == TEAM_SPECTATOR);
  // The "it" and "not it" states are compared only when the caller asks for them, as the server's
  // command does. A spectator is neither, so moving one to either role counts as a real change.
  if (tagstates && G_TagGametype()) {
    const INT32 current = (player.pflags & PF_TAGIT) ? TEAM_RED : TEAM_BLUE;
    if (!player.spectator && (state == TEAM_RED || state == TEAM_BLUE) && state == current) return true;
  }
  return (player.spectator && state == TEAM_SPECTATOR) || (!player.spectator && state == TEAM_PLAYING);
}

// The hiding time is in seconds and the level time in tics. With a hiding time of 30 this turns
// true at tic 30 * TICRATE exactly.
bool HidingTimeOver() { return leveltime >= static_cast<tic_t>(hidetime) * TICRATE; }

// Shared body of the two players' commands. These checks give the local player a readable reason;
// the handler applies its own checks when the command runs.
void TeamchangeCommand(bool second) {
  if (!G_GametypeHasTeams() && !G_GametypeHasSpectators()) {
    CONS_Alert(CONS_NOTICE, "This command cannot be used in this gametype.\n");
    return;
  }
  const INT32 state = COM_Argc() > 1 ? ParseOwnTeamWord(COM_Argv(1)) : -1;
  if (state < 0) {
    CONS_Printf("changeteam <team>: switch to a new team (%s)\n", TeamChoices());
    return;
  }
  // The second local player is found through secondarydisplayplayer, the first through
  // consoleplayer.
  const player_t &player = players[second ? secondarydisplayplayer : consoleplayer];
  if (AlreadyThere(player, state, false)) {
    CONS_Alert(CONS_NOTICE, "You're already on that team!\n");
    return;
  }
  // Becoming a spectator stays possible while team changes are switched off.
  if (!cv_allowteamchange.value && state != TEAM_SPECTATOR) {
    CONS_Alert(CONS_NOTICE, "The server is not allowing team changes at the moment.\n");
    return;
  }
  if (gametype == GT_HIDEANDSEEK && HidingTimeOver()) {
    CONS_Alert(CONS_NOTICE, "Hiding time expired; no Hide and Seek status changes allowed!\n");
    return;
  }
  // The player number can be 0 for everyone, because without TEAM_SERVERSET the handler takes the
  // sender as the target.
  D_SendTeamChange(0, state, 0, second);
}

}  // namespace

void Command_Teamchange_f() { TeamchangeCommand(false); }
void Command_Teamchange2_f() { TeamchangeCommand(true); }

void Command_ServerTeamChange_f() {
  if (!D_IsServerOrAdmin()) {
    CONS_Printf("Only the server or a remote admin can use this.\n");
    return;
  }
  const char *choices;
  if (G_TagGametype())
    choices = "it, notit, playing, or spectator";
  else if (G_GametypeHasTeams() || G_GametypeHasSpectators())
    choices = TeamChoices();
  else {
    CONS_Alert(CONS_NOTICE, "This command cannot be used in this gametype.\n");
    return;
  }
  // Both the player number and the team word are required; a missing word is treated like an
  // unknown one and prints the usage.
  const INT32 state = COM_Argc() >= 3 ? ParseServerTeamWord(COM_Argv(2)) : -1;
  if (state < 0) {
    CONS_Printf("serverchangeteam <playernum> <team>: switch player to a new team (%s)\n", choices);
    return;
  }
  INT32 playernum;
  // The range is checked before the number is used as an index into playeringame.
  if (!D_ParseInt(COM_Argv(1), 0, MAXPLAYERS - 1, &playernum) || !playeringame[playernum]) {
    CONS_Alert(CONS_NOTICE, "There is no player %s!\n", COM_Argv(1));
    return;
  }
  if (AlreadyThere(players[playernum], state, true)) {
    CONS_Alert(CONS_NOTICE, "That player is already on that team!\n");
    return;
  }
  if (gametype == GT_HIDEANDSEEK && HidingTimeOver()) {
    CONS_Alert(CONS_NOTICE, "Hiding time expired; no Hide and Seek status changes allowed!\n");
    return;
  }
  // TEAM_SERVERSET makes the handler use the player number in the word, after it has checked the
  // sender's rights again.
  D_SendTeamChange(playernum, state, TEAM_SERVERSET);
}

namespace {

// A change the command would make no difference to; the handler stops.
bool TeamChangeIsNoop(const player_t &player, INT32 state) {
  // A spectator asked to become "not it" is no no-op, since that brings the player into the game.
  if (G_TagGametype()) {
    const bool it = player.pflags & PF_TAGIT;
    return (it && state == TEAM_RED) || (!it && !player.spectator && state == TEAM_BLUE) ||
           (player.spectator && state == TEAM_SPECTATOR) || (!player.spectator && state == TEAM_PLAYING);
  }
  if (G_GametypeHasTeams())
    return (state != TEAM_SPECTATOR && state == player.ctfteam) || (player.spectator && state == TEAM_SPECTATOR);
  return (player.spectator && state == TEAM_SPECTATOR) || (!player.spectator && state == TEAM_PLAYING);
}

void RemoveBody(player_t &player) {
  P_RemoveMobj(player.mo);
  player.mo = nullptr;
  player.playerstate = PST_REBORN;
}

bool TeamChangeIsLegal(INT32 state, bool serverset) {
  // The state arrives in five bits and could be as high as 31, so values beyond the enumeration
  // are refused first.
  if (state > TEAM_PLAYING) return false;
  if (state == TEAM_SPECTATOR) return true;
  if (G_TagGametype()) {
    if (gametype == GT_HIDEANDSEEK && HidingTimeOver()) return false;
    // In tag a player may ask to join while team changes are allowed, but the roles "it" and "not
    // it" can be given only by the server or an admin.
    if (state == TEAM_PLAYING) return serverset || cv_allowteamchange.value;
    return serverset;
  }
  return cv_allowteamchange.value || serverset;
}

// A spectator's body is removed; any other player's dies.
void LeaveBody(player_t &player) {
  // With no body to remove or kill, the player is only marked for rebirth.
  if (!player.mo) {
    player.playerstate = PST_REBORN;
  } else if (player.spectator) {
    RemoveBody(player);
  } else {
    P_DamageMobj(player.mo, nullptr, nullptr, 10000);
  }
}

void PrintTeamMessage(const char *name, INT32 state, UINT16 word) {
  // Bytes that switch the console's text colour. Each coloured team name is followed by the white
  // one, so the rest of the line returns to normal.
  constexpr char RED = '\x85', BLUE = '\x84', WHITE = '\x80';
  const bool team = state == TEAM_RED || state == TEAM_BLUE;
  const char color = state == TEAM_RED ? RED : BLUE;
  const char *teamname = state == TEAM_RED ? "Red Team" : "Blue Team";
  // Automatic moves have their own wording and end here. A word that carries one of these flags
  // with a state other than red or blue prints nothing.
  if (word & TEAM_AUTOBALANCED) {
    if (team) CONS_Printf("%s was autobalanced to the %c%s%c.\n", name, color, teamname, WHITE);
    return;
  }
  if (word & TEAM_SCRAMBLED) {
    if (team) CONS_Printf("%s was scrambled to the %c%s%c.\n", name, color, teamname, WHITE);
    return;
  }
  switch (state) {
    case TEAM_RED:
      if (G_TagGametype())
        CONS_Printf("%s is now IT!\n", name);
      else
        CONS_Printf("%s switched to the %c%s%c.\n", name, RED, "Red Team", WHITE);
      break;
    case TEAM_BLUE:
      if (G_TagGametype())
        CONS_Printf("%s is no longer IT!\n", name);
      else
        CONS_Printf("%s switched to the %c%s%c.\n", name, BLUE, "Blue Team", WHITE);
      break;
    case TEAM_PLAYING:
      CONS_Printf("%s entered the game.\n", name);
      break;
    default:
      CONS_Printf("%s became a spectator.\n", name);
      break;
  }
}

// Applies an unpacked team change on this host: find the target, drop no-ops, judge legality,
// dispose of the old body, set the new role, then bring the message, view, colour and score into
// line.
void RunTeamchange(UINT16 word, INT32 playernum) {
  if (!G_GametypeHasTeams() && !G_GametypeHasSpectators()) {
    if (!D_FromServerOrAdmin(playernum))
      D_IllegalCommand("Illegal team change received from player %s\n", playernum);
    return;
  }
  const bool serverset = word & TEAM_SERVERSET;
  // Without the server flag the target is always the sender, and the player bits of the word are
  // ignored.
  INT32 target = playernum;
  if (serverset) {
    if (!D_FromServerOrAdmin(playernum)) {
      D_IllegalCommand("Illegal team change received from player %s\n", playernum);
      return;
    }
    target = word & 31;
  }
  // Five bits can name a slot beyond the table or one that is empty, for instance when the player
  // has left since the command was sent.
  if (target < 0 || target >= MAXPLAYERS || !playeringame[target]) return;
  player_t &player = players[target];
  // Not constant, because a late joiner in tag is turned into "it" below.
  INT32 state = (word >> 5) & 31;
  // Tested before legality, so a request that became pointless before it ran, such as the same
  // change sent twice, is dropped quietly and not treated as illegal.
  if (TeamChangeIsNoop(player, state)) return;

  // Every host judges the request alike, so an illegal one is refused
  // everywhere; the server also kicks its sender.
  if (!TeamChangeIsLegal(state, serverset)) {
    D_IllegalCommand("Illegal team change received from player %s\n", playernum);
    return;
  }

  // Must run while player.spectator still holds the old role, since LeaveBody uses it to decide
  // between removing the body and killing it.
  LeaveBody(player);

  if (G_TagGametype()) {
    switch (state) {
      case TEAM_SPECTATOR:
        player.pflags &= ~(PF_TAGGED | PF_TAGIT);
        player.spectator = true;
        break;
      case TEAM_PLAYING:
        player.spectator = false;
        // Whoever joins a GT_TAG game after the hiding time enters as "it". The state is changed
        // as well, so the message below announces that role.
        if (gametype == GT_TAG && HidingTimeOver()) {
          player.pflags |= PF_TAGIT;
          state = TEAM_RED;
        }
        break;
      case TEAM_RED:
        player.spectator = false;
        player.pflags &= ~PF_TAGGED;
        player.pflags |= PF_TAGIT;
        break;
      default:
        player.spectator = false;
        player.pflags &= ~(PF_TAGGED | PF_TAGIT);
        break;
    }
  } else if (G_GametypeHasTeams()) {
    player.ctfteam = state == TEAM_SPECTATOR ? 0 : state;
    player.spectator = state == TEAM_SPECTATOR;
  } else {
    player.spectator = state == TEAM_SPECTATOR;
  }

  // Damage may be refused (a shield, a power); a spectator still keeps no
  // live body.
  if (player.spectator && player.mo && player.playerstate == PST_LIVE) RemoveBody(player);

  PrintTeamMessage(player_names[target], state, word);

  // The local view goes back to the player's own when the local player or the one being watched
  // has changed roles.
  if (target == consoleplayer || target == displayplayer) displayplayer = consoleplayer;
  // Only the variables of the local players are touched, so that their chosen colour follows the
  // team.
  if (G_GametypeHasTeams() && (state == TEAM_RED || state == TEAM_BLUE)) {
    const INT32 color = state == TEAM_RED ? skincolor_redteam : skincolor_blueteam;
    if (target == consoleplayer)
      CV_SetValue(&cv_playercolor, color);
    else if (target == secondarydisplayplayer)
      CV_SetValue(&cv_playercolor2, color);
  }
  if (player.spectator) {
    player.score = 0;
    player.health = 1;
    if (player.mo) player.mo->health = 1;
  }
  // Called last, when the flags and the spectator state already show the new role.
  if (G_TagGametype()) P_CheckSurvivors();
}

}  // namespace

void Got_Teamchange(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT16 word = r.u16();
  XCmdDone(p, r);
  if (!r.ok()) {
    D_MalformedCommand("Illegal team change received from player %s\n", playernum);
    return;
  }
  RunTeamchange(word, playernum);
}

// ---- On-change routines of the game rules ----

void PointLimit_OnChange() {
  // In platform game types the server puts the limit straight back to 0 and prints no message.
  if (server && Playing() && PlatformGametype(gametype)) {
    if (cv_pointlimit.value) CV_StealthSetValue(&cv_pointlimit, 0);
    return;
  }
  if (cv_pointlimit.value) {
    CONS_Printf("Levels will end after %s scores %d point%s.\n", G_GametypeHasTeams() ? "a team" : "someone",
                cv_pointlimit.value, cv_pointlimit.value > 1 ? "s" : "");
  } else if (netgame || multiplayer) {
    CONS_Printf("Point limit disabled\n");
  }
}

void TimeLimit_OnChange() {
  if (server && Playing()) {
    if (cv_timelimit.value == 0) {
      if (netgame || multiplayer) CONS_Printf("Time limit disabled\n");
      return;
    }
    if (PlatformGametype(gametype)) {
      CV_SetValue(&cv_timelimit, 0);
      return;
    }
  }
  if (cv_timelimit.value) {
    CONS_Printf("Levels will end after %d minute%s.\n", cv_timelimit.value, cv_timelimit.value == 1 ? "" : "s");
    // A limit of 5 minutes gives 300 * TICRATE tics. Tag games add the hiding time on top, so 30
    // seconds of hiding make it 330 * TICRATE.
    timelimitintics = static_cast<UINT32>(cv_timelimit.value) * 60 * TICRATE;
    if (G_TagGametype()) timelimitintics += static_cast<UINT32>(hidetime) * TICRATE;
  } else if (netgame || multiplayer) {
    CONS_Printf("Time limit disabled\n");
  }
}

void NumLaps_OnChange() {
  if (gametype == GT_RACE) CONS_Printf("Number of laps set to %d\n", cv_numlaps.value);
}

void Hidetime_OnChange() {
  // HidingTimeOver still works with the old hidetime here, as the global is only updated below.
  // Once the hiding phase has ended, the variable is put back to the value in force.
  if (Playing() && G_TagGametype() && HidingTimeOver()) {
    CV_StealthSetValue(&cv_hidetime, hidetime);
    return;
  }
  // The hiding time is part of the limit in tag games, so the limit is worked out again with the
  // same formula as in TimeLimit_OnChange.
  hidetime = cv_hidetime.value;
  if (G_TagGametype())
    timelimitintics = static_cast<UINT32>(cv_timelimit.value) * 60 * TICRATE + static_cast<UINT32>(hidetime) * TICRATE;
}

void AutoBalance_OnChange() { autobalance = cv_autobalance.value; }

void Ringslinger_OnChange() {
  if (!cv_ringslinger.value) return;
  // Outside a net game the setting has to be unlocked first, or developer mode must be on.
  if (!netgame && !M_SecretUnlocked(SECRET_PANDORA) && !cv_debug) {
    CONS_Printf("You haven't earned this yet.\n");
    CV_StealthSetValue(&cv_ringslinger, 0);
    return;
  }
  G_SetGameModified(multiplayer);
}

void Gravity_OnChange() {
  // The variable is looked up by name; if the lookup finds none, nothing is changed.
  consvar_t *var = CV_FindVar("gravity");
  if (!var) return;
  if (netgame) {
    CV_StealthSet(var, var->defaultvalue);
    return;
  }
  // The texts are compared, not the values, so another spelling of the default number counts as a
  // change.
  const bool isdefault = std::strcmp(var->string, var->defaultvalue) == 0;
  if (!M_SecretUnlocked(SECRET_PANDORA) && !cv_debug && !isdefault) {
    CONS_Printf("You haven't earned this yet.\n");
    CV_StealthSet(var, var->defaultvalue);
    return;
  }
  if (!isdefault) G_SetGameModified(multiplayer);
  // Reached only with an accepted value, the default included, so the global never takes on a
  // refused one from here.
  gravity = var->value;
}

namespace {

// One attempt at a scramble plan; true when somebody changes team.
bool PlanScramble(INT32 mode, const INT32 *playerlist, INT32 count) {
  INT32 order[MAXPLAYERS];
  std::copy(playerlist, playerlist + count, order);
  // Mode 2 sorts by score, lowest first, and then deals the players out to the two teams in turn.
  // Scores 10, 20, 30 and 40 with red first give red 10 and 30, blue 20 and 40.
  if (mode == 2) {
    for (INT32 i = 0; i < count; i++)
      for (INT32 j = i + 1; j < count; j++)
        if (players[order[j]].score < players[order[i]].score) std::swap(order[i], order[j]);
  }
  // In the other modes each player is drawn at random until one team holds half, rounded down, and
  // the rest go to the other. With 5 players half is 2, so the teams end up as 2 and 3.
  const INT32 half = count / 2;
  INT32 red = 0, blue = 0;
  // Draws 1 or 2, the team that gets the first player in mode 2. It is the only thing that differs
  // between attempts there.
  INT32 next = (M_Random() & 1) + 1;
  bool changes = false;
  for (INT32 i = 0; i < count; i++) {
    INT32 team;
    if (mode == 2) {
      team = next;
      next = next == 1 ? 2 : 1;
    } else if (red >= half) {
      team = 2;
    } else if (blue >= half) {
      team = 1;
    } else {
      team = (M_Random() & 1) + 1;
    }
    (team == 1 ? red : blue)++;
    // The plan is written straight into the shared arrays, so a further attempt overwrites the one
    // before it.
    scrambleplayers[i] = static_cast<INT16>(order[i]);
    scrambleteams[i] = static_cast<INT16>(team);
    // Records whether the plan differs from the present teams; one that moves nobody makes the
    // caller try again.
    if (team != players[order[i]].ctfteam) changes = true;
  }
  return changes;
}

}  // namespace

// Reacts to the scramble variable by planning the new teams and noting in teamscramble that a
// scramble is due. No player is moved here.
void TeamScramble_OnChange() {
  if (!InLevelOrIntermission()) return;
  const INT32 mode = cv_teamscramble.value;
  if (mode == 0) {
    teamscramble = 0;
    return;
  }
  if (!G_GametypeHasTeams()) {
    if (D_IsServerOrAdmin()) {
      CONS_Alert(CONS_NOTICE, "This command cannot be used in this gametype.\n");
      CV_StealthSetValue(&cv_teamscramble, 0);
    }
    return;
  }
  // A scramble that is already waiting keeps its plan; setting the variable to 0 clears it first.
  if (teamscramble) return;

  INT32 playerlist[MAXPLAYERS];
  INT32 count = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !players[i].spectator) playerlist[count++] = i;
  // With fewer than two active players there is nothing to mix, and the request is withdrawn.
  if (count < 2) {
    CV_StealthSetValue(&cv_teamscramble, 0);
    return;
  }
  // Only the server sends the scramble's moves, so only its plan counts:
  // the plan is drawn from the server's own random numbers there and
  // nowhere else, and no host's game random numbers move.
  scramblecount = 0;
  // Stays 0 on hosts other than the server, which therefore hold no plan although teamscramble is
  // set on them too.
  scrambletotal = 0;
  if (server) {
    // Up to six attempts are made to get a plan that moves somebody. If none does, the last one
    // stands.
    for (int attempt = 0; attempt < 6; attempt++)
      if (PlanScramble(mode, playerlist, count)) break;
    scrambletotal = static_cast<UINT8>(count);
  }
  teamscramble = static_cast<INT16>(mode);
  // The notice is left out during an intermission when cv_scrambleonchange is on.
  if (!(gamestate == GS_INTERMISSION && cv_scrambleonchange.value))
    CONS_Printf("Teams will be scrambled next round.\n");
}
