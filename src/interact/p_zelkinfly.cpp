// Flight in the Zelkin mode: the stick sets a direction in the plane of the
// circle around the current axis, speed builds up and drains, the drill and
// the brake change it, and the body is handed from axis to axis.
#include <algorithm>

#include "console.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_ticcmd.h"
#include "kdf_maincfg.h"
#include "m_cheat.h"
#include "m_random.h"
#include "p_inter.h"
#include "p_inter_internal.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjwater.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "p_zelkin_internal.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "s_sound.h"
#include "sounds.h"

namespace {

constexpr INT32 MAX_DRILL_METER = 1920;
constexpr INT32 TOP_SPEED = 14000;

bool Races() { return gametype == GT_COMPETITION || gametype == GT_RACE; }

// Compares positions in the states table, both ends included, so it holds only while the states of
// a range stay next to each other there.
bool InStates(const mobj_t *mo, statenum_t first, statenum_t last) {
  return mo->state >= &states[first] && mo->state <= &states[last];
}

UINT32 FineOfDegrees(INT32 degrees) { return FixedAngle(degrees * FRACUNIT) >> ANGLETOFINESHIFT; }
INT32 Degrees(angle_t a) { return AngleFixed(a) >> FRACBITS; }
// The remainder of a negative number is negative in C++, so 360 is added and the remainder taken
// again: -90 becomes 270.
INT32 Normalised(INT32 degrees) { return ((degrees % 360) + 360) % 360; }

// GoalCapsule sets reactiontime to a player's number plus one when feeding starts. In a special
// stage any one feeder stops the clock for all players.
bool CapsuleBeingFed(const player_t *player) {
  if (!G_IsSpecialStage(gamemap))
    return player->capsule && !P_MobjWasRemoved(player->capsule) && player->capsule->reactiontime;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    const mobj_t *k = players[i].capsule;
    if (playeringame[i] && k && !P_MobjWasRemoved(k) && k->reactiontime) return true;
  }
  return false;
}

// The time of the mode; false when it ran out (the player has left it).
bool CountTime(player_t *player, mobj_t *body, const mobj_t *flyer) {
  const bool stopped = (Races() && !G_IsSpecialStage(gamemap)) || InStates(flyer, S_SUPERTRANS1, S_SUPERTRANS9) ||
                       CapsuleBeingFed(player) || player->exiting;
  if (stopped) return true;
  // Counts down only above 0: no time left means none, not a wrap to the
  // top of the unsigned count.
  if (player->zelkintime > 0) player->zelkintime--;
  if (player->zelkintime == 0) {
    P_DeZelkinerizePlayer(player);
    S_StartSound(body, sfx_pwdown);
    P_RestoreMusic(player);
    return false;
  }
  // Tested for equality so that the music starts once, with ten seconds left at 35 tics a second.
  // Extra time picked up later restores the normal music.
  if (player->zelkintime == 350 && P_IsLocalPlayer(player)) S_ChangeMusic(mus_drown, false);
  return true;
}

mobj_t *NearestAxis(const player_t *player, const mobj_t *body) {
  const UINT32 fa = body->angle >> ANGLETOFINESHIFT;
  // Measures from a point 3 units ahead of the body, so between two circles about equally near,
  // the one it is facing wins.
  const fixed_t x = body->x + 3 * finecosine[fa], y = body->y + 3 * finesine[fa];
  mobj_t *best = nullptr;
  fixed_t bestdist = 0;
  for (mobj_t *axis : P_AxisObjects()) {
    if (axis->type != MT_AXIS || axis->threshold != player->mare) continue;
    const fixed_t d = P_AxisDistance(axis, x, y);
    if (!best || d < bestdist) {
      best = axis;
      bestdist = d;
    }
  }
  return best;
}

void FollowGravity(mobj_t *body, mobj_t *flyer) {
  // Decided anew each tic, so a body that leaves a flipped area turns upright by itself.
  body->eflags &= ~MFE_VERTICALFLIP;
  sector_t *sec = body->subsector ? body->subsector->sector : nullptr;
  if (sec) {
    bool decided = false;
    for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
      if (!(rover->flags & FOF_EXISTS) || !P_InsideANonSolidFFloor(body, rover)) continue;
      const sector_t *control = &sectors[rover->controlsec];
      if (!control->gravitysource) continue;
      if (control->verticalflip) body->eflags |= MFE_VERTICALFLIP;
      // The first block around the body that has its own gravity settles the matter, even when it
      // is not flipped. The sector's setting counts only if there is no such block.
      decided = true;
      break;
    }
    if (!decided && sec->verticalflip) body->eflags |= MFE_VERTICALFLIP;
  }
  if (body->eflags & MFE_VERTICALFLIP) flyer->eflags |= MFE_VERTICALFLIP;
  else flyer->eflags &= ~MFE_VERTICALFLIP;
}

mobj_t *SpawnMarker(mobj_t *body, fixed_t x, fixed_t y, mobjtype_t type) {
  mobj_t *mo = P_SpawnMobj(x, y, body->z + body->height / 2, type);
  if (!mo) return nullptr;
  // Marks whose trail this is. LoopHelper uses it to tell a player's own markers and sparkles from
  // those of others.
  P_SetTarget(&mo->target, body);
  // Current and wanted scale are set together, so the marker has the right size at once and does
  // not grow into it.
  mo->destscale = body->scale;
  P_SetScale(mo, body->scale);
  return mo;
}

void Sparkles(player_t *player, mobj_t *body) {
  const fixed_t side = FixedMul(16 * FRACUNIT, body->scale);
  // One sparkle a quarter turn to each side of the body's heading, 16 units off at normal scale.
  for (const angle_t turn : {ANGLE_90, ANGLE_270}) {
    const UINT32 fa = (body->angle + turn) >> ANGLETOFINESHIFT;
    mobj_t *s = SpawnMarker(body, body->x + FixedMul(side, finecosine[fa]), body->y + FixedMul(side, finesine[fa]),
                            MT_ZELKINSPARKLE);
    if (s && player->powers[pw_zelkin_superloop]) P_SetMobjStateChecked(s, s->info->seestate);
  }
}

// The stick's direction in whole degrees.
INT32 StickDirection(const ticcmd_t &cmd, INT32 current) {
  const INT32 side = cmd.sidemove, forward = cmd.forwardmove;
  // A centred stick keeps the present direction. The single-axis cases below give exact right
  // angles without going through the angle tables.
  if (!side && !forward) return current;
  if (!forward) return side > 0 ? 0 : 180;
  if (!side) return forward > 0 ? 90 : 270;
  INT32 d = AngleFixed(R_PointToAngle2(0, 0, side * FRACUNIT, forward * FRACUNIT)) >> FRACBITS;
  return d < 0 ? d + 360 : d;
}

// One degree at a time toward the wanted direction, the shorter way (up on
// a tie).
INT32 TurnToward(INT32 flyangle, INT32 wanted, INT32 steps) {
  for (INT32 i = 0; i < steps && flyangle != wanted; i++) {
    // The upward distance is taken in 0 to 359, so the wrap needs no case of its own: from 350
    // toward 10 it is 20, and eight steps lead up to 358.
    const INT32 up = Normalised(wanted - flyangle);
    flyangle = Normalised(flyangle + (up <= 180 ? 1 : -1));
  }
  return flyangle;
}

void Brake(player_t *player, mobj_t *body, const ticcmd_t &cmd) {
  const bool braking = (cmd.buttons & BT_USE) || ((cmd.buttons & BT_CAMLEFT) && (cmd.buttons & BT_CAMRIGHT));
  if (!braking) {
    player->pflags &= ~PF_SKIDDOWN;
    return;
  }
  // PF_SKIDDOWN remembers last tic's braking, so the sound plays only when the brake is first
  // pressed.
  if (!(player->pflags & PF_SKIDDOWN)) S_StartSound(body, sfx_skid);
  // Braking is strongest at high speed: 9000 drops to 7000, then by a quarter to 5250. From 1000
  // down it loses 60 a tic until it stands at 0.
  if (player->speed > 8000) player->speed -= 2000;
  else if (player->speed > 1000) player->speed -= player->speed / 4;
  else player->speed = std::max(player->speed - 60, 0);
  player->pflags |= PF_SKIDDOWN;
}

// The stick, the drill and the brake of one tic.
void Steer(player_t *player, mobj_t *body) {
  const ticcmd_t &cmd = player->cmd;
  bool moving = false, drilling = false;
  INT32 wanted = player->flyangle;
  // A bumper forces the drill on whatever the buttons say, which also keeps the speed rising and
  // the meter draining while it lasts.
  if (player->bumpertime) {
    player->pflags |= PF_DRILLING;
    player->jumping = 1;
    drilling = true;
  } else if ((cmd.buttons & BT_JUMP) && player->drillmeter > 0 && !player->drilldelay) {
    // jumping tells whether the drill already ran last tic, so the start sound and its timer are
    // set only at the beginning of a drill.
    if (!player->jumping) {
      S_StartSound(body, sfx_drill1);
      player->drilltimer = 32;
    }
    player->pflags |= PF_DRILLING;
    player->jumping = 1;
    drilling = true;
    // While drilling, only the forward axis counts as moving, so the sideways axis alone neither
    // turns the flight nor adds stick speed.
    moving = cmd.forwardmove != 0;
  } else {
    player->jumping = 0;
    // Brings an odd meter up to the next even value, for example the 3 that P_ZelkinMovement puts
    // into an empty one becomes 4.
    if (player->drillmeter & 1) player->drillmeter++;
    moving = cmd.forwardmove || cmd.sidemove;
  }

  if (!player->bumpertime) {
    if (moving && !drilling && player->speed <= 6249) {
      // The stick's length is capped at 50, so a diagonal is no faster. A full stick adds 50 * 2.5
      // = 125 a tic, and this stops once the speed is above 6249; only a drill or a bumper goes
      // beyond.
      const fixed_t stick = std::min(FixedHypot(cmd.sidemove * FRACUNIT, cmd.forwardmove * FRACUNIT), 50 * FRACUNIT);
      player->speed += FixedMul(stick, 5 * FRACUNIT / 2) >> FRACBITS;
    } else if (moving && drilling && player->speed < TOP_SPEED) {
      player->speed += 100;
    }
  }
  if (drilling) {
    // Adds to the 100 from the stick, so drilling with the stick forward gains up to 250 a tic. At
    // 14000 both stop.
    if (player->speed < TOP_SPEED) player->speed += 150;
    // An empty meter also locks the drill for 70 tics, so the few units given back do not start it
    // again straight away.
    if (--player->drillmeter <= 0) player->drilldelay = 70;
  }
  player->speed = std::max(player->speed, 0);
  if (player->bumpertime) return;

  wanted = StickDirection(cmd, player->flyangle);
  if (moving) {
    // Turning at high speed costs some of it, but not while drilling. The drill pays with slower
    // turning instead, 2 degrees a tic against 8.
    if (!drilling && wanted != player->flyangle && player->speed >= 12001) player->speed -= 60;
    player->flyangle = TurnToward(player->flyangle, wanted, drilling ? 2 : 8);
  }
  Brake(player, body, cmd);
}

// The band of the flying character for a direction of motion in degrees.
INT32 Band(INT32 d, bool flipped) {
  INT32 band;
  // Band 1 is level flight, 5 straight up and 9 straight down. Left and right share a band: 40 and
  // 130 both give 3, while 220 gives 7.
  if (d <= 11 || (d >= 169 && d <= 191) || d >= 349) band = 1;
  else if (d <= 33 || (d >= 147 && d <= 168)) band = 2;
  else if (d <= 56 || (d >= 124 && d <= 146)) band = 3;
  else if (d <= 79 || (d >= 102 && d <= 123)) band = 4;
  else if (d <= 101) band = 5;
  else if (d <= 213 || d >= 327) band = 6;
  else if (d <= 236 || d >= 305) band = 7;
  else if (d <= 258 || d >= 282) band = 8;
  else band = 9;
  // Upside down, the rising and the falling bands change places, so 3 becomes 7 and 7 becomes 3.
  // Level flight stays 1.
  if (flipped && band >= 2) band = band <= 5 ? band + 4 : band - 4;
  return band;
}

void ShowFlyer(player_t *player, mobj_t *body, mobj_t *flyer, bool drilling) {
  const INT32 band = Band(player->anotherflyangle, body->eflags & MFE_VERTICALFLIP);
  // Each band owns six states in a row: two for plain flight, which alternate by tic, then four
  // for the drill. Band 3 thus starts 12 states after S_ZELKINFLY1A.
  const INT32 group = S_ZELKINFLY1A + (band - 1) * 6;
  if (drilling) {
    const auto drillA = static_cast<statenum_t>(group + 2), drillD = static_cast<statenum_t>(group + 5);
    // Set only on entering the drill states, so that their animation can run on undisturbed.
    if (!InStates(flyer, drillA, drillD)) P_SetMobjState(flyer, drillA);
  } else {
    P_SetMobjState(flyer, static_cast<statenum_t>(group + ((leveltime & 1) ? 0 : 1)));
  }
}

// Whether the body moved forward around the axis this tic, across the wrap.
bool MovedForward(const player_t *player, bool reversed) {
  const INT32 now = Degrees(player->angle_pos), before = Degrees(player->old_angle_pos);
  bool forward;
  // A step from 355 to 5 is forward though the number falls, and 5 to 355 is backward. Positions
  // within 10 degrees of the wrap are therefore tested first.
  if (before >= 350 && now <= 10) forward = true;
  else if (before <= 10 && now >= 350) forward = false;
  else forward = now >= before;
  return reversed ? !forward : forward;
}

void Water(player_t *player, mobj_t *body) {
  if (player->spectator) return;
  const fixed_t eye = body->z + P_GetPlayerHeight(player);
  // Splashes only where the surface cuts through the body, at high speed and on every fifth tic.
  if (eye >= body->watertop && body->watertop >= body->z && player->speed > 9000 && leveltime % 5 == 0) {
    mobj_t *splash = P_SpawnMobj(body->x, body->y, body->watertop, MT_SPLISH);
    if (splash) {
      if (body->eflags & MFE_GOOWATER) S_StartSound(splash, sfx_ghit);
      splash->destscale = body->scale;
      P_SetScale(splash, body->scale);
    }
  }
  if (!(body->eflags & MFE_UNDERWATER)) return;
  mobjtype_t bubble = MT_NULL;
  if (!(P_Random() & 15)) bubble = MT_SMALLBUBBLE;
  else if (P_Random() % 96 == 0) bubble = MT_MEDIUMBUBBLE;
  if (bubble == MT_NULL) return;
  mobj_t *b = P_SpawnMobj(body->x, body->y, body->z + FixedDiv(body->height, 5 * FRACUNIT / 4), bubble);
  if (!b) return;
  b->threshold = 42;
  b->destscale = body->scale;
  P_SetScale(b, body->scale);
}

void LocalView(player_t *player, angle_t angle, INT32 pitch) {
  if (player == &players[consoleplayer]) {
    localangle = angle;
    localaiming = pitch;
  } else if (splitscreen && player == &players[secondarydisplayplayer]) {
    localangle2 = angle;
    localaiming2 = pitch;
  }
}

INT32 PitchOf(INT32 a) {
  if (a < 90) return a;
  if (a > 270) return -(360 - a);
  return a - 180;
}

}  // namespace

// Runs one tic of flight: checks the flyer and the clock, finds an axis, reads the stick, moves
// along the circle and finally poses the flyer. Each early return leaves the later steps out for
// that tic.
void P_ZelkinMovement(player_t *player) {
  mobj_t *body = player->mo;
  if (!body) return;
  player->pflags &= ~PF_DRILLING;
  player->drillmeter = std::min(player->drillmeter, MAX_DRILL_METER);
  if (player->drilldelay > 0) player->drilldelay--;  // 8 bits: never below 0
  // Only with jump released, so holding the button can't keep a drill alive on these refills.
  if (!(player->cmd.buttons & BT_JUMP) && player->drillmeter <= 0) player->drillmeter = 3;

  mobj_t *flyer = body->tracer;
  if (!flyer || P_MobjWasRemoved(flyer)) {
    P_DeZelkinerizePlayer(player);
    return;
  }
  // On false the mode has been left and the flyer removed, so nothing below may run.
  if (!CountTime(player, body, flyer)) return;

  // In a gap lower than the body the upper bound would fall below the floor, and std::clamp needs
  // its bounds in order. The inner max then puts the body on the floor.
  body->z = std::clamp(body->z, body->floorz, std::max(body->floorz, body->ceilingz - body->height));

  if (!body->target) {
    mobj_t *axis = NearestAxis(player, body);
    if (!axis) {
      CONS_Debug(DBG_FLIGHT, "No axis points found!\n");
      return;
    }
    P_SetTarget(&body->target, axis);
  }
  mobj_t *axis = body->target;
  const bool reversed = axis->flags & MF_AMBUSH;
  // Both angles are taken from the real position, so after the move they differ by this tic's step
  // alone, which is what MovedForward reads.
  player->angle_pos = player->old_angle_pos = R_PointToAngle2(axis->x, axis->y, body->x, body->y);
  const fixed_t radius = axis->radius;
  body->flags |= MF_NOGRAVITY;
  body->flags2 |= MF2_DONTDRAW;
  flyer->destscale = body->scale;
  P_SetScale(flyer, body->scale);

  FollowGravity(body, flyer);
  // Turns the stick over before Steer reads it, so that up and down follow the flipped gravity.
  if (body->eflags & MFE_VERTICALFLIP) player->cmd.forwardmove = static_cast<INT8>(-player->cmd.forwardmove);

  const auto move = [&] {
    const fixed_t v = FixedDiv(player->speed, 50);
    const UINT32 fa = FineOfDegrees(player->flyangle);
    const fixed_t xspeed = FixedMul(v, finecosine[fa]), yspeed = FixedMul(v, finesine[fa]);
    if (!(player->pflags & PF_TRANSFERTOCLOSEST)) {
      // The wider the circle, the smaller the angle for the same way: at a radius of 640 units the
      // factor is 0.1, so 100 units of speed count as 10. A tiny radius gets the largest factor
      // instead of a division.
      const fixed_t factor = radius <= 4096 ? INT32_MAX : FixedDiv(64 * FRACUNIT, radius);
      const fixed_t along = FixedMul(reversed ? -xspeed : xspeed, factor);
      player->angle_pos += FixedAngleC(FixedDiv(along, 5 * FRACUNIT), 40 * FRACUNIT);
    }
    P_ZelkinTransferPoints(player, xspeed, radius);
    return yspeed;
  };

  // Right after a hit the flight coasts without control.
  if (player->powers[pw_flashing] > flashingtics * 2 / 3) {
    // The vertical part it returns is not used here, so the body coasts along the circle at a
    // constant height.
    move();
    body->momz = 0;
    return;
  }
  if (InStates(flyer, S_SUPERTRANS1, S_SUPERTRANS9)) {
    body->momx = body->momy = body->momz = 0;
    return;
  }
  if (player->exiting > 0 && player->exiting < 70) {
    body->momx = body->momy = 0;
    if (!Races()) P_SetObjectMomZ(body, 30 * FRACUNIT, false);
    flyer->angle += ANGLE_11hh;
    if (!InStates(flyer, S_ZELKINDRONE1, S_ZELKINDRONE2)) P_SetMobjState(flyer, S_ZELKINDRONE1);
    // Without the height check, floor and ceiling do not hold up the rise out of the level.
    body->flags |= MF_NOCLIPHEIGHT;
    flyer->flags |= MF_NOCLIPHEIGHT;
    return;
  }
  if (leveltime & 1) Sparkles(player, body);
  if (mobj_t *marker = SpawnMarker(body, body->x, body->y, MT_ZELKINLOOPHELPER)) {
    // Body and marker get the same stamp. LoopHelper compares the two later to tell an old part of
    // the trail from the piece just laid.
    body->fuse = static_cast<INT32>(leveltime);
    marker->fuse = static_cast<INT32>(leveltime);
  }

  // Must be read before Steer, which sets jumping as soon as a drill starts.
  const bool wasjumping = player->jumping;
  Steer(player, body);
  const bool drilling = player->pflags & PF_DRILLING;
  const bool still = player->speed == 0 && player->cmd.forwardmove == 0;

  const fixed_t yspeed = move();
  // The handover between axes may have cleared the target, and the steps below are meant for a
  // body that still has its circle.
  if (P_MobjWasRemoved(body) || !body->target) return;
  // A body at rest sinks one unit a tic. Otherwise the climb is a part of the vertical speed, held
  // to 20 units either way.
  body->momz = still ? -FRACUNIT : std::clamp(yspeed / 11, -20 * FRACUNIT, 20 * FRACUNIT);

  Water(player, body);
  if (body->momx || body->momy) body->angle = R_PointToAngle2(0, 0, body->momx, body->momy);

  INT32 pitch = 0;
  if (still) {
    player->anotherflyangle = 0;
    if (!InStates(flyer, S_ZELKINDRONE1, S_ZELKINDRONE2)) P_SetMobjState(flyer, S_ZELKINDRONE1);
  } else {
    const fixed_t h = P_AproxDistance(body->momx, body->momy);
    const fixed_t dir = MovedForward(player, reversed) ? h : -h;
    // Flattens the motion into a side view: the way along the circle, negative when going
    // backward, against the climb. The angle between them picks the flyer's band and the view's
    // pitch.
    player->anotherflyangle = Normalised(Degrees(R_PointToAngle2(0, body->z, dir, body->z + body->momz)));
    ShowFlyer(player, body, flyer, drilling);
    pitch = static_cast<INT32>(FixedAngle(PitchOf(player->anotherflyangle) * FRACUNIT));
  }
  flyer->angle = body->angle;
  LocalView(player, body->angle, pitch);

  if (body->ceilingz - body->floorz < body->height && !(body->flags & MF_NOCLIP)) {
    // When the protection after a hit is about to run out in a gap that is too low, it is
    // extended, so a squeezed body is not hurt over and over. Without protection the squeeze does
    // damage.
    if (player->powers[pw_flashing] == 1) player->powers[pw_flashing] = 3;
    else P_DamageMobj(body, nullptr, nullptr, 1);
  }

  // Counts only from the second tic of a drill: the follow-up sound comes after 32 more tics and
  // then every 10 for as long as the drill is held.
  if (drilling && !player->bumpertime && wasjumping && player->drilltimer > 0 && --player->drilltimer == 0) {
    player->drilltimer = 10;
    S_StartSound(body, sfx_drill2);
  }
  P_CheckSneakerAndLivesTimer(player);
  if (objectplacing) OP_ZelkinObjectplace(player);
}
