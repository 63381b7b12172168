// The thinker ring and the per-tic driver of a level.
#include "g_gamedata.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_mapthing.h"
#include "p_mobjthink.h"
#include "p_precip.h"
#include "p_shields.h"
#include "p_tick.h"

#include <cstdlib>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "g_metal.h"
#include "g_demo.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "m_random.h"
#include "p_user.h"
#include "p_setup.h"
#include "p_pusher.h"
#include "p_specupdate.h"
#include "r_main.h"
#include "s_sound.h"
#include "sounds.h"
#include "lua_script.h"
#include "p_mobj.h"
#include "z_zone.h"

// Keeps a level's thinkers in a ring and advances the level by one tic at a time. P_Ticker lets
// the players think, then runs the ring, then shields, specials, clocks and gametype rules, all
// between P_MapStart and P_MapEnd; P_PreTicker runs a shorter form of the same tic. Removal takes
// two stages: P_RemoveThinker only swaps the thinker's function, and the walk in P_RunThinkers
// frees it once the references counted by P_SetTarget are gone. The console commands at the end
// count what is in the level.
tic_t leveltime = 0;
// Counts the tics that get past the pause checks, while leveltime moves on only when run is set.
tic_t timeinmap = 0;

// The ring's fixed head, not a real thinker. It points at itself when the ring is empty, so
// linking and unlinking meet no null pointers.
thinker_t thinkercap = {&thinkercap, &thinkercap, nullptr, 0};
// Global because P_RemoveThinkerDelayed must move it back while P_RunThinkers is walking.
thinker_t *currentthinker = nullptr;

quake_t quake = {};

// Parallel lists: entry i gives a player slot and the team meant for it. scramblecount is the next
// entry to send and scrambletotal the number of entries.
INT16 scrambleplayers[32];
INT16 scrambleteams[32];
UINT8 scrambletotal = 0;
UINT8 scramblecount = 0;

// Empties the ring without freeing anything, so thinkers still linked are merely forgotten.
void P_InitThinkers() {
  thinkercap.prev = thinkercap.next = &thinkercap;
}

// Adds at the tail, so a thinker created during the walk still runs in the same tic. Counted
// pointers to it must be set afterwards, because the count starts again at zero here.
void P_AddThinker(thinker_t *thinker) {
  thinkercap.prev->next = thinker;
  thinker->next = &thinkercap;
  thinker->prev = thinkercap.prev;
  thinkercap.prev = thinker;
  thinker->references = 0;
}

// Frees a removed thinker once nothing counts a reference to it. The walk
// in progress goes on from its predecessor, so no other thinker is skipped.
void P_RemoveThinkerDelayed(thinker_t *thinker) {
  // Still referenced: it stays in the ring and is asked again on the next walk.
  if (thinker->references != 0) return;
  thinker->next->prev = thinker->prev;
  thinker->prev->next = thinker->next;
  // Read before the memory is freed. For the first thinker this is thinkercap, whose next is by
  // then the thinker that followed.
  currentthinker = thinker->prev;
  Z_Free(thinker);
}

// Scripts lose their handle at once, but the memory stays valid and linked until the walk reaches
// it, so other code may still hold pointers during this tic.
void P_RemoveThinker(thinker_t *thinker) {
  LUA_InvalidateUserdata(thinker);
  thinker->function = P_RemoveThinkerDelayed;
}

void P_RunThinkers() {
  for (currentthinker = thinkercap.next; currentthinker != &thinkercap;
       currentthinker = currentthinker->next) {
    if (currentthinker->function) currentthinker->function(currentthinker);
  }
}

// False as soon as P_RemoveThinker has been called, since that replaces the function.
bool P_IsMobjThinker(const thinker_t *thinker) { return thinker->function == P_MobjThinker; }

// The one way to store a counted pointer to a map object: the object that
// leaves the slot loses a reference, the one that enters gains one.
mobj_t *P_SetTarget(mobj_t **slot, mobj_t *target) {
  // The slot must hold null or a live object beforehand, as whatever it points to is written to.
  // Storing the same object again takes one off and adds one, leaving the count unchanged. A count
  // of zero frees nothing by itself.
  if (*slot) (*slot)->thinker.references--;
  *slot = target;
  if (target) target->thinker.references++;
  return target;
}

// Follows the chain of holds from the innermost outwards until one names this object.
bool mobjhold_t::Holds(const mobj_t *mobj) {
  for (const mobjhold_t *hold = innermost_; hold; hold = hold->outer_)
    if (hold->mobj_ == mobj) return true;
  return false;
}

// ---- The per-tic driver ----

namespace {

// Says that a body exists, not that the player is alive: neither health nor playerstate is looked
// at.
bool HasLiveBody(INT32 i) { return playeringame[i] && players[i].mo && !P_MobjWasRemoved(players[i].mo); }

// Every thinker, then the players' after-think, then the scripts' frame hook.
void RunObjects() {
  // The bodies are checked after this, because running the thinkers can remove one.
  P_RunThinkers();
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (HasLiveBody(i)) P_PlayerAfterThink(&players[i]);
  LUAh_ThinkFrame();
}

// The special stage: no drowning, the music hurrying near the end, and the
// timer running out or the ring total reached.
void SpecialStageTic() {
  const mapheader_t *header = mapheaderinfo[gamemap - 1];
  const bool speedmusic = header && (header->levelflags & LF_SPEEDMUSIC);
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (playeringame[i] && !players[i].spectator) {
      players[i].powers[pw_underwater] = 0;
      players[i].powers[pw_spacetime] = 0;
    }
  }
  if (sstimer >= 8 && sstimer <= 530 && speedmusic) S_SpeedMusic(1.4f);
  // Water takes 6 from the timer in one tic, so the end is a range: from 7 the timer falls to 1,
  // still inside it, and cannot jump past.
  if (sstimer >= 1 && sstimer <= 6) {
    sstimer = 0;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (!playeringame[i]) continue;
      players[i].exiting = 99;
      players[i].pflags &= ~static_cast<UINT32>(PF_GLIDING);
      if (i == consoleplayer) S_StartSound(nullptr, sfx_lose);
    }
    if (speedmusic) S_SpeedMusic(1.0f);
    stagefailed = true;
  }
  if (sstimer > 1) {
    INT32 rings = 0;
    bool inwater = false;
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      // A player in game without a body counts for nothing.
      if (!playeringame[i] || !players[i].mo) continue;
      // Health stands one above the ring count, so a health of 51 adds 50 rings.
      rings += players[i].mo->health - 1;
      if (players[i].mo->eflags & (MFE_TOUCHWATER | MFE_UNDERWATER)) inwater = true;
    }
    // The rings of all players are added together, and a total of 0 means that there is no goal.
    if (rings >= totalrings && totalrings != 0) {
      for (INT32 i = 0; i < MAXPLAYERS; i++) {
        if (!playeringame[i]) continue;
        if (players[i].mo) players[i].mo->momx = players[i].mo->momy = 0;
        players[i].exiting = 99;
      }
      sstimer = 0;
      P_GiveEmerald(true);
    }
    // One player in water is enough to drain the shared timer six times as fast.
    if (!objectplacing) sstimer -= inwater ? 6 : 1;
  }
}

void TagTic() {
  if (leveltime == TICRATE) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (playeringame[i] && (players[i].pflags & PF_TAGIT)) {
        CONS_Printf("%s is now IT!\n", player_names[i]);
        break;
      }
    }
  }
  // Once a second after the hiding time, each live player neither IT nor tagged scores half the
  // number of active players, rounded down: 9 players with 2 spectating give 3.
  if (leveltime % TICRATE != 0 || leveltime <= static_cast<tic_t>(hidetime) * TICRATE) return;
  INT32 spectators = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (players[i].spectator) spectators++;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t *p = &players[i];
    if (playeringame[i] && !p->spectator && p->playerstate == PST_LIVE && !(p->pflags & (PF_TAGIT | PF_TAGGED)))
      P_AddPlayerScore(p, static_cast<UINT32>((D_NumPlayers() - spectators) / 2));
  }
}

// Every five seconds the server moves at most one player to the smaller team. It holds back while
// a scramble is on, team changes are off or the command buffer is nearly full.
void AutobalanceTic() {
  if (leveltime % (5 * TICRATE) != 0 || !cv_autobalance.value || cv_teamscramble.value ||
      !cv_allowteamchange.value || !server || GetFreeXCmdSize() <= 1)
    return;
  INT32 red = 0, blue = 0;
  std::vector<INT32> movablered, movableblue;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    if (players[i].ctfteam == 1) {
      red++;
      // A flag carrier counts towards the team's size but is not picked to move.
      if (!players[i].gotflag) movablered.push_back(i);
    } else if (players[i].ctfteam == 2) {
      blue++;
      if (!players[i].gotflag) movableblue.push_back(i);
    }
  }
  // With a limit of 2, teams of 6 and 3 differ by 3, so one red player moves and they become 5 and
  // 4.
  if (std::abs(red - blue) <= cv_autobalance.value) return;
  if (red > blue && !movablered.empty())
    D_SendTeamChange(movablered[M_Random() % movablered.size()], 2, TEAM_SERVERSET | TEAM_AUTOBALANCED);
  else if (blue > red && !movableblue.empty())
    D_SendTeamChange(movableblue[M_Random() % movableblue.size()], 1, TEAM_SERVERSET | TEAM_AUTOBALANCED);
}

void TimersTic() {
  // Zero means off, so the time-up branch runs once, on the tic that reaches zero.
  if (countdowntimer && --countdowntimer == 0) {
    countdowntimeup = true;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && !players[i].spectator && players[i].mo)
        P_DamageMobj(players[i].mo, nullptr, nullptr, 10000);
  }
  // This one rests at 1, while countdown2 runs down to 0.
  if (countdown > 1) countdown--;
  if (countdown2) countdown2--;

  if (quake.time) {
    // The shake is centred on zero: an intensity of 8 gives offsets from -4 to 4.
    const fixed_t i = quake.intensity / 2;
    quake.x = M_RandomRange(-i, i);
    quake.y = M_RandomRange(-i, i);
    quake.z = M_RandomRange(-i, i);
    quake.time--;
  } else {
    quake.x = quake.y = quake.z = 0;
  }

  if (metalplayback) G_ReadMetalTic(metalplayback);
  if (metalrecording) G_WriteMetalTic(players[consoleplayer].mo);
  if (demorecording) G_WriteGhostTic(players[consoleplayer].mo);
  if (demoplayback) G_ConsGhostTic();
  if (modeattacking == 1) G_GhostTicker();
}

}  // namespace

// The menu stops the level only in a local game outside the attack modes.
boolean P_MenuActivePause() { return menuactive && !netgame && !modeattacking; }

// With run false the specials and timeinmap still advance, but players and thinkers stand still.
// The join time is counted before the pause checks, so it grows during a pause too.
void P_Ticker(boolean run) {
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) players[i].jointime++;

  if (objectplacing && OP_FreezeObjectplace()) {
    P_MapStart();
    OP_ObjectplaceMovement(&players[0]);
    P_MoveChaseCamera(&players[0], &camera, false);
    P_MapEnd();
    return;
  }
  if (paused || P_MenuActivePause()) return;

  postimgtype = postimgtype2 = 0;
  P_MapStart();

  if (run) {
    // The demo's command must be in place before P_PlayerThink reads it below.
    if (demorecording) G_WriteDemoTiccmd(&players[consoleplayer].cmd, 0);
    if (demoplayback) G_ReadDemoTiccmd(&players[consoleplayer].cmd, 0);
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (HasLiveBody(i)) P_PlayerThink(&players[i]);
  }
  totalplaytime++;

  if (!useZelkinSS && G_IsSpecialStage(gamemap)) SpecialStageTic();
  if (runemeraldmanager) P_EmeraldManager();

  if (run) RunObjects();

  P_RunShields();
  P_UpdateSpecials();
  P_RespawnSpecials();
  P_PrecipitationEffects();

  // Thinkers have seen the old value by now; the gametype rules below test the new one.
  if (run) leveltime++;
  timeinmap++;

  if (G_TagGametype()) TagTic();
  if (G_GametypeHasTeams()) {
    AutobalanceTic();
    if (leveltime % 5 == 0 && cv_teamscramble.value && server) P_DoTeamscrambling();
  }
  if (run) TimersTic();
  P_MapEnd();
}

// Runs count tics ahead without moving leveltime or timeinmap. Players think with an empty command
// that keeps only angleturn, so they press nothing yet do not lose their direction, and the real
// command is put back afterwards.
void P_PreTicker(INT32 count) {
  postimgtype = postimgtype2 = 0;
  for (INT32 n = 0; n < count; n++) {
    P_MapStart();
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      if (!HasLiveBody(i)) continue;
      const ticcmd_t saved = players[i].cmd;
      const INT16 angleturn = players[i].cmd.angleturn;
      players[i].cmd = {};
      players[i].cmd.angleturn = angleturn;
      P_PlayerThink(&players[i]);
      players[i].cmd = saved;
    }
    RunObjects();
    P_RunShields();
    P_UpdateSpecials();
    P_RespawnSpecials();
    P_MapEnd();
  }
}

// Sends at most one team change per call to spare the command buffer. Entries with a bad slot or
// an unchanged team are passed over but still counted. When the list is done, clearing the
// variable stops P_Ticker from calling again.
void P_DoTeamscrambling() {
  if (GetFreeXCmdSize() <= 1) return;
  if (scramblecount < scrambletotal) {
    const INT32 p = scrambleplayers[scramblecount];
    const INT32 t = scrambleteams[scramblecount];
    if (p >= 0 && p < MAXPLAYERS && t != players[p].ctfteam) D_SendTeamChange(p, t, TEAM_SERVERSET | TEAM_SCRAMBLED);
    scramblecount++;
  } else {
    CV_SetValue(&cv_teamscramble, 0);
  }
}

// ---- Console commands ----

namespace {

struct ThinkerKind {
  const char *name;
  thinkfunc_t function;
};

// Compares the function itself, so a removed object awaiting its freeing counts as
// P_RemoveThinkerDelayed, not as P_MobjThinker.
size_t CountThinkers(thinkfunc_t function) {
  size_t n = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == function) n++;
  return n;
}

bool InLevel() {
  if (gamestate == GS_LEVEL) return true;
  CONS_Printf("You must be in a level to use this.\n");
  return false;
}

}  // namespace

void Command_Numthinkers_f() {
  if (!InLevel()) return;
  if (COM_Argc() < 2) {
    CONS_Printf("numthinkers <#>: Count number of thinkers\n");
    CONS_Printf(
        "\t1: P_MobjThinker\n\t2: P_RainThinker\n\t3: P_SnowThinker\n\t4: P_NullPrecipThinker\n\t5: T_Friction\n"
        "\t6: T_Pusher\n\t7: P_RemoveThinkerDelayed\n");
    return;
  }
  // The order must match the numbers in the help text above, and the upper limit of 7 below must
  // match the length.
  const ThinkerKind kinds[] = {{"P_MobjThinker", P_MobjThinker},
                               {"P_RainThinker", P_RainThinker},
                               {"P_SnowThinker", P_SnowThinker},
                               {"P_NullPrecipThinker", P_NullPrecipThinker},
                               {"T_Friction", T_Friction},
                               {"T_Pusher", T_Pusher},
                               {"P_RemoveThinkerDelayed", P_RemoveThinkerDelayed}};
  // Text that is not a number gives 0, which the range check refuses.
  const INT32 n = std::atoi(COM_Argv(1));
  if (n < 1 || n > 7) {
    CONS_Printf("That is not a valid number.\n");
    return;
  }
  CONS_Printf("Number of %s: ", kinds[n - 1].name);
  CONS_Printf("%d\n", static_cast<int>(CountThinkers(kinds[n - 1].function)));
}

void Command_CountMobjs_f() {
  if (!InLevel()) return;
  auto countType = [](INT32 type) {
    INT32 n = 0;
    P_ForEachMobj([&](const mobj_t *mo) { n += mo->type == type; });
    return n;
  };
  constexpr INT32 maxtype = NUMMOBJTYPES - 1;
  if (COM_Argc() < 2) {
    CONS_Printf("Count of active objects in level:\n");
    // Walks all the objects once for every type.
    for (INT32 t = 0; t <= maxtype; t++) CONS_Printf(" * %d: %d\n", t, countType(t));
    return;
  }
  for (size_t a = 1; a < COM_Argc(); a++) {
    // As an unsigned value a negative number becomes huge, so one comparison catches both ends; -1
    // turns into 4294967295 and is printed as -1 again.
    const UINT32 type = static_cast<UINT32>(std::atoi(COM_Argv(a)));
    if (type > static_cast<UINT32>(maxtype)) {
      CONS_Printf("Object number %d out of range (max %d).\n", static_cast<INT32>(type), maxtype);
      continue;
    }
    CONS_Printf("There are %d objects of type %d currently in the level.\n", countType(static_cast<INT32>(type)),
                static_cast<INT32>(type));
  }
}
