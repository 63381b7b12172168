// Player spawning and reborn.
#include "g_spawn.h"

#include "b_bot.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_input.h"
#include "g_level.h"
#include "g_state.h"
#include "lua_script.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "m_random.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_inter.h"
#include "s_sound.h"
#include "console.h"
#include "d_main.h"
#include "kdf_maincfg.h"
#include "p_playerspawn.h"
#include "p_mobjthink.h"

namespace {

// The console player, or the second player of a split screen.
boolean IsLocal(INT32 playernum) {
  // The second player's slot counts only in split screen; secondarydisplayplayer starts at 0, so
  // without the splitscreen test it could name a player who is not at this machine.
  return playernum == consoleplayer || (splitscreen && playernum == secondarydisplayplayer);
}

void LocalWarning(INT32 playernum, const char *text) {
  if (IsLocal(playernum)) CONS_Alert(CONS_WARNING, "%s", text);
}

void ClearStarPost(player_t *p) {
  p->starpostx = p->starposty = p->starpostz = 0;
  p->starpostnum = 0;
  // Respawning reads starposttime != 0 as "has touched a star post", so zeroing it is what sends
  // the player back to an ordinary start.
  p->starposttime = 0;
  p->starpostangle = 0;
}

// Up to tries random picks among the starts that G_CheckSpot allows.
mapthing_t *RandomFreeStart(INT32 playernum, mapthing_t **starts, INT32 count, INT32 tries) {
  // Picks are independent, so the same start may be drawn twice and a null result means only that
  // no try succeeded, not that each start is blocked. count must be above 0; the callers return
  // early when their list is empty.
  for (INT32 j = 0; j < tries; j++) {
    mapthing_t *start = starts[P_RandomKey(count)];
    if (G_CheckSpot(playernum, start)) return start;
  }
  return nullptr;
}

mapthing_t *TeamStart(INT32 playernum, boolean red) {
  mapthing_t **starts = red ? redctfstarts : bluectfstarts;
  const INT32 count = red ? numredctfstarts : numbluectfstarts;
  if (!count) {
    LocalWarning(playernum, red ? "No Red Team starts in this map!\n" : "No Blue Team starts in this map!\n");
    return nullptr;
  }
  // After 32 failed picks the null result lets G_SpawnPlayer go on to the next kind of start.
  if (mapthing_t *start = RandomFreeStart(playernum, starts, count, 32)) return start;
  LocalWarning(playernum,
               red ? "Could not spawn at any Red Team starts!\n" : "Could not spawn at any Blue Team starts!\n");
  return nullptr;
}

using finder_t = mapthing_t *(*)(INT32);

// The order in which the start finders are tried for the game type.
void StartOrder(const player_t *p, finder_t order[3]) {
  auto set = [&](finder_t a, finder_t b, finder_t c) {
    order[0] = a, order[1] = b, order[2] = c;
  };
  // Each branch lists all three finders, only in a different order, so a map with the wrong kind
  // of starts for its game type still gets a player placed at whatever it has.
  switch (gametype) {
    case GT_CTF:
      // A player without a team tries the match starts before those of the teams.
      if (p->ctfteam)
        set(G_FindCTFStart, G_FindMatchStart, G_FindCoopStart);
      else
        set(G_FindMatchStart, G_FindCTFStart, G_FindCoopStart);
      break;
    case GT_MATCH:
    case GT_TEAMMATCH: set(G_FindMatchStart, G_FindCTFStart, G_FindCoopStart); break;
    case GT_TAG:
    case GT_HIDEANDSEEK:
      // In tag games the player who is "it" begins at a co-op start, apart from the others, who
      // try the match starts first.
      if (p->pflags & PF_TAGIT)
        set(G_FindCoopStart, G_FindMatchStart, G_FindCTFStart);
      else
        set(G_FindMatchStart, G_FindCTFStart, G_FindCoopStart);
      break;
    default: set(G_FindCoopStart, G_FindMatchStart, G_FindCTFStart); break;
  }
}

// Removes the player's body (when it still has one) and spawns a new one,
// with the old body's missiles credited to the new.
void RespawnWithNewBody(INT32 playernum) {
  player_t *p = &players[playernum];
  // The pointer is saved because p->mo changes with the respawn. After the removal it serves only
  // as an address to compare with in G_ChangePlayerReferences, which does not read through it.
  mobj_t *oldmo = p->mo;
  if (oldmo) P_RemoveMobj(oldmo);
  G_SpawnPlayer(playernum, p->starposttime != 0);
  if (oldmo) G_ChangePlayerReferences(oldmo, p->mo);
}

// A single-player co-op retry on a level that keeps its geometry: only the
// things load again, and touched star posts stay touched.
void ReloadThingsOnly(INT32 playernum) {
  player_t *p = &players[playernum];
  P_LoadThingsOnly();
  P_ClearStarPost(p->starpostnum);
  wipegamestate = -1;
  if (camera.chase) P_ResetCamera(&players[displayplayer], &camera);
  if (splitscreen && camera2.chase) P_ResetCamera(&players[secondarydisplayplayer], &camera2);
  G_ClearHeldInput();
  CON_ClearHUD();
  G_SpawnPlayer(playernum, p->starposttime != 0);
}

}  // namespace

void G_PlayerReborn(INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  player_t *p = &players[playernum];
  // The whole record is copied, zeroed and then filled again field by field. A field that is not
  // listed below therefore starts each life at its default, and a new player_t field that must
  // outlast a life has to be added to the list.
  const player_t kept = *p;

  // A mask, not a list of flags to set: a flag in it survives only if the player had it. The three
  // cheat flags join it in single-player games alone.
  UINT32 keptflags = PF_FLIPCAM | PF_TIMEOVER | PF_TAGGED | PF_TAGIT;
  if (!netgame && !multiplayer) keptflags |= PF_GODMODE | PF_NOCLIP | PF_INVIS;

  *p = player_t{};
  p->score = kept.score;
  p->lives = kept.lives;
  p->continues = kept.continues;
  p->ctfteam = kept.ctfteam;
  p->exiting = kept.exiting;
  p->jointime = kept.jointime;
  p->spectator = kept.spectator;
  p->numboxes = kept.numboxes;
  p->laps = kept.laps;
  p->totalring = kept.totalring;
  p->skincolor = kept.skincolor;
  p->skin = kept.skin;
  p->charability = kept.charability;
  p->charability2 = kept.charability2;
  p->normalspeed = kept.normalspeed;
  p->runspeed = kept.runspeed;
  p->thrustfactor = kept.thrustfactor;
  p->accelstart = kept.accelstart;
  p->acceleration = kept.acceleration;
  p->charflags = kept.charflags;
  p->joltitem = kept.joltitem;
  p->spinitem = kept.spinitem;
  p->revitem = kept.revitem;
  p->actionspd = kept.actionspd;
  p->mindash = kept.mindash;
  p->maxdash = kept.maxdash;
  p->jumpfactor = kept.jumpfactor;
  p->starpostx = kept.starpostx;
  p->starposty = kept.starposty;
  p->starpostz = kept.starpostz;
  p->starpostnum = kept.starpostnum;
  p->starposttime = kept.starposttime;
  p->starpostangle = kept.starpostangle;
  p->mare = kept.mare;
  p->pity = kept.pity;
  // A bot value of 2, set by G_BuildTiccmd2 when a human takes the controls, falls back to 1 here,
  // so after a rebirth the bot steers again until the human gives input.
  p->bot = kept.bot ? 1 : 0;
  p->pflags = kept.pflags & keptflags;

  // Buttons held at the moment of rebirth must be let go before they act.
  p->pflags |= PF_ATTACKDOWN | PF_USEDOWN | PF_JUMPDOWN;
  p->playerstate = PST_LIVE;
  p->health = 1;
  p->panim = PA_IDLE;

  // This reads the spectator field restored above. Spectators, races and single-player games start
  // without the flashing power.
  if ((netgame || multiplayer) && !p->spectator && gametype != GT_RACE)
    p->powers[pw_flashing] = static_cast<UINT16>(flashingtics - 1);

  if (playernum == consoleplayer) {
    // A negative mapmusic means "take it from the map header". The slot fills the low 16 bits and
    // the track the 15 bits above: slot 5 with track 2 gives 5 + 2 * 65536 = 131077. Masking the
    // track to 15 bits keeps the sign bit clear, so the result is not taken for "unset" at the
    // next rebirth.
    if (mapmusic < 0) {
      const mapheader_t *header = P_MapHeaderOf(gamemap);
      mapmusic = header ? static_cast<INT32>(static_cast<UINT16>(header->musicslot) |
                                             (static_cast<UINT32>(header->musicslottrack & 0x7FFF) << 16))
                        : 0;
    }
    S_ChangeMusic(static_cast<UINT32>(mapmusic), true);
  }

  if (gametype == GT_COOP) P_FindEmerald();

  p->marescore = 0;
  p->maxlink = 0;
  const UINT8 mare = P_FindLowestMare();
  CONS_Debug(DBG_FLIGHT, "Current mare is %d\n", mare);
  // A result of 255 is stored as mare 0; other results are stored as they are.
  p->mare = mare == 255 ? 0 : mare;

  // The team colour is asked for through the local player's colour variable and not written into
  // the record. For a player who is not at this machine nothing is changed here.
  if (G_GametypeHasTeams() && (p->ctfteam == 1 || p->ctfteam == 2)) {
    const UINT8 teamcolor = p->ctfteam == 1 ? skincolor_redteam : skincolor_blueteam;
    if (p->skincolor != teamcolor) {
      if (playernum == consoleplayer)
        CV_SetValue(&cv_playercolor, teamcolor);
      else if (playernum == secondarydisplayplayer)
        CV_SetValue(&cv_playercolor2, teamcolor);
    }
  }
}

boolean G_CheckSpot(INT32 playernum, mapthing_t *mthing) {
  if (!mthing) return false;
  // The shift is done on an unsigned value because shifting a negative signed number left is not
  // defined in older C++. A coordinate of -64 becomes -64 * 65536 = -4194304 in fixed point.
  const fixed_t x = static_cast<fixed_t>(static_cast<UINT32>(static_cast<INT32>(mthing->x)) << FRACBITS);
  const fixed_t y = static_cast<fixed_t>(static_cast<UINT32>(static_cast<INT32>(mthing->y)) << FRACBITS);
  if (mobj_t *body = players[playernum].mo) return P_CheckPosition(body, x, y);
  // Without a body only an earlier player's body standing exactly there
  // takes the spot.
  for (INT32 i = 0; i < playernum; i++) {
    const mobj_t *other = players[i].mo;
    if (playeringame[i] && other && other->x == x && other->y == y) return false;
  }
  return true;
}

mapthing_t *G_FindCoopStart(INT32 playernum) {
  if (numcoopstarts) {
    // Players beyond the number of starts wrap round: with 4 starts, player 5 gets start 1. If
    // that spot is taken the first start is returned unchecked, so a crowded map does not make
    // this finder fail.
    mapthing_t *start = playerstarts[playernum % numcoopstarts];
    return G_CheckSpot(playernum, start) ? start : playerstarts[0];
  }
  LocalWarning(playernum, "No Co-op starts in this map!\n");
  return nullptr;
}

mapthing_t *G_FindMatchStart(INT32 playernum) {
  if (!numdmstarts) {
    LocalWarning(playernum, "No Deathmatch starts in this map!\n");
    return nullptr;
  }
  if (mapthing_t *start = RandomFreeStart(playernum, deathmatchstarts, numdmstarts, 64)) return start;
  LocalWarning(playernum, "Could not spawn at any Deathmatch starts!\n");
  return nullptr;
}

mapthing_t *G_FindCTFStart(INT32 playernum) {
  if (!numredctfstarts && !numbluectfstarts) {
    LocalWarning(playernum, "No CTF starts in this map!\n");
    return nullptr;
  }
  switch (players[playernum].ctfteam) {
    case 1: return TeamStart(playernum, true);
    case 2: return TeamStart(playernum, false);
    case 0: {
      // With starts for one team only, that team's are used and no random number is drawn;
      // P_Random decides only when both teams have some.
      const boolean red = numredctfstarts && (!numbluectfstarts || (P_Random() & 1));
      return TeamStart(playernum, red);
    }
    default: return nullptr;
  }
}

void G_SpawnPlayer(INT32 playernum, boolean starpost) {
  if (playernum < 0 || playernum >= MAXPLAYERS || !playeringame[playernum]) return;
  // The body is spawned before a place is chosen, because G_CheckSpot tests the body the player
  // has at that moment.
  P_SpawnPlayer(playernum);
  if (starpost) {
    P_MovePlayerToStarpost(playernum);
    return;
  }

  finder_t order[3];
  StartOrder(&players[playernum], order);
  // The first finder that returns a start wins. A finder that fails may already have warned a
  // local player, so a warning does not mean that the spawn failed.
  for (finder_t find : order) {
    if (mapthing_t *start = find(playernum)) {
      P_MovePlayerToSpawn(playernum, start);
      return;
    }
  }

  if (nummapthings) {
    if (IsLocal(playernum)) CONS_Alert(CONS_ERROR, "No player spawns found, spawning at the first mapthing!\n");
    P_MovePlayerToSpawn(playernum, &mapthings[0]);
  } else {
    if (IsLocal(playernum)) CONS_Alert(CONS_ERROR, "No player spawns found, spawning at the origin!\n");
    P_MovePlayerToSpawn(playernum, nullptr);
  }
}

void G_DoReborn(INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  player_t *p = &players[playernum];

  // The cases are tried from the most special to the most general, and each returns. Only a
  // single-player co-op game gets to the end, where the level or its things load again;
  // multiplayer respawns leave the level running.
  if (modeattacking) {
    M_EndModeAttackRun();
    return;
  }
  OP_ResetObjectplace();

  if (p->bot && playernum != consoleplayer) {
    mobj_t *oldmo = p->mo;
    if (oldmo) P_RemoveMobj(oldmo);
    B_RespawnBot(playernum);
    if (oldmo) G_ChangePlayerReferences(oldmo, p->mo);
    return;
  }

  // Once time is up the whole level restarts, so the star post is cleared first; otherwise the
  // player would resume there.
  if (countdowntimeup) {
    ClearStarPost(p);
    LUAh_MapChange();
    G_DoLoadLevel(true);
    return;
  }

  if (multiplayer || gametype != GT_COOP) {
    RespawnWithNewBody(playernum);
    return;
  }

  const mapheader_t *header = P_MapHeaderOf(gamemap);
  // A map without a header takes the full reload.
  if (header && (header->levelflags & LF_NORELOAD)) {
    ReloadThingsOnly(playernum);
  } else {
    LUAh_MapChange();
    G_DoLoadLevel(true);
  }
}

void G_ChangePlayerReferences(mobj_t *oldmo, mobj_t *newmo) {
  if (!oldmo || !newmo) return;
  P_ForEachMobj([&](mobj_t *mo) {
    // A missile's target is the one who fired it, so hits after the respawn still count for the
    // same player. The flag marks the missile as fired by an earlier body.
    if (!(mo->flags & MF_MISSILE) || mo->target != oldmo) return;
    P_SetTarget(&mo->target, newmo);
    mo->flags2 |= MF2_BEYONDTHEGRAVE;
  });
}

void G_AddPlayer(INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  players[playernum].jointime = 0;
  // No body is made here. The next G_Ticker in a level finds the PST_REBORN state and calls
  // G_DoReborn, provided playeringame is set for the slot.
  players[playernum].playerstate = PST_REBORN;
}
