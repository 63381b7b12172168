// The player tic driver: the bookkeeping of one player each tic (the
// see-names probe, time-out and exit countdowns, death and respawn, the
// timers) around P_MovePlayer, which runs the movement phases in order.
#include <algorithm>
#include <string>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_state.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "hu_stuff.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjwater.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_specdetect.h"
#include "p_user.h"
#include "b_bot.h"
#include "p_user_internal.h"
#include "s_sound.h"

namespace {

// Debug flag of game-logic messages.
constexpr INT32 DEBUG_GAME_LOGIC = 0x80;
// The starting countdown of competition and race.
constexpr tic_t START_COUNTDOWN = 4 * TICRATE;

// Competition and race share the starting countdown, the time-out and the race clock; each of
// those asks here.
bool Racing() { return gametype == GT_COMPETITION || gametype == GT_RACE; }

// Counts a power down: 65535 is permanent, 0 has run out.
void CountDown(UINT16 &power) {
  if (power > 0 && power < 65535) power--;
}

// Unlike CountDown, this has no permanent value, so 65535 would run down too. The test for zero
// keeps unsigned counters from wrapping around.
template <typename T>
void DownToZero(T &value) {
  if (value) value--;
}

bool InRacingStart() { return Racing() && leveltime < START_COUNTDOWN; }

// The race clock stands at 0 through the starting countdown. Comparing before subtracting keeps
// the result from wrapping: if TICRATE is 35, the countdown is 140 tics and a leveltime of 150
// gives 10.
tic_t RaceTime() {
  if (!Racing()) return leveltime;
  return leveltime > START_COUNTDOWN ? leveltime - START_COUNTDOWN : 0;
}

// Whether some player in the game still runs: not exiting and with lives.
bool AnyoneStillRunning() {
  // Spectators and bots count as running here, unlike in the cv_playersforexit test of
  // ExitCountdown.
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && !players[i].exiting && players[i].lives > 0) return true;
  return false;
}

// The see-names probe: a ray straight ahead that notes the player it meets.
void SeeNamesProbe(player_t *player) {
  // The probe flies one tic in seven; in between, seenplayer keeps its last answer. It is cleared
  // before the console variables are read, so a name goes away when the option is switched off.
  if (!netgame || player != &players[displayplayer] || leveltime % 7) return;
  seenplayer = nullptr;
  if (!cv_seenames.value || !cv_allowseenames.value) return;
  if (G_TagGametype() && (player->pflags & PF_TAGIT)) return;
  mobj_t *probe = P_SPMAngle(player->mo, MT_NAMECHECK, player->mo->angle, true, 0);
  if (!probe || P_MobjWasRemoved(probe)) return;
  probe->flags |= MF_NOCLIPHEIGHT;
  // The whole flight happens within this tic, in at most 32 steps. Removal is tested first so that
  // a probe that is gone is not moved again.
  for (INT32 i = 0; i < 32; i++) {
    if (P_MobjWasRemoved(probe) || P_RailThinker(probe)) break;
  }
}

// True when running out of time left the player dead: its tic ends.
bool TimeOut(player_t *player) {
  // ExitCountdown leaves values of 105 and above alone, so a finisher at 105 waits there while
  // anyone still runs. The 99 brings the player into its range, and the call later in this tic
  // already makes it 98.
  if (!AnyoneStillRunning() && player->exiting == 105) player->exiting = 99;
  if (countdown == 384 && P_IsLocalPlayer(player)) S_ChangeMusic(mus_drown, false);
  if (countdown != 1 || player->exiting || player->lives <= 0) return false;
  const INT32 num = static_cast<INT32>(player - players);
  if (netgame && player->health > 0) CONS_Printf("%s ran out of time.\n", player_names[num]);
  // DeadPlayer reads PF_TIMEOVER and then no longer updates realtime.
  player->pflags |= PF_TIMEOVER;
  if (player->pflags & PF_ZELKINMODE) {
    P_DeZelkinerizePlayer(player);
    if (player->mo) S_StartSound(player->mo, sfx_pwdown);
  }
  // The damage call sees a player with two lives; whatever it does to them, the player ends with
  // none, which DeadPlayer treats as game over.
  player->lives = 2;
  if (player->mo) P_DamageMobj(player->mo, nullptr, nullptr, 10000);
  player->lives = 0;
  // On true P_PlayerThink returns at once, so DeadPlayer first runs for this death in the next
  // tic.
  return player->playerstate == PST_DEAD;
}

// The game tic whose exit-level command was sent.
tic_t exitlevelsent = static_cast<tic_t>(-1);

void ExitCountdown(player_t *player) {
  if (player->exiting > 1 && player->exiting < 105) player->exiting--;
  // While countdown2 runs, exiting is held at 5, so the test below passes on countdown2 reaching 2
  // and not on this player's own count.
  if (player->exiting && countdown2) player->exiting = 5;
  if (player->exiting != 2 && countdown2 != 2) return;
  // Every living player who is neither spectator nor bot must stand at 1 to 3. Otherwise this one
  // goes back to 3, drops to 2 in the next tic and asks again; accepting 3 lets those who wait
  // this way count as finished.
  if (cv_playersforexit.value) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      const player_t *p = &players[i];
      if (!playeringame[i] || p->spectator || p->bot || p->lives <= 0) continue;
      if (p->exiting < 1 || p->exiting > 3) {
        player->exiting = 3;
        return;
      }
    }
  }
  // Several players may finish in the same tic: the level ends once.
  if (server && exitlevelsent != gametic) {
    exitlevelsent = gametic;
    SendNetXCmd(XD_EXITLEVEL, nullptr, 0);
  }
}

// A dead player's tic: continues, respawns and the restart of a lost level.
void DeadPlayer(player_t *player) {
  const ticcmd_t *cmd = &player->cmd;
  if (player->mo) player->mo->flags2 &= ~MF2_SHADOW;
  if (player == &players[displayplayer]) playerdeadview = true;
  player->deltaviewheight = 0;
  // The timer stops at its maximum and does not overflow. It rises by one each tic, so the
  // equality tests below hold for a single tic.
  if (player->deadtimer < INT32_MAX) player->deadtimer++;
  const bool shared = netgame || multiplayer;

  // Alone and out of lives, a button press takes a continue after one second if any are left. At
  // gameovertics the call is made without a press and whatever the number of continues.
  if (!shared && player->lives <= 0) {
    if ((player->deadtimer > TICRATE && (cmd->buttons & (BT_USE | BT_JUMP)) && player->continues > 0) ||
        player->deadtimer == static_cast<INT32>(gameovertics))
      G_UseContinue();
  }

  // This forced respawn looks at neither lives nor buttons, which is why it comes before the
  // branch that asks for lives.
  if (player->deadtimer >= 30 * TICRATE + 1 && !G_PlatformGametype()) {
    player->playerstate = PST_REBORN;
  } else if (player->lives > 0 && !G_IsSpecialStage(gamemap)) {
    // Race players and spectators return at once, cooperative players after one second, other
    // modes after cv_respawntime seconds. Competition fits both timed tests, so the shorter wait
    // counts: with cv_respawntime at 3, one second is enough.
    if (cmd->buttons & BT_JUMP) {
      if (gametype == GT_RACE || player->spectator) player->playerstate = PST_REBORN;
      else if (gametype != GT_COOP && player->deadtimer > cv_respawntime.value * TICRATE)
        player->playerstate = PST_REBORN;
      else if ((gametype == GT_COOP || gametype == GT_COMPETITION) && player->deadtimer > TICRATE)
        player->playerstate = PST_REBORN;
    }
    if (!shared && player->deadtimer > 5 * TICRATE) player->playerstate = PST_REBORN;
  }

  // A death in a special stage counts like the loss of the last life. The check runs in one tic
  // only, eight seconds after the death.
  if ((player->lives <= 0 || G_IsSpecialStage(gamemap)) && shared && player->deadtimer == 8 * TICRATE) {
    if (gametype == GT_COMPETITION) {
      // A countdown2 already within its last second is left alone, so a further death does not
      // prolong it; a longer one is cut to one second.
      if (!AnyoneStillRunning() && !(countdown2 >= 1 && countdown2 <= TICRATE)) countdown2 = TICRATE;
    } else if (gametype == GT_COOP) {
      // A player who is exiting holds off the restart even with no lives left.
      bool anyone = false;
      for (INT32 i = 0; i < MAXPLAYERS; i++)
        if (playeringame[i] && (players[i].exiting || players[i].lives > 0)) anyone = true;
      if (!anyone) {
        // Everyone is out of lives: the level starts over.
        nextmapoverride = gamemap;
        countdown2 = TICRATE;
        skipstats = true;
        for (INT32 i = 0; i < MAXPLAYERS; i++) players[i].score = 0;
        tokenbits = 0;
        tokenlist = 0;
        token = 0;
      }
    }
  }

  if (Racing() || (gametype == GT_COOP && shared)) {
    // The clock stands still once countdown2 runs without countdown. In cooperative games RaceTime
    // is simply leveltime.
    if ((!countdown2 || countdown) && !player->exiting && !(player->pflags & PF_TIMEOVER))
      player->realtime = RaceTime();
    if (netgame && player->deadtimer == static_cast<INT32>(gameovertics) && P_IsLocalPlayer(player))
      S_ChangeMusic(static_cast<UINT32>(mapmusic), true);
  }

  if (player->mo) P_CalcHeight(player);
}

// The blinking of a hurt player, the body or its special-mode figure.
void Blink(player_t *player) {
  mobj_t *mo = player->mo;
  const UINT16 flashing = player->powers[pw_flashing];
  if (!(player->pflags & PF_ZELKINMODE)) {
    // The body is hidden on odd tics. At the full value of flashingtics it stays visible, and
    // Timers does not count that value down outside special mode, so the blinking starts when
    // something else lowers it.
    if (flashing > 0 && flashing < flashingtics && (leveltime & 1))
      mo->flags2 |= MF2_DONTDRAW;
    else
      mo->flags2 &= ~MF2_DONTDRAW;
  } else if (mo->tracer) {
    // In special mode the timer counts on every tic from its full value, so its own lowest bit
    // gives the rhythm.
    if (flashing & 1)
      mo->tracer->flags2 |= MF2_DONTDRAW;
    else
      mo->tracer->flags2 &= ~MF2_DONTDRAW;
  }
}

void Timers(player_t *player) {
  UINT16 *pw = player->powers;
  const bool zelkinmode = player->pflags & PF_ZELKINMODE;
  CountDown(pw[pw_sneakers]);
  CountDown(pw[pw_invulnerability]);
  if (zelkinmode || pw[pw_flashing] < flashingtics) CountDown(pw[pw_flashing]);
  if (player->charability != CA_SWIM && !(pw[pw_super] && pw[pw_emeralds] == 127)) CountDown(pw[pw_rultafly]);

  if (pw[pw_underwater] || pw[pw_spacetime]) {
    // The music test must come before the clearing, as a cleared timer is always below 422. For
    // the same reason it passes when only pw_spacetime was running.
    if ((player->pflags & PF_GODMODE) || P_ShieldKind(player) == SH_ELEMENTAL) {
      if (pw[pw_underwater] < 422) P_RestoreMusic(player);
      pw[pw_underwater] = pw[pw_spacetime] = 0;
    } else if (!(maptol & TOL_ZELKIN) && !(player->spectator && (netgame || multiplayer))) {
      DownToZero(pw[pw_underwater]);
      DownToZero(pw[pw_spacetime]);
    }
  }

  CountDown(pw[pw_gravityboots]);
  CountDown(pw[pw_extralife]);
  CountDown(pw[pw_zelkin_linkfreeze]);
  CountDown(pw[pw_zelkin_superloop]);
  CountDown(pw[pw_zelkin_helper]);
  // The top bit is a flag and the low 15 bits are the count: 0x8002 goes to 0x8001, then 0x8000,
  // then 0. Clearing at an empty count keeps the subtraction from turning 0x8000 into 0x7FFF. Here
  // 65535 is not permanent but cleared at once.
  if (!(pw[pw_nocontrol] & 0x7FFF) || pw[pw_nocontrol] == 65535)
    pw[pw_nocontrol] = 0;
  else
    pw[pw_nocontrol]--;
  // This one counts up while it is set and stops at 65535, since wrapping to 0 would end the
  // power.
  if (pw[pw_super] && pw[pw_super] < 65535) pw[pw_super]++;
  if (pw[pw_ingoop]) {
    pw[pw_ingoop]--;
    if (player->mo->state == &states[S_PLAY_STND]) player->mo->tics = 2;
  }

  DownToZero(player->bumpertime);
  DownToZero(player->skidtime);
  DownToZero(player->weapondelay);
  DownToZero(player->tossdelay);
  DownToZero(player->homing);

  // When a text with a number above 3 runs out, a second one follows for four seconds: 3 if the
  // capsule's health still differs from its spawn point's angle, else 2. Neither is above 3, so
  // the chain ends there.
  if (player->texttimer && --player->texttimer == 0 && !player->exiting && player->textvar > 3) {
    player->texttimer = 4 * TICRATE;
    const mobj_t *capsule = player->capsule;
    const bool needsrings = capsule && !P_MobjWasRemoved(capsule) && capsule->spawnpoint &&
                            capsule->health != capsule->spawnpoint->angle;
    player->textvar = needsrings ? 3 : 2;
  }
  // The loss time waits until the flashing is over; pw_flashing has already been counted for this
  // tic.
  if (player->losstime && !pw[pw_flashing]) player->losstime--;
}

void Upkeep(player_t *player) {
  mobj_t *mo = player->mo;
  if (player->pflags & PF_ZELKINMODE) {
    mobj_t *figure = mo->tracer;
    if (figure && !P_MobjWasRemoved(figure)) {
      // The figure is unlinked before its coordinates change and linked again afterwards, so the
      // position lists match where it stands.
      P_UnsetThingPosition(figure);
      figure->x = mo->x;
      figure->y = mo->y;
      figure->z = mo->z;
      figure->floorz = mo->floorz;
      figure->ceilingz = mo->ceilingz;
      P_SetThingPosition(figure);
    }
  } else if (player->cmd.buttons & BT_USE) {
    // Set after the movement has run, the flag tells the next tic whether the button was already
    // held.
    player->pflags |= PF_USEDOWN;
  } else {
    player->pflags &= ~static_cast<UINT32>(PF_USEDOWN);
  }
  // Timers goes first so that Blink sees the new count; on the tic the flashing reaches 0 the
  // figure or body is shown again.
  Timers(player);
  Blink(player);
  mo->pmomz = 0;
  player->pflags &= ~static_cast<UINT32>(PF_SLIDING);
}

// Needs a body, which the caller has checked, and may end it, so the caller checks again
// afterwards.
void LivePlayer(player_t *player) {
  ticcmd_t *cmd = &player->cmd;
  if (player->spectator) {
    player->score = 0;
    player->health = 1;
    if (player->mo) player->mo->health = 1;
  }
  // The clamp fits the setting into INT8: a value of 200 gives 127 lives.
  if ((netgame || multiplayer) && player->lives <= 0)
    player->lives = static_cast<INT8>(std::clamp<INT32>(cv_startinglives.value, INT8_MIN, INT8_MAX));
  if (player == &players[displayplayer]) playerdeadview = false;
  if (InRacingStart()) {
    cmd->buttons &= BT_USE;
    cmd->forwardmove = cmd->sidemove = 0;
  }
  if (!player->exiting) player->realtime = RaceTime();

  mobj_t *mo = player->mo;
  // While reactiontime runs, neither the tube and rope code nor P_MovePlayer is called.
  if (mo->reactiontime) {
    mo->reactiontime--;
  } else if (mo->tracer && !P_MobjWasRemoved(mo->tracer) && mo->tracer->type == MT_TUBEWAYPOINT) {
    if (player->pflags & PF_ROPEHANG)
      P_DoRopeHang(player);
    else
      P_DoZoomTube(player);
    // The ride may have ended the body, and the calls below need it. This path does not go through
    // P_MovePlayer, so it makes the per-tic checks itself.
    if (P_BodyGone(player)) return;
    player->rmomx = player->rmomy = 0;
    P_DoSuperStuff(player);
    P_CheckSneakerAndLivesTimer(player);
    P_DoBubbleBreath(player);
    P_CheckUnderwaterAndSpaceTimer(player);
    P_CheckInvincibilityTimer(player);
    P_ResetScore(player);
    P_DoPlayerHeadSigns(player);
  } else {
    P_MovePlayer(player);
  }
}

}  // namespace

// The order matters: health is matched to playerstate first, then time-out and exit, then water
// and sector effects, and only then the dead or live branch. Each step that may end the body is
// followed by a new P_BodyGone test.
void P_PlayerThink(player_t *player) {
  if ((player->health < 1 || (player->mo && player->mo->health < 1)) && player->playerstate == PST_LIVE) {
    const std::string num = std::to_string(player - players);
    CONS_Debug(DEBUG_GAME_LOGIC, "P_PlayerThink: Player %s in PST_LIVE with 0 health. (\"Zombie bug\")\n",
               num.c_str());
    player->playerstate = PST_DEAD;
  }

  if (player->bot) {
    if (player->playerstate == PST_LIVE && B_CheckRespawn(player)) player->playerstate = PST_REBORN;
    // A bot waiting for rebirth does nothing more this tic; other bots go on like players.
    if (player->playerstate == PST_REBORN) return;
  }

  if (!P_BodyGone(player)) {
    SeeNamesProbe(player);
    mobj_t *mo = player->mo;
    if (player->pflags & PF_GLIDING) {
      if (player->panim != PA_ABILITY) P_SetPlayerMobjState(mo, S_PLAY_ABL1);
    } else if ((player->pflags & PF_JUMPED) && !player->powers[pw_super] && player->panim != PA_ROLL &&
               player->charability2 == CA2_SPINDASH) {
      P_SetPlayerMobjState(mo, S_PLAY_ATK1);
    }
  }

  DownToZero(player->flashcount);
  if (player->awayviewtics) player->awayviewtics--;

  if (!P_BodyGone(player)) {
    if (player->pflags & PF_NOCLIP)
      player->mo->flags |= MF_NOCLIP;
    else
      player->mo->flags &= ~MF_NOCLIP;
  }

  // Every machine draws the same number here, so the sequence stays in step.
  if (player->cmd.forwardmove) P_Random();

  if (Racing() && TimeOut(player)) return;
  ExitCountdown(player);

  if (!P_BodyGone(player)) P_MobjCheckWater(player->mo);
  player->onconveyor = 0;
  if (!player->spectator && !P_BodyGone(player)) P_PlayerInSpecialSector(player);

  // This comes before the body test because a dead player without a body must still count down to
  // its respawn.
  if (player->playerstate == PST_DEAD) {
    DeadPlayer(player);
    return;
  }
  // A body may end during the tic (a sector special, a join): nothing more
  // may touch it then.
  if (P_BodyGone(player)) return;
  LivePlayer(player);

  if (!P_BodyGone(player)) Upkeep(player);
}
