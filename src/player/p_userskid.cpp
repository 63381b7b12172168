// The ground behaviour that follows from a tic's movement: skidding and the
// glide landing's slide, the running and landing animations, the spin-dash
// limits, splashes and after-images, rolling and the spin dash with their
// trails.
#include <algorithm>

#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ghost.h"
#include "m_random.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_setup.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

void Clear(player_t *player, UINT32 flags) { player->pflags &= ~flags; }


// Both flags are needed: goo that is touched without being submerged in it does not count.
bool InGoo(const mobj_t *mo) { return (mo->eflags & MFE_UNDERWATER) && (mo->eflags & MFE_GOOWATER); }

// Under reversed gravity the feet are at the top of the body, so the puff hangs there by its own
// height: z 100, body height 48 and puff height 8 give 140.
void DustPuff(player_t *player, fixed_t x, fixed_t y) {
  mobj_t *body = player->mo;
  const bool flipped = body->eflags & MFE_VERTICALFLIP;
  const fixed_t z = flipped ? FixedWrap(INT64{body->z} + body->height - mobjinfo[MT_PARTICLE].height) : body->z;
  mobj_t *dust = P_SpawnMobj(x, y, z, MT_PARTICLE);
  if (!dust) return;
  if (flipped) dust->eflags |= MFE_VERTICALFLIP;
  dust->tics = 10;
  // Starts at a quarter of the body's scale and grows towards four times that scale during its ten
  // tics.
  P_SetScale(dust, body->scale / 4);
  dust->destscale = FixedWrap(INT64{body->scale} * 4);
  P_SetObjectMomZ(dust, FRACUNIT, false);
}

// Momentum back to what the floor imparts.
void StopOnFloor(player_t *player) {
  player->mo->momx = player->cmomx;
  player->mo->momy = player->cmomy;
}

// Setting PF_USEDOWN keeps P_DoSpinDash from starting a dash or another roll until the flag is
// cleared.
void StartRoll(player_t *player) {
  player->pflags |= PF_SPINNING;
  P_SetPlayerMobjState(player->mo, S_PLAY_ATK1);
  if (!player->spectator) S_StartSound(player->mo, sfx_spin);
  player->pflags |= PF_USEDOWN;
}

}  // namespace

// ---- Skidding and the glide landing

void P_SkidAndGlideLanding(player_t *player, playermove_t &move) {
  mobj_t *mo = player->mo;
  // 43690 / 65536 is about two thirds, so a run speed of 36 becomes 24. The change is made in move
  // itself, so later readers of move see the lower value.
  if (maptol & TOL_2D) move.runspeed = FixedMul(move.runspeed, 43690);

  // A glide that has landed and is sliding. Leaving the floor turns it into a fall, and a
  // glidetime above 15 ends it standing; otherwise it goes on with dust. skidtime is only read and
  // set here, not counted down.
  if ((player->pflags & PF_GLIDING) && player->skidtime) {
    if (!move.onground) {
      player->skidtime = 0;
      Clear(player, PF_GLIDING | PF_JUMPED);
      P_SetPlayerMobjState(mo, S_PLAY_FALL1);
    } else if (player->glidetime > 15) {
      P_ResetPlayer(player);
      P_SetPlayerMobjState(mo, S_PLAY_STND);
      StopOnFloor(player);
    } else if (player->skidtime == 1) {
      // The slide is renewed before skidtime can run out, so that glidetime or leaving the floor
      // ends it.
      player->skidtime = 106;
    } else if (player->skidtime % 3 == 0) {
      // Shifting to whole units and back puts the dust on a whole-unit offset: a radius of 16
      // gives -16 to 16. The two statements also fix the order of the random draws, dy before dx.
      const fixed_t dy = P_RandomRange(-(mo->radius >> FRACBITS), mo->radius >> FRACBITS) * FRACUNIT;
      const fixed_t dx = P_RandomRange(-(mo->radius >> FRACBITS), mo->radius >> FRACBITS) * FRACUNIT;
      DustPuff(player, FixedWrap(INT64{mo->x} + dx), FixedWrap(INT64{mo->y} + dy));
      S_StartSound(mo, sfx_slide);
    }
    return;
  }

  if (!move.onground || InGoo(mo) || (player->pflags & (PF_JUMPED | PF_SPINNING | PF_SLIDING)) ||
      (player->charflags & SF_NOSKID)) {
    // A skid that can no longer go on is cut short together with its sound.
    if (player->skidtime) {
      player->skidtime = 0;
      S_StopSound(mo);
    }
    return;
  }

  if (!player->skidtime) {
    // The momentum on record for the player, with the floor's share added back so that it compares
    // with the body's own momentum.
    const fixed_t oldx = FixedWrap(INT64{player->rmomx} + player->cmomx);
    const fixed_t oldy = FixedWrap(INT64{player->rmomy} + player->cmomy);
    const fixed_t oldlength = R_PointToDist2(0, 0, oldx, oldy);
    // Below half the normal speed a turn does not count as braking.
    if (oldlength < FixedMul(player->normalspeed / 2, mo->scale)) return;
    // Without a change in momentum there is no direction of change to measure.
    if (oldx == mo->momx && oldy == mo->momy) return;
    const angle_t oldangle = R_PointToAngle2(0, 0, oldx, oldy);
    const angle_t change = R_PointToAngle2(0, 0, FixedWrap(INT64{mo->momx} - oldx), FixedWrap(INT64{mo->momy} - oldy));
    angle_t diff = change - oldangle;
    // The unsigned difference wraps, so this folds it into 0 to 180 degrees: 200 becomes 160.
    if (diff > ANG180) diff = 0u - diff;
    // 0x70000000 is 157.5 degrees. A skid starts only when the momentum changes almost straight
    // against the old movement; side turns and speeding up do not count.
    if (diff <= 0x70000000u) return;
    player->skidtime = 17;
    S_StartSound(mo, sfx_skid);
    if (player->panim != PA_WALK) P_SetPlayerMobjState(mo, S_PLAY_RUN4);
    // Holds the current frame for as long as the skid lasts.
    mo->tics = 17;
  } else if (player->skidtime % 3 == 0) {
    DustPuff(player, mo->x, mo->y);
  }
}

// ---- Running and landing animations

void P_RunningAnimations(player_t *player, const playermove_t &move) {
  mobj_t *mo = player->mo;
  const ticcmd_t *cmd = &player->cmd;
  const bool super = player->powers[pw_super];
  // A super player above the floor is animated even without any input.
  if (cmd->forwardmove || cmd->sidemove || (super && mo->z > mo->floorz)) {
    if (player->speed >= move.runspeed && player->panim == PA_WALK && !player->skidtime && (move.onground || super))
      P_SetPlayerMobjState(mo, S_PLAY_SPD1);
    else if ((player->rmomx || player->rmomy) && player->panim == PA_IDLE)
      P_SetPlayerMobjState(mo, S_PLAY_RUN1);
  }
  if (player->panim == PA_RUN && player->speed < move.runspeed) P_SetPlayerMobjState(mo, S_PLAY_RUN1);

  // Positive means away from the floor under either gravity, and 64 bits keep the negation from
  // overflowing.
  const INT64 flipmomz = INT64{P_MobjFlip(mo)} * mo->momz;
  if (mo->state == &states[S_PLAY_SPRING] && flipmomz < 0)
    P_SetPlayerMobjState(mo, S_PLAY_FALL1);
  else if (move.onground && !mo->momz &&
           (mo->state == &states[S_PLAY_SPRING] || mo->state == &states[S_PLAY_CARRY] || player->panim == PA_FALL))
    P_SetPlayerMobjState(mo, S_PLAY_STND);

  if (!mo->momx && !mo->momy && !mo->momz && player->panim == PA_WALK) P_SetPlayerMobjState(mo, S_PLAY_STND);

  // Ends a jump on landing. The downward test keeps a jump that is just leaving the floor from
  // being cancelled, and a glide is left to P_SkidAndGlideLanding.
  if (move.onground && (player->pflags & PF_JUMPED) && !(player->pflags & PF_GLIDING) && flipmomz < 0) {
    player->jumping = 0;
    player->secondjump = 0;
    Clear(player, PF_JUMPED | PF_JOLTED);
    P_SetPlayerMobjState(mo, S_PLAY_STND);
  }
}

// A dash speed of 0 means no charge and must stay 0, so the minimum applies only above it. This
// lifts the single scaled unit with which P_DoSpinDash starts up to mindash.
void P_DashSpeedLimits(player_t *player) {
  const fixed_t scale = player->mo->scale;
  const fixed_t maxdash = FixedMul(player->maxdash, scale);
  const fixed_t mindash = FixedMul(player->mindash, scale);
  if (player->dashspeed > maxdash) player->dashspeed = maxdash;
  if (player->dashspeed > 0 && player->dashspeed < mindash) player->dashspeed = mindash;
}

// ---- Splashes, ripples and after-images

namespace {

// In split screen the second view has its own camera, which has to be checked separately.
bool FirstPersonView(const player_t *player) {
  if (player == &players[displayplayer] && !camera.chase) return true;
  return splitscreen && player == &players[secondarydisplayplayer] && !camera2.chase;
}

}  // namespace

void P_WaterSurfaceAndImages(player_t *player, const playermove_t &move) {
  mobj_t *mo = player->mo;
  const bool flipped = mo->eflags & MFE_VERTICALFLIP;
  // Under reversed gravity the body runs along the underside of the water.
  const fixed_t surface = flipped ? mo->waterbottom : mo->watertop;
  const bool atsurface = surface >= mo->z && INT64{surface} <= INT64{mo->z} + mo->height;
  if (!player->climbing && atsurface && (player->speed > move.runspeed || (player->pflags & PF_STARTDASH)) &&
      leveltime % 5 == 0 && !mo->momz && !(player->pflags & PF_SLIDING) && !player->spectator) {
    // A flipped splash hangs below the surface, so its scaled height is subtracted.
    const fixed_t z = flipped ? FixedWrap(INT64{surface} - FixedMul(mobjinfo[MT_SPLISH].height, mo->scale)) : surface;
    mobj_t *splash = P_SpawnMobj(mo->x, mo->y, z, MT_SPLISH);
    if (splash) {
      if (flipped) {
        splash->flags2 |= MF2_OBJECTFLIP;
        splash->eflags |= MFE_VERTICALFLIP;
      }
      S_StartSound(splash, (mo->eflags & MFE_GOOWATER) ? sfx_ghit : sfx_wslap);
      splash->destscale = mo->scale;
      P_SetScale(splash, mo->scale);
    }
  }

  if ((mo->eflags & MFE_TOUCHWATER) && !(mo->eflags & MFE_UNDERWATER) && !player->spectator) {
    // P_Random stands first, so a number is drawn on each tic of wading, not just on the one that
    // may make a sound. Swapping the tests would change the random sequence.
    if ((P_Random() & 1) && leveltime % TICRATE == 0) S_StartSound(mo, sfx_floush);
  }

  if ((player->powers[pw_super] || player->powers[pw_sneakers]) &&
      INT64{FixedAbs(mo->momz)} + player->speed > INT64{20} * mo->scale) {
    mobj_t *ghost = P_SpawnGhostMobj(mo);
    if (ghost) {
      // Two tics of life with a new image each tic keeps the trail short; odd tics use the fainter
      // translucency, which makes it flicker.
      ghost->fuse = 2;
      if (leveltime & 1) ghost->frame = (ghost->frame & ~FF_TRANSMASK) | TR_TRANS70;
      // Seen from the player's own eyes, the image would cover the view.
      if (FirstPersonView(player)) ghost->flags2 |= MF2_DONTDRAW;
    }
  }
}

// ---- Rolling and the spin dash

void P_SpinTrails(player_t *player, const playermove_t &move) {
  mobj_t *mo = player->mo;
  if ((move.onground || player->climbing) && !(player->pflags & PF_JUMPED) && player->powers[pw_invulnerability] < 2)
    P_ResetScore(player);

  if ((player->pflags & PF_SPINNING) && !(player->pflags & PF_JUMPED) && player->speed > 15 * mo->scale) {
    P_SpawnSpinMobj(player, static_cast<mobjtype_t>(player->spinitem));
    if (demorecording) G_GhostAddSpin();
  }

  // A charge does not survive leaving the floor; if it were kept, P_DoSpinDash could release it on
  // landing.
  if (!move.onground) {
    Clear(player, PF_STARTDASH);
    player->dashspeed = 0;
  }

  if (P_ShieldKind(player) == SH_ELEMENTAL && (player->pflags & PF_SPINNING) && player->speed > 4 * mo->scale &&
      move.onground && (leveltime & 1) && !(mo->eflags & (MFE_TOUCHWATER | MFE_UNDERWATER)))
    P_ElementalFireTrail(player);
}

// Works in order: start or build up a charge, or start a roll; end a roll that is too slow;
// release the charge. canspin guards only the first part, so a roll or charge under way can still
// end after spinning becomes forbidden.
void P_DoSpinDash(player_t *player, const playermove_t &move) {
  mobj_t *mo = player->mo;
  const ticcmd_t *cmd = &player->cmd;
  const bool canspin = !(player->pflags & (PF_STASIS | PF_SLIDING)) && player->charability2 == CA2_SPINDASH &&
                       !player->exiting && !P_PlayerInPain(player);
  if (canspin) {
    if (cmd->buttons & BT_USE) {
      // Below 5 scaled units per tic the button starts a charge, and above that it starts a roll;
      // at exactly 5 neither happens.
      if (player->speed < 5 * mo->scale && !mo->momz && move.onground &&
          !(player->pflags & (PF_USEDOWN | PF_SPINNING))) {
        StopOnFloor(player);
        player->pflags |= PF_STARTDASH | PF_SPINNING;
        player->dashspeed = mo->scale;
        player->dashtime = 0;
        P_SetPlayerMobjState(mo, S_PLAY_ATK1);
        // Marks the button as held. The release below waits until this flag is cleared.
        player->pflags |= PF_USEDOWN;
      } else if (player->pflags & PF_STARTDASH) {
        // Taken before the increment, so the effects come on the first charging tic and on each
        // fifth one after it. The sound stops at full charge, but the trail object still appears.
        const INT32 oldtime = player->dashtime;
        player->dashspeed = FixedWrap(INT64{player->dashspeed} + mo->scale);
        player->dashtime++;
        if (oldtime % 5 == 0) {
          if (!player->spectator && player->dashspeed < FixedMul(player->maxdash, mo->scale))
            S_StartSound(mo, sfx_spndsh);
          P_SpawnSpinMobj(player, static_cast<mobjtype_t>(player->revitem));
          if (demorecording) G_GhostAddRev();
        }
      } else if (!player->climbing && !mo->momz && move.onground && player->speed > 5 * mo->scale &&
                 !(player->pflags & (PF_USEDOWN | PF_SPINNING))) {
        StartRoll(player);
      }
    } else if (P_IsFlat(mo) && cmd->forwardmove < -20 && !player->climbing && !mo->momz && move.onground &&
               player->speed > 5 * mo->scale && !(player->pflags & (PF_USEDOWN | PF_SPINNING))) {
      StartRoll(player);
    }
  }

  // A roll too slow to go on ends, unless there is no room to stand or the
  // floor forces rolling.
  if (move.onground && (player->pflags & PF_SPINNING) && !(player->pflags & PF_STARTDASH) &&
      player->speed < 5 * mo->scale) {
    // The top four bits of the special hold its fourth section; 0x7000 gives 7, which forces
    // rolling.
    const bool forced = mo->subsector && ((mo->subsector->sector->special >> 12) & 15) == 7;
    // This test comes before the release because player->speed still holds the slow charging speed
    // then; a dash launched first would look like a roll that had come to a stop.
    if (!forced && INT64{mo->ceilingz} - mo->floorz >= P_GetPlayerHeight(player)) {
      player->skidtime = 0;
      Clear(player, PF_SPINNING);
      P_SetPlayerMobjState(mo, S_PLAY_STND);
      StopOnFloor(player);
    } else {
      // Twice the speed limit tested above, so the player is carried on instead of stopping where
      // standing up is impossible.
      P_InstaThrust(mo, mo->angle, 10 * mo->scale);
    }
  }

  // Releasing the charge.
  if (move.onground && !(player->pflags & PF_USEDOWN) && player->dashspeed && (player->pflags & PF_STARTDASH)) {
    if (player->pflags & PF_SPINNING) {
      // Cleared before the thrust, so a charge released in goo launches nobody.
      if (player->powers[pw_ingoop]) player->dashspeed = 0;
      Clear(player, PF_STARTDASH);
      // During the first four TICRATE of a race a released charge is lost: the flag and the speed
      // are cleared, but there is no thrust.
      const bool startcountdown = (gametype == GT_COMPETITION || gametype == GT_RACE) && leveltime < 4 * TICRATE;
      if (!startcountdown) {
        P_InstaThrust(mo, mo->angle, player->dashspeed);
        if (!player->spectator) S_StartSound(mo, sfx_zoom);
      }
    }
    player->dashspeed = 0;
  }
  if (move.onground && (player->pflags & PF_SPINNING) && player->panim != PA_ROLL)
    P_SetPlayerMobjState(mo, S_PLAY_ATK1);
}
