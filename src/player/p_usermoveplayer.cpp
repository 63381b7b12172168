// P_MovePlayer: the tic of a live player who rides nothing, as a fixed
// order of phases (later phases read what earlier ones wrote this tic),
// with the upkeep of Zelkin maps.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "m_cheat.h"
#include "p_ffloor.h"
#include "p_inter.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_specsetup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "s_sound.h"

namespace {

// Compares addresses in the states table, so it holds only while S_PLAY_SUPERTRANS1 to
// S_PLAY_SUPERTRANS9 stay consecutive there.
bool InSuperTransformation(const mobj_t *mo) {
  return mo->state >= &states[S_PLAY_SUPERTRANS1] && mo->state <= &states[S_PLAY_SUPERTRANS9];
}

bool Attracted(mobjtype_t type) {
  return type == MT_ZELKINWING || type == MT_RING || type == MT_COIN || type == MT_BLUEBALL;
}

// A player in Zelkin mode needs pw_zelkin_helper to attract items, while one on foot attracts them
// without it. Spectators are barred only in net or multiplayer games.
void AttractItems(player_t *player) {
  if (objectplacing || (player->spectator && (netgame || multiplayer)) || !(maptol & TOL_ZELKIN)) return;
  if ((player->pflags & PF_ZELKINMODE) && !player->powers[pw_zelkin_helper]) return;
  mobj_t *body = player->mo;
  P_ForEachMobj([&](mobj_t *mo) {
    // The reach grows with the body: 128 units at normal scale, 64 at half scale.
    if (!Attracted(mo->type) || P_Distance3d(body, mo) > 128 * body->scale) return;
    // Both clipping flags are needed for an item to reach the body through walls, floors and
    // ceilings.
    mo->flags |= MF_NOCLIP | MF_NOCLIPHEIGHT;
    mo->flags2 |= MF2_ZELKINPULL;
    P_SetTarget(&mo->target, body);
  });
}

// A timer of 0 means no link is running. Going from 1 to 0 ends the chain and clears its count,
// and pw_zelkin_linkfreeze holds the timer where it is.
void LinkTimer(player_t *player) {
  if (!player->linktimer || player->powers[pw_zelkin_linkfreeze]) return;
  if (--player->linktimer == 0) player->linkcount = 0;
}

// The goal capsule of the player's mare, the last one found.
void FindCapsule(player_t *player) {
  mobj_t *found = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == MT_GOALCAPSULE && mo->threshold == player->mare) found = mo;
  });
  // When no capsule matches the mare the field stays as it was, and ZelkinUpkeep searches again
  // next tic.
  if (found) P_SetTarget(&player->capsule, found);
}

// In a special stage one player's fall ends the stage for everyone in the game. Elsewhere it costs
// 1 health, but a player down to 1 is spared, so the landing itself never kills. Clearing
// PF_ZELKINFALL makes this happen once per fall.
void ZelkinFallLanding(player_t *player) {
  if (G_IsSpecialStage(gamemap)) {
    if (player == &players[displayplayer]) S_StartSound(nullptr, sfx_ssfall);
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) players[i].exiting = 99;
  } else if (player->health > 1) {
    P_DamageMobj(player->mo, nullptr, nullptr, 1);
  }
  player->pflags &= ~static_cast<UINT32>(PF_ZELKINFALL);
}

// Bouncy floors and quicksand, on levels that have them.
void SurfacesUnderfoot(player_t *player) {
  if (CheckForBouncySector) P_CheckBouncySectors(player);
  if (CheckForQuicksand) P_CheckQuicksand(player);
}

// Tells P_MovePlayer how to go on: none continues with ordinary movement, handled ends the tic at
// once, and flight leaves only the block and surface checks to do.
enum class zelkin_t { none, handled, flight };

// The Zelkin-map phase: true when the capsule or the flight took the tic.
zelkin_t ZelkinUpkeep(player_t *player) {
  AttractItems(player);
  // Stands before the map test, so a link left running also counts down on maps without
  // TOL_ZELKIN.
  LinkTimer(player);
  if (!(maptol & TOL_ZELKIN)) return zelkin_t::none;
  mobj_t *capsule = player->capsule;
  // The capsule stores the player's number plus one, which keeps 0 free to mean nobody: player 0
  // is matched by 1, player 3 by 4.
  if (capsule && !P_MobjWasRemoved(capsule) && capsule->reactiontime == (player - players) + 1) {
    P_DoZelkinCapsule(player);
    return zelkin_t::handled;
  }
  if (!player->capsule && !player->bonustime) FindCapsule(player);
  if (player->pflags & PF_ZELKINMODE) {
    P_ZelkinMovement(player);
    return zelkin_t::flight;
  }
  if ((player->pflags & PF_ZELKINFALL) && P_IsObjectOnGround(player->mo)) ZelkinFallLanding(player);
  return zelkin_t::none;
}

}  // namespace

// Many phases can remove the body, so P_BodyGone is asked again between them. A new phase that may
// damage or remove it needs the same test before anything reads player->mo.
void P_MovePlayer(player_t *player) {
  if (P_BodyGone(player) || countdowntimeup) return;
  mobj_t *mo = player->mo;

  // The transformation holds the body still, but the music and air timers must still be served,
  // since their events hang on exact tic values that would otherwise be missed.
  if (InSuperTransformation(mo)) {
    P_CheckSneakerAndLivesTimer(player);
    P_CheckUnderwaterAndSpaceTimer(player);
    mo->momx = mo->momy = mo->momz = 0;
    return;
  }

  if (P_SpectatorJoin(player) || P_BodyGone(player)) return;
  P_StasisFlags(player);

  const zelkin_t zelkin = ZelkinUpkeep(player);
  if (zelkin == zelkin_t::handled || P_BodyGone(player)) return;
  // Zelkin flight moves the body by itself.
  if (zelkin == zelkin_t::flight) {
    if (CheckForBustableBlocks) P_CheckBustableBlocks(player);
    if (!P_BodyGone(player)) SurfacesUnderfoot(player);
    return;
  }
  if (P_SpectatorFlight(player)) return;

  playermove_t move;
  move.analog = P_AnalogControl(player);
  // Scaled once here for the phases that take move, so a body at half scale counts as running at
  // half the speed.
  move.runspeed = FixedMul(player->runspeed, mo->scale);
  if (P_IsFlat(mo))
    P_2dMovement(player, move);
  else
    P_3dMovement(player, move);

  P_SkidAndGlideLanding(player, move);
  P_RunningAnimations(player, move);
  P_DashSpeedLimits(player);
  P_GlideAndCling(player);
  P_WaterSurfaceAndImages(player, move);
  if (P_BodyGone(player)) return;

  P_DoSuperStuff(player);
  P_CheckSneakerAndLivesTimer(player);
  P_DoBubbleBreath(player);
  P_CheckUnderwaterAndSpaceTimer(player);
  if (P_BodyGone(player)) return;
  // Comes after P_DoBubbleBreath, which still needs the old value for its propeller bubbles, and
  // before P_FlyAndSwim, which must not see flight left over from an ended ability.
  if (player->panim != PA_ABILITY) player->powers[pw_rultafly] = 0;

  P_FlyAndSwim(player);
  P_CheckInvincibilityTimer(player);
  P_SpinTrails(player, move);
  P_DoSpinDash(player, move);

  P_DoJumpStuff(player, &player->cmd);
  if (P_BodyGone(player)) return;
  // A charging dash may not outlast the spin. This waits until the spin dash and jump phases have
  // had their chance to change PF_SPINNING.
  if (!(player->pflags & PF_SPINNING)) player->pflags &= ~static_cast<UINT32>(PF_STARTDASH);
  P_DoPlayerHeadSigns(player);

  P_AnalogTurn(player, move);
  P_AirSpinButton(player);
  P_HomingInProgress(player);
  if (P_BodyGone(player)) return;
  P_DoClimbing(player);
  P_DoTeeter(player);
  P_TossAndFire(player);
  if (P_BodyGone(player)) return;

  // A false result ends the tic here, so the view, block and surface checks are skipped.
  if (!P_BodyHeightAndCrush(player)) return;
  P_FieldOfView(player);
  if (CheckForBustableBlocks) P_CheckBustableBlocks(player);
  P_GlideIntoWall2d(player);
  if (P_BodyGone(player)) return;
  SurfacesUnderfoot(player);
}
