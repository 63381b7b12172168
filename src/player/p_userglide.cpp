// Gliding and climbing: the glide that speeds up slowly and the slide on
// landing, the cling to a wall, climbing it, over its top or off it, and
// the grab of a wall glided into on a 2D level.
#include <algorithm>

#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "p_ffloorbehave.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerbody.h"
#include "p_scroll.h"
#include "p_user.h"
#include "p_user_internal.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

// Turns the glide and climb state of a player into momentum, through three entry points that share
// player->climbing. Above 1 that counter presses the body to the wall while it runs down, at 1
// Climb does the work, and at 0 the remembered wall is forgotten. Climb copies the body into a
// climbview_t, lets ExamineRovers, ExaminePlanes and PlanesOnceMore in that order adjust the
// copy's momentum and fill a climbhold_t, writes the momentum back, and then acts on what was
// found: stay, hop over the top or fall.
constexpr fixed_t Units(INT32 n) { return n * FRACUNIT; }
// A control sector whose ceiling speed is this moves as a whole block.
constexpr fixed_t WHOLE_BLOCK_SPEED = 42;

void Clear(player_t *player, UINT32 flags) { player->pflags &= ~flags; }

bool UnderWater(const mobj_t *mo) { return mo->eflags & MFE_UNDERWATER; }

void GlideSpeed(player_t *player) {
  mobj_t *mo = player->mo;
  const angle_t leeway = FixedAngle(player->cmd.sidemove * (FRACUNIT / 2));
  // Sideways input bends the course, not the facing: a sidemove of 50 is 25 degrees.
  const angle_t direction = mo->angle - leeway;
  INT64 glidespeed = player->actionspd;
  if (player->powers[pw_super]) glidespeed *= 2;
  INT64 speed;
  if (player->skidtime) {
    INT64 slide = (glidespeed * 3) / 4;
    if (UnderWater(mo)) slide /= 2;
    // Loses one unit of speed for each tic of glidetime and stops at 0, or the slide would turn
    // backward: 27 units after 10 tics leaves 17.
    speed = std::max<INT64>(slide - INT64{Units(1)} * player->glidetime, 0);
  } else {
    if (UnderWater(mo)) glidespeed /= 2;
    // 1500 is about 0.023 of a unit, so 35 tics of gliding in air add some 0.8 units.
    speed = glidespeed + INT64{player->glidetime} * (UnderWater(mo) ? 750 : 1500);
  }
  P_InstaThrust(mo, direction, FixedMul(P_SaturateFixed(speed), mo->scale));
}

void ReleaseGlide(player_t *player) {
  mobj_t *mo = player->mo;
  // Must come first: it clears the jump flag that the branch below sets.
  P_ResetPlayer(player);
  const bool superglider = player->powers[pw_super] && player->charability == CA_GLIDEANDCLIMB && emeralds == 127;
  if (player->charability2 == CA2_MULTIABILITY || superglider) {
    player->pflags |= PF_JUMPED;
    P_SetPlayerMobjState(mo, S_PLAY_ATK1);
  } else {
    player->pflags |= PF_JOLTED;
    mo->momx /= 2;
    mo->momy /= 2;
    P_SetPlayerMobjState(mo, S_PLAY_FALL1);
  }
}

// ---- Climbing, worked out with heights seen along the body's gravity:
// under reversed gravity every height is negated, so tops and bottoms,
// floors and ceilings trade places and one set of tests serves both.

struct gravity_t {
  bool flipped;
  // Negating twice gives back the value, so the same call also turns results back to world
  // direction.
  INT64 Up(INT64 h) const { return flipped ? -h : h; }
};

struct climbview_t {
  gravity_t g;
  INT64 bottom, top;  // the body, along gravity
  INT64 momz;         // its vertical momentum, along gravity
  INT64 scale;
};

// Flipped, a block from 64 to 128 has its bottom at -128 and its top at -64, so bottom stays below
// top.
INT64 RoverBottom(const climbview_t &v, const ffloor_t *r) { return v.g.flipped ? -INT64{*r->topheight} : *r->bottomheight; }
INT64 RoverTop(const climbview_t &v, const ffloor_t *r) { return v.g.flipped ? -INT64{*r->bottomheight} : *r->topheight; }
INT64 SectorFloor(const climbview_t &v, const sector_t *s) { return v.g.flipped ? -INT64{s->ceilingheight} : s->floorheight; }
INT64 SectorCeiling(const climbview_t &v, const sector_t *s) { return v.g.flipped ? -INT64{s->floorheight} : s->ceilingheight; }
bool CeilingIsSky(const climbview_t &v, const sector_t *s) { return (v.g.flipped ? s->floorpic : s->ceilingpic) == skyflatnum; }
INT64 FloorSpeed(const climbview_t &v, const sector_t *s) { return v.g.Up(v.g.flipped ? s->ceilingspeed : s->floorspeed); }
INT64 CeilingSpeed(const climbview_t &v, const sector_t *s) { return v.g.Up(v.g.flipped ? s->floorspeed : s->ceilingspeed); }

bool Solid(const ffloor_t *rover) {
  return (rover->flags & FOF_EXISTS) && (rover->flags & FOF_BLOCKPLAYER) && !(rover->flags & FOF_BUSTUP);
}

// A solid 3D floor of the sector whose top is within 16 units below height
// or above it: something still to hold on to past an edge.
bool SolidReachesPast(const climbview_t &v, const sector_t *sec, INT64 height, const ffloor_t *except) {
  for (const ffloor_t *r = sec->ffloors; r; r = r->next)
    if (r != except && Solid(r) && RoverTop(v, r) > height - 16 * v.scale) return true;
  return false;
}

void Carry(climbview_t &v, INT64 speed, bool forward) {
  // With forward or back held the surface's speed is added to the climb; otherwise it replaces the
  // momentum, so an idle climber just rides along.
  if (forward) v.momz += speed;
  else v.momz = speed;
}

// floorclimb means there is wall to hold. boostup and thrust ask for the hop over the top and
// count only when floorclimb ends up false; skyclimber drops the climber regardless.
struct climbhold_t {
  bool floorclimb = false, boostup = false, thrust = false, skyclimber = false;
};

void ExamineRovers(player_t *player, climbview_t &v, sector_t *wall, climbhold_t &h) {
  const bool forward = player->cmd.forwardmove != 0;
  for (ffloor_t *rover = wall->ffloors; rover; rover = rover->next) {
    if (!Solid(rover)) continue;
    const INT64 rbottom = RoverBottom(v, rover), rtop = RoverTop(v, rover);
    const sector_t *control = P_RoverControl(rover);
    if (control && control->floorspeed && control->ceilingspeed == WHOLE_BLOCK_SPEED && rbottom < v.top &&
        rtop >= v.bottom + 16 * v.scale)
      Carry(v, v.g.Up(control->floorspeed), forward);
    // The feet would cross the block's lower edge this tic: at 70 over an edge at 64, momentum -8
    // would take them to 62. The climber stops unless another solid block continues the wall.
    if (v.bottom >= rbottom && v.bottom + v.momz <= rbottom) {
      if (!SolidReachesPast(v, wall, rbottom, rover)) v.momz = 0;
      h.boostup = false;
    }
    if (v.top <= rbottom) continue;  // below the block: nothing to hold
    h.floorclimb = true;
    // Less than 16 units of block are left above the feet: with its top at 128, feet at 113 go
    // over and feet at 112 still hold.
    if (rtop < v.bottom + 16 * v.scale) {
      h.floorclimb = false;
      h.boostup = h.thrust = true;
    }
    sector_t *crumbling = P_RoverControl(rover);
    if ((rover->flags & FOF_CRUMBLE) && crumbling && !(netgame && player->spectator))
      EV_StartCrumble(crumbling, rover, (rover->flags & FOF_FLOATBOB) != 0, player, rover->alpha,
                      !(rover->flags & FOF_NORETURN));
    // A block being climbed over does not end the walk, so a further one can still give a hold.
    if (h.floorclimb) break;
  }
}

void ExaminePlanes(climbview_t &v, const sector_t *wall, climbhold_t &h) {
  const INT64 floor = SectorFloor(v, wall), ceiling = SectorCeiling(v, wall);
  if (v.bottom >= ceiling && v.bottom + v.momz <= ceiling) {
    if (!SolidReachesPast(v, wall, ceiling, nullptr)) v.momz = 0;
    h.floorclimb = true;
  }
  // The wall here is the part above the neighbouring ceiling; a hop asked for by a block is
  // cancelled, since there is more wall to hold.
  if (ceiling < v.bottom + 16 * v.scale) {
    h.floorclimb = true;
    h.boostup = h.thrust = false;
  } else if (!h.floorclimb) {
    // A ledge near the feet is climbed only with room for the body: open sky, or a ceiling more
    // than 8 units above its head.
    if (floor < v.bottom + 16 * v.scale && (CeilingIsSky(v, wall) || ceiling > v.top + 8 * v.scale))
      h.boostup = h.thrust = true;
    else
      h.floorclimb = false;
  }
}

void PlanesOnceMore(const player_t *player, climbview_t &v, const sector_t *wall, climbhold_t &h) {
  const bool forward = player->cmd.forwardmove != 0;
  // Has the last word over the earlier tests: a floor more than 16 units above the feet is plain
  // wall to hold, which ExaminePlanes may just have marked as no hold.
  if (SectorFloor(v, wall) > v.bottom + 16 * v.scale) {
    h.floorclimb = true;
    // A speed of 0 is skipped, because Carry would otherwise set an idle climber's momentum to 0.
    if (const INT64 speed = FloorSpeed(v, wall)) Carry(v, speed, forward);
  } else if (SectorCeiling(v, wall) <= v.bottom) {
    h.floorclimb = true;
    if (const INT64 speed = CeilingSpeed(v, wall)) Carry(v, speed, forward);
  }
}

// A scrolling wall carries its climber: up or down by the scroller's
// vertical amount and along the wall, toward its first corner, by the
// horizontal one. Held moves add to the carry instead of replacing it.
void RideScrollingWall(player_t *player) {
  if (player->lastsidehit < 0 || player->lastlinehit < 0 || player->lastlinehit >= static_cast<INT64>(numlines))
    return;
  mobj_t *mo = player->mo;
  const line_t &wall = lines[player->lastlinehit];
  const angle_t along = R_PointToAngle2(wall.v2->x, wall.v2->y, wall.v1->x, wall.v1->y);
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (th->function != T_Scroll) continue;
    const scroll_t *scroller = reinterpret_cast<const scroll_t *>(th);
    if (scroller->type != sc_side || scroller->affectee != player->lastsidehit) continue;
    if (player->cmd.forwardmove)
      mo->momz = FixedWrap(INT64{mo->momz} + scroller->dy);
    else
      mo->momz = scroller->dy;
    if (player->cmd.sidemove)
      P_Thrust(mo, along, scroller->dx);
    else
      P_InstaThrust(mo, along, scroller->dx);
  }
}

void ClimbAnimation(player_t *player) {
  mobj_t *mo = player->mo;
  const bool moving = mo->momx || mo->momy || mo->momz;
  const bool pressing = player->cmd.forwardmove || player->cmd.sidemove;
  if (pressing && moving) {
    // Within CLIMB2 to CLIMB5 the state is left to run on; setting it again every tic would keep
    // restarting the cycle.
    if (mo->state < &states[S_PLAY_CLIMB2] || mo->state > &states[S_PLAY_CLIMB5]) P_SetPlayerMobjState(mo, S_PLAY_CLIMB2);
  } else if (mo->state != &states[S_PLAY_CLIMB1]) {
    P_SetPlayerMobjState(mo, S_PLAY_CLIMB1);
  }
}

void FallOff(player_t *player) {
  player->pflags |= PF_JUMPED;
  player->climbing = 0;
  P_SetPlayerMobjState(player->mo, S_PLAY_ATK1);
}

// The sector of the wall ahead of a climber.
sector_t *WallAhead(const mobj_t *mo) {
  const fixed_t reach = FixedWrap(INT64{FixedMul(Units(8), mo->scale)} + mo->radius);
  const fixed_t x = FixedWrap(INT64{mo->x} + P_ReturnThrustX(nullptr, mo->angle, reach));
  const fixed_t y = FixedWrap(INT64{mo->y} + P_ReturnThrustY(nullptr, mo->angle, reach));
  return R_PointInSubsector(x, y)->sector;
}

void Climb(player_t *player) {
  mobj_t *mo = player->mo;
  sector_t *wall = WallAhead(mo);
  // No other sector ahead means no step or ceiling edge to hold.
  if (wall == mo->subsector->sector) {
    FallOff(player);
    return;
  }
  climbview_t v{{(mo->eflags & MFE_VERTICALFLIP) != 0}, 0, 0, 0, mo->scale};
  // Flipped, a body at z 100 and 48 high spans -148 to -100.
  v.bottom = v.g.flipped ? -(INT64{mo->z} + mo->height) : mo->z;
  v.top = v.bottom + mo->height;
  v.momz = v.g.Up(mo->momz);

  climbhold_t h;
  ExamineRovers(player, v, wall, h);
  ExaminePlanes(v, wall, h);
  h.skyclimber = v.bottom > SectorCeiling(v, wall) && CeilingIsSky(v, wall);
  PlanesOnceMore(player, v, wall, h);
  // Written back before RideScrollingWall, which works on mo->momz directly.
  mo->momz = P_SaturateFixed(v.g.Up(v.momz));
  RideScrollingWall(player);

  ClimbAnimation(player);
  if (!h.floorclimb) {
    if (h.boostup) P_SetObjectMomZ(mo, Units(2), true);
    if (h.thrust) P_InstaThrust(mo, mo->angle, FixedMul(Units(4), mo->scale));
    FallOff(player);
  }
  if (h.skyclimber) FallOff(player);
}

void LetGoOfWall(player_t *player) {
  mobj_t *mo = player->mo;
  player->climbing = 0;
  player->pflags |= PF_JUMPED;
  P_SetPlayerMobjState(mo, S_PLAY_ATK1);
  P_SetObjectMomZ(mo, Units(4), false);
  P_InstaThrust(mo, mo->angle, FixedMul(-Units(4), mo->scale));
  P_FollowViewAngle(player);
}

// Whether the body, moved for the test, meets a wall in that sector.
bool WallIn2d(const mobj_t *mo, const sector_t *sec) {
  const INT64 z = mo->z, top = INT64{mo->z} + mo->height;
  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BLOCKPLAYER)) continue;
    if (*rover->bottomheight < z && z < *rover->topheight) return true;
  }
  // Above a low sky ceiling is open air, not wall. Otherwise the body's z must lie between floor
  // and ceiling: z 64 against a floor at 128 is a wall.
  const bool skyabove = sec->ceilingheight < top && sec->ceilingpic == skyflatnum;
  const bool roomy = z >= sec->floorheight && sec->ceilingheight >= z;
  return !(skyabove || roomy);
}

}  // namespace

void P_GlideAndCling(player_t *player) {
  mobj_t *mo = player->mo;
  if (player->charability != CA_GLIDEANDCLIMB) {
    Clear(player, PF_GLIDING);
    player->glidetime = 0;
    player->climbing = 0;
    return;
  }
  if (player->pflags & PF_GLIDING) {
    // Only a fall faster than 2 units a tic is braked, by 0.75 each tic: -10 becomes -9.25.
    const fixed_t slow = FixedMul(FRACUNIT * 3 / 4, mo->scale);
    if (!(mo->eflags & MFE_VERTICALFLIP) && mo->momz < -2 * INT64{mo->scale})
      mo->momz += slow;
    else if ((mo->eflags & MFE_VERTICALFLIP) && mo->momz > 2 * INT64{mo->scale})
      mo->momz -= slow;
    GlideSpeed(player);
    player->glidetime++;
    if (!(player->pflags & PF_JUMPDOWN)) ReleaseGlide(player);
  } else if (player->climbing) {
    const fixed_t step = mo->scale / 2;
    if (mo->momz > 0) mo->momz = std::max<fixed_t>(mo->momz - step, 0);
    else if (mo->momz < 0) mo->momz = std::min<fixed_t>(mo->momz + step, 0);
  }
}

void P_DoClimbing(player_t *player) {
  mobj_t *mo = player->mo;
  if (player->climbing == 1) {
    Climb(player);
    if ((player->cmd.buttons & BT_USE) && !(player->pflags & PF_JUMPSTASIS)) LetGoOfWall(player);
    if (!player->climbing) {
      P_SetPlayerMobjState(mo, S_PLAY_ATK1);
    } else if (P_IsObjectOnGround(mo)) {
      P_ResetPlayer(player);
      P_SetPlayerMobjState(mo, S_PLAY_STND);
    }
  }
  // Counts down to 1, and Climb starts on the tic after: a start value of 5 gives four tics of
  // pushing.
  if (player->climbing > 1) {
    P_InstaThrust(mo, mo->angle, FixedMul(Units(4), mo->scale));
    player->climbing--;
  }
  // Keeps RideScrollingWall from using the side of an earlier climb.
  if (!player->climbing) player->lastsidehit = player->lastlinehit = -1;
}

void P_GlideIntoWall2d(player_t *player) {
  mobj_t *mo = player->mo;
  if (!P_IsFlat(mo) || !(player->pflags & PF_GLIDING) || player->charability != CA_GLIDEANDCLIMB) return;
  if (mo->flags & MF_NOCLIP) return;
  const fixed_t x = mo->x, y = mo->y;
  // The trial move relinks the body so that touching_sectorlist describes the spot it would reach;
  // the old position is restored below whether or not a wall was met.
  P_UnsetThingPosition(mo);
  mo->x = FixedWrap(INT64{mo->x} + mo->momx);
  mo->y = FixedWrap(INT64{mo->y} + mo->momy);
  P_SetThingPosition(mo);
  for (msecnode_t *node = mo->touching_sectorlist; node; node = node->thingnext) {
    if (!WallIn2d(mo, node->sector)) continue;
    P_ResetPlayer(player);
    S_StartSound(mo, sfx_grab);
    player->climbing = 5;
    mo->momx = mo->momy = mo->momz = 0;
    break;
  }
  P_UnsetThingPosition(mo);
  mo->x = x;
  mo->y = y;
  P_SetThingPosition(mo);
}
