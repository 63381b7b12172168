// Water and scenery: an object's water state with its splashes and bubbles,
// the reduced thinker of scenery objects, pushable objects, and the small
// tests of water running, lava, death pits and the sky.
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "m_random.h"
#include "p_ffloor.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjphys.h"
#include "p_mobjthink.h"
#include "p_mobjwater.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specdetect.h"
#include "r_geometry.h"
#include "r_sky.h"
#include "r_state.h"
#include "s_sound.h"

namespace {

bool IsGoo(const ffloor_t *rover) { return P_FFloorIsGoo(rover); }

// Players and other objects are blocked by separate flags, so one 3D floor can be solid to a
// player and passable to scenery, or the reverse.
bool BlocksObject(const mobj_t *mo, const ffloor_t *rover) {
  return (rover->flags & (mo->player ? FOF_BLOCKPLAYER : FOF_BLOCKOTHERS)) != 0;
}

// The object's full and half height from its type, at its scale.
fixed_t FullHeight(const mobj_t *mo) { return FixedMul(mo->info->height, mo->scale); }
fixed_t HalfHeight(const mobj_t *mo) { return FixedMul(mo->info->height / 2, mo->scale); }

// Uses the current height, while FullHeight and HalfHeight use the type's height, so the two can
// differ. The sum is 64-bit because z plus height could overflow a fixed_t near the map limits.
INT64 Top(const mobj_t *mo) { return INT64{mo->z} + mo->height; }

bool Flipped(const mobj_t *mo) { return mo->eflags & MFE_VERTICALFLIP; }

// ---- Splashes and bubbles

bool MaySplash(const mobj_t *mo) {
  if (const player_t *player = mo->player) return !player->spectator && player->playerstate == PST_LIVE;
  // An object that is not pushable now still splashes if its type is pushable and its fuse is
  // running.
  return (mo->flags & MF_PUSHABLE) || ((mo->info->flags & MF_PUSHABLE) && mo->fuse);
}

// Water no deeper than half the object's full height makes no splash, sound or speed change. With
// a height of 48, a depth of 24 fails and 25 passes. Reversed gravity measures from the ceiling
// down to the water's underside.
bool DeepEnough(const mobj_t *mo) {
  const INT64 need = FullHeight(mo) / 2;
  if (Flipped(mo)) return INT64{mo->ceilingz} - mo->waterbottom > need;
  return INT64{mo->watertop} - mo->floorz > need;
}

void SpawnSplash(const mobj_t *mo) {
  // Under reversed gravity the surface being crossed is the water's underside, so the splash hangs
  // below it by its own scaled height.
  const fixed_t z = Flipped(mo) ? WrapSub(mo->waterbottom, FixedMul(mobjinfo[MT_SPLISH].height, mo->scale))
                                : mo->watertop;
  mobj_t *splash = P_SpawnMobj(mo->x, mo->y, z, MT_SPLISH);
  if (!splash) return;
  if (Flipped(mo)) {
    splash->flags2 |= MF2_OBJECTFLIP;
    splash->eflags |= MFE_VERTICALFLIP;
  }
  splash->destscale = mo->scale;
  P_SetScale(splash, mo->scale);
}

// A spin-dashing character entering water slowly enough skips off it.
void SkipOffWater(mobj_t *mo) {
  const player_t *player = mo->player;
  if (!player || player->charability2 != CA2_SPINDASH) return;
  if ((player->pflags & (PF_SPINNING | PF_JUMPED)) != PF_SPINNING) return;
  // The vertical speed must be below half the running speed. At speed 20 a fall of 8 skips and a
  // fall of 10 does not.
  if (FixedAbs(mo->momz) >= FixedAbs(player->speed / 2)) return;
  // Subtracting momz gives the position before this tic's move. Some part of the body must have
  // been out of the water then.
  const bool wasabove = Flipped(mo) ? INT64{mo->z} - mo->momz < mo->waterbottom
                                    : Top(mo) - mo->momz > mo->watertop;
  if (!wasabove) return;
  const fixed_t cap = FixedMul(6 * FRACUNIT, mo->scale);
  // The rebound is half the fall, turned round and capped at 6 scaled units: a fall of 8 gives a
  // rise of 4, a fall of 16 gives 6 rather than 8.
  mo->momz = FixedWrap(-INT64{mo->momz} / 2);
  if (Flipped(mo)) {
    if (mo->momz < -cap) mo->momz = -cap;
  } else if (mo->momz > cap) {
    mo->momz = cap;
  }
}

// The number of bubbles follows the vertical speed that P_MobjCheckWater leaves behind, so it must
// run after the speed changes and the skip. An object with no vertical speed releases none.
void ReleaseBubbles(const mobj_t *mo) {
  fixed_t speed = FixedDiv(static_cast<fixed_t>(FixedAbs(mo->momz) & 0x7FFFFFFF), mo->scale);
  // Shifting by 15 instead of 16 yields two bubbles per unit of speed: 4 units per tic give 8, and
  // from 64 units on the cap of 128 holds.
  INT32 count = speed >> 15;
  if (count > 128) count = 128;
  const bool sinking = P_MobjFlip(mo) * INT64{mo->momz} < 0;
  for (INT32 i = 0; i < count; i++) {
    // The four draws stay in separate statements because C++ does not fix the order in which the
    // arguments of one call are evaluated. They also come before the spawn, so a failed spawn uses
    // up as many random numbers as a successful one.
    const UINT8 r1 = P_Random();
    const UINT8 r2 = P_Random();
    const UINT8 r3 = P_Random();
    const UINT8 r4 = P_Random();
    const fixed_t dx = FixedMul(r2 * 8192, mo->scale);
    const fixed_t dy = FixedMul(r3 * 8192, mo->scale);
    const fixed_t dz = FixedMul(r4 * 16384, mo->scale);
    // Bits 7 and 6 of r1 pick the side in x and y, and its low two bits pick the type, giving a
    // medium bubble for one value in four. The offsets stay just under 32 units sideways and 64
    // upwards, before scaling.
    const fixed_t x = (r1 & 0x80) ? WrapAdd(mo->x, dx) : WrapSub(mo->x, dx);
    const fixed_t y = (r1 & 0x40) ? WrapAdd(mo->y, dy) : WrapSub(mo->y, dy);
    mobj_t *bubble = P_SpawnMobj(x, y, WrapAdd(mo->z, dz), (r1 & 3) ? MT_SMALLBUBBLE : MT_MEDIUMBUBBLE);
    if (!bubble) continue;
    // Bubbles follow a sinking object at a sixteenth of its speed; otherwise they start without
    // vertical speed.
    bubble->momz = sinking ? mo->momz >> 4 : 0;
    bubble->destscale = mo->scale;
    P_SetScale(bubble, mo->scale);
  }
}

// Called on each water check that finds the player under, not just on entry. Both parts must
// therefore bear repeating: the shield is gone after the first pass, and the timer is started only
// from zero.
void UnderwaterPlayer(player_t *player) {
  if (!player->powers[pw_super] && !player->powers[pw_invulnerability] &&
      (player->powers[pw_shield] & SH_NOSTACK) == SH_ATTRACT) {
    // Masking with SH_STACK drops the attraction shield but keeps the stackable bits held in the
    // same power.
    player->powers[pw_shield] &= SH_STACK;
    P_FlashPal(player, PAL_WHITE, 1);
  }
  if ((player->powers[pw_shield] & SH_NOSTACK) == SH_ELEMENTAL || player->exiting ||
      (maptol & (TOL_ZELKIN | TOL_RETRO))) {
    player->powers[pw_underwater] = 0;
  } else if (!player->powers[pw_underwater]) {
    player->powers[pw_underwater] = static_cast<UINT16>(underwatertics + 1);
  }
}

// ---- Scenery

// The 3D floors that hold scenery up: existing, not water, and blocking
// objects or sinking like quicksand.
void SceneryFloorAndCeiling(mobj_t *mo) {
  for (ffloor_t *rover = mo->subsector->sector->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || (rover->flags & FOF_SWIMMABLE)) continue;
    if (rover->flags & (FOF_BLOCKOTHERS | FOF_QUICKSAND)) P_FitToFFloor(mo, rover);
  }
}

// An object's own floor is the plane its gravity pulls it to, which is the ceiling when it is
// flipped. OnOtherPlane tests the opposite one.
bool OnOwnFloor(const mobj_t *mo) { return Flipped(mo) ? Top(mo) >= mo->ceilingz : mo->z <= mo->floorz; }
bool OnOtherPlane(const mobj_t *mo) { return Flipped(mo) ? mo->z <= mo->floorz : Top(mo) >= mo->ceilingz; }

// Sends one small bubble into each diagonal quarter, with bit 1 of i giving the x sign and bit 0
// the y sign. The caller removes the burst bubble afterwards.
void BurstBubble(mobj_t *mo) {
  mobj_t *last = nullptr;
  for (INT32 i = 0; i < 4; i++) {
    const UINT8 r = P_Random();
    mobj_t *small = P_SpawnMobj(mo->x, mo->y, mo->z, MT_SMALLBUBBLE);
    if (!small) continue;
    const INT32 sx = (i & 2) ? -1 : 1, sy = (i & 1) ? -1 : 1;
    // The low four bits of r drive x and the high four drive y, both from 0 to 3.75 units. For r =
    // 0x3A that is 10 * 0x4000 = 2.5 units in x and 0x30 * 1024 = 0.75 in y.
    small->momx = WrapAdd(small->momx, sx * (r & 0xF) * 0x4000);
    small->momy = WrapAdd(small->momy, sy * (r & 0xF0) * 1024);
    small->destscale = mo->scale;
    P_SetScale(small, mo->scale);
    last = small;
  }
  // The sound is tied to a surviving small bubble because the burst one is about to be removed. A
  // threshold of 42 keeps the burst silent.
  if (last && mo->threshold != 42) S_StartSound(last, static_cast<sfxenum_t>(sfx_bubbl1 + P_RandomKey(5)));
}

// The per-type part of the scenery thinker; false when the object is gone.
bool SceneryTypes(mobj_t *mo) {
  switch (mo->type) {
    case MT_MEDIUMBUBBLE:
      if (P_CheckDeathPitCollide(mo)) {
        P_RemoveMobj(mo);
        return false;
      }
      // Tested before the opposite plane, so a bubble that touches both in a narrow gap bursts
      // instead of just vanishing.
      if (OnOwnFloor(mo)) {
        BurstBubble(mo);
        P_RemoveMobj(mo);
        return false;
      }
      if (OnOtherPlane(mo)) {
        P_RemoveMobj(mo);
        return false;
      }
      return true;
    case MT_SEED:
      if (P_CheckDeathPitCollide(mo)) {
        P_RemoveMobj(mo);
        return false;
      }
      if (OnOwnFloor(mo)) {
        // Bit 2 of leveltime alternates the flower every four tics: tics 0 to 3 give
        // MT_MEADOWFLOWER3, tics 4 to 7 MT_MEADOWFLOWER1.
        P_SpawnMobj(mo->x, mo->y, mo->floorz, (leveltime & 4) ? MT_MEADOWFLOWER1 : MT_MEADOWFLOWER3);
        P_RemoveMobj(mo);
        return false;
      }
      return true;
    case MT_SMALLBUBBLE:
      if (mo->z <= mo->floorz || Top(mo) >= mo->ceilingz) {
        P_RemoveMobj(mo);
        return false;
      }
      return true;
    default:
      return true;
  }
}

// A gargoyle or snowman whose fuse ran out goes back to where it was placed.
void ReturnHome(mobj_t *mo) {
  const mapthing_t *mt = mo->spawnpoint;
  if (!mt) return;  // made during play: it has no home
  const fixed_t x = mt->x * FRACUNIT, y = mt->y * FRACUNIT;
  // A nonzero map z is taken as an absolute height; zero means the floor of the sector at that
  // spot.
  const fixed_t z = mt->z ? mt->z * FRACUNIT : R_PointInSubsector(x, y)->sector->floorheight;
  mobj_t *home = P_SpawnMobj(x, y, z, mo->type);
  // If the spawn fails, the old object stays where it is and nothing is lost.
  if (!home) return;
  // Handing on the spawn point lets the replacement return home in its turn.
  home->spawnpoint = mo->spawnpoint;
  // The flags decide how an object is linked into the map, so they change only while it is
  // unlinked.
  P_UnsetThingPosition(home);
  home->flags = mo->flags | MF_PUSHABLE;
  P_SetThingPosition(home);
  home->flags2 = mo->flags2;
  P_RemoveMobj(mo);
}

}  // namespace

// ---------------------------------------------------------------------------

boolean P_InsideANonSolidFFloor(mobj_t *mo, ffloor_t *rover) {
  if (!(rover->flags & FOF_EXISTS) || BlocksObject(mo, rover)) return false;
  // Both bounds are inclusive: an object that merely touches the top or bottom counts as inside.
  return *rover->topheight >= mo->z && Top(mo) >= *rover->bottomheight;
}

// Rebuilds the water flags and heights from the sector's 3D floors, then compares the new
// underwater state with the old one. A change between them is what sets off the speed change,
// splash, sound and bubbles.
void P_MobjCheckWater(mobj_t *mo) {
  const fixed_t oldwatertop = mo->watertop;
  // Read before the flags are cleared below; without these copies a crossing could not be noticed.
  const bool wasunder = mo->eflags & MFE_UNDERWATER;
  const bool wasgoo = mo->eflags & MFE_GOOWATER;
  mo->eflags &= ~(MFE_TOUCHWATER | MFE_UNDERWATER | MFE_GOOWATER);
  if (!mo->subsector) return;
  sector_t *sec = mo->subsector->sector;
  // With no water around, both heights stay 1000 units below the sector floor.
  mo->watertop = mo->waterbottom = WrapSub(sec->floorheight, 1000 * FRACUNIT);

  const INT64 full = FullHeight(mo), half = HalfHeight(mo);
  const INT64 z = mo->z, topz = Top(mo);
  for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_SWIMMABLE) || BlocksObject(mo, rover)) continue;
    const INT64 top = *rover->topheight, bottom = *rover->bottomheight;
    // Water counts once it overlaps the half of the body nearest the object's own floor. If
    // several count, the last in the list gives the heights, while the flags add up.
    const bool counts = Flipped(mo) ? (top >= topz - half && bottom <= topz) : (top >= z && bottom <= z + half);
    if (!counts) continue;
    mo->watertop = static_cast<fixed_t>(top);
    mo->waterbottom = static_cast<fixed_t>(bottom);
    // With z 100 and full height 48, a surface at 110 only touches, one at 130 touches and covers
    // the middle at 124, and one at 150 covers the object without touching.
    const bool touch = Flipped(mo) ? topz - full < bottom : z + full > top;
    const bool under = Flipped(mo) ? topz - half > bottom : z + half < top;
    if (touch) mo->eflags |= MFE_TOUCHWATER;
    if (under) mo->eflags |= MFE_UNDERWATER;
    if ((touch || under) && IsGoo(rover) && !(mo->flags & MF_NOGRAVITY)) mo->eflags |= MFE_GOOWATER;
  }

  const bool under = mo->eflags & MFE_UNDERWATER;
  if (mo->player && under) UnderwaterPlayer(mo->player);

  // A watertop of INT32_MAX on entry gives no earlier state to compare with, so the flags are set
  // but nothing splashes.
  if (oldwatertop == INT32_MAX || under == wasunder) return;
  if (!MaySplash(mo) || !DeepEnough(mo)) return;

  // The old goo flag counts too, since an object that has just left goo no longer carries the new
  // one.
  const bool goo = wasgoo || (mo->eflags & MFE_GOOWATER);
  // Positive means moving away from the object's own floor, whichever way gravity points. The
  // value is taken before momz changes, so the later branches still follow the original direction.
  const INT64 dir = P_MobjFlip(mo) * INT64{mo->momz};
  if (goo) {
    if (!under && dir > 0)
      mo->momz = FixedMul(mo->momz, FixedDiv(9, 8));
    else if (dir < 0)
      mo->momz = FixedMul(mo->momz, FixedDiv(2, 5));
  } else if (!under && dir > 0) {
    // Leaving water upwards multiplies the speed by about 1.71, where goo gives 1.125.
    mo->momz = FixedMul(mo->momz, FixedDiv(780 * FRACUNIT, 457 * FRACUNIT));
  }

  const INT64 halffull = full / 2;
  if (dir < 0) {
    // Stepping back by momz finds where the middle was. A middle now at 114 with momz -10 was at
    // 124, so a surface at 120 has just been crossed and splashes.
    const bool wasout = Flipped(mo) ? topz - halffull - mo->momz <= mo->waterbottom
                                    : z + halffull - mo->momz >= mo->watertop;
    if (wasout) SpawnSplash(mo);
    SkipOffWater(mo);
  } else if (dir > 0) {
    const bool nowout = Flipped(mo) ? topz - halffull - mo->momz > mo->waterbottom
                                    : z + halffull - mo->momz < mo->watertop;
    if (nowout && !under) SpawnSplash(mo);
  }

  S_StartSound(mo, goo ? sfx_ghit : sfx_splash);
  ReleaseBubbles(mo);
}

// The plainer form for scenery: it ignores gravity direction, makes no effects and leaves
// MFE_GOOWATER alone. Here the last matching water decides both flags, because each one sets or
// clears them.
void P_SceneryCheckWater(mobj_t *mo) {
  mo->eflags &= ~(MFE_TOUCHWATER | MFE_UNDERWATER);
  if (!mo->subsector) return;
  sector_t *sec = mo->subsector->sector;
  mo->watertop = mo->waterbottom = WrapSub(sec->floorheight, 1000 * FRACUNIT);
  const INT64 z = mo->z, full = FullHeight(mo), half = HalfHeight(mo);
  for (ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
    if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_SWIMMABLE) || (rover->flags & FOF_BLOCKOTHERS))
      continue;
    const INT64 top = *rover->topheight, bottom = *rover->bottomheight;
    if (!(z < top && z + half >= bottom)) continue;
    mo->watertop = static_cast<fixed_t>(top);
    mo->waterbottom = static_cast<fixed_t>(bottom);
    if (top < z + full)
      mo->eflags |= MFE_TOUCHWATER;
    else
      mo->eflags &= ~MFE_TOUCHWATER;
    if (z + half < top)
      mo->eflags |= MFE_UNDERWATER;
    else
      mo->eflags &= ~MFE_UNDERWATER;
  }
}

void P_SceneryThinker(mobj_t *mo) {
  if (mo->flags & MF_BOXICON) {
    const fixed_t rise = FixedMul(mo->info->speed, mo->scale);
    // The type's damage value serves as a distance here: the icon moves at its speed until it is
    // that far from its own floor, then stops.
    const fixed_t reach = FixedMul(mo->info->damage, mo->scale);
    if (Flipped(mo))
      mo->momz = INT64{mo->ceilingz} - reach < Top(mo) ? -rise : 0;
    else
      mo->momz = mo->z < INT64{mo->floorz} + reach ? rise : 0;
  }

  if (mo->momx || mo->momy) {
    const fixed_t oldx = mo->x, oldy = mo->y;
    if (!P_SceneryTryMove(mo, WrapAdd(mo->x, mo->momx), WrapAdd(mo->y, mo->momy))) P_SlideMove(mo);
    // Moving can remove the object, so this must be checked before it is used again.
    if (P_MobjWasRemoved(mo)) return;
    if (mo->z <= mo->floorz) P_SceneryXYFriction(mo, oldx, oldy);
    if (P_MobjWasRemoved(mo)) return;
  }

  // An object at rest on its own floor needs just its animation, so it skips the movement and
  // position checks below. One submerged in goo always goes on.
  const bool resting = Flipped(mo) ? Top(mo) == mo->ceilingz : mo->z == mo->floorz;
  const bool ingoo = (mo->eflags & (MFE_UNDERWATER | MFE_GOOWATER)) == (MFE_UNDERWATER | MFE_GOOWATER);
  if ((mo->eflags & MFE_ONGROUND) && !mo->momz && resting && !ingoo) {
    mo->pmomz = 0;
    mo->eflags &= ~MFE_JUSTHITFLOOR;
    P_CycleMobjState(mo);
    return;
  }

  if (!mo->subsector) return;
  SceneryFloorAndCeiling(mo);

  // pmomz is handed over to momz once, when the object is off the floor, and cleared so that it is
  // not added again.
  if (mo->pmomz && mo->z != mo->floorz) {
    mo->momz = WrapAdd(mo->momz, mo->pmomz);
    mo->pmomz = 0;
  }
  mo->z = WrapAdd(mo->z, mo->momz);

  // False means the object has been removed and must not be touched any more.
  if (!SceneryTypes(mo)) return;

  if ((mo->flags & MF_PUSHABLE) && P_CheckDeathPitCollide(mo)) {
    P_RemoveMobj(mo);
    return;
  }

  if (mo->z > mo->floorz || (mo->flags & MF_NOCLIPHEIGHT)) {
    if (!(mo->flags & MF_NOGRAVITY)) {
      mo->eflags &= ~MFE_JUSTHITFLOOR;
      P_CheckGravity(mo, true);
    }
  } else {
    mo->z = mo->floorz;
    if (mo->momz < 0) {
      // Without a thing underneath, the fall ends on the map's floor and momz is cleared. On top
      // of a thing momz is kept.
      const mobj_t *ft = tmfloorthing;
      if (!ft || (ft->flags & MF_PUSHABLE) || (ft->flags2 & MF2_STANDONME) || ft->player)
        mo->eflags |= MFE_JUSTHITFLOOR;
      if (!ft) mo->momz = 0;
    }
  }

  if (!(mo->flags & MF_NOCLIPHEIGHT) && Top(mo) > mo->ceilingz) {
    if (mo->momz > 0) mo->momz = 0;
    mo->z = WrapSub(mo->ceilingz, mo->height);
  }

  // The check leaves its results in the tm globals, which are copied at once, before another
  // position check can overwrite them. It runs last so that it sees the final z.
  P_CheckPosition(mo, mo->x, mo->y);
  if (P_MobjWasRemoved(mo)) return;
  mo->floorz = tmfloorz;
  mo->ceilingz = tmceilingz;
  P_CycleMobjState(mo);
}

void P_PushableThinker(mobj_t *mo) {
  if (mo->subsector) {
    sector_t *sec = mo->subsector->sector;
    // Bits 4 to 7 of the special hold this trigger: 0x13 qualifies, 0x03 does not. The object must
    // rest exactly on the sector's own floor.
    if (((sec->special >> 4) & 15) == 1 && mo->z == sec->floorheight) P_LinedefExecute(sec->tag, mo, sec);
    if (sector_t *control = P_ThingOnSpecial3DFloor(mo); control && ((control->special >> 4) & 15) == 1)
      P_LinedefExecute(control->tag, mo, control);
  }
  if (P_MobjWasRemoved(mo)) return;
  // A pushable at rest is moved onto its own position, so the move checks still run for it when
  // nothing pushes it.
  if ((mo->flags & MF_PUSHABLE) && !mo->momx && !mo->momy) P_TryMove(mo, mo->x, mo->y, true);
  if (P_MobjWasRemoved(mo)) return;
  if (mo->fuse == 1 && (mo->type == MT_GARGOYLE || mo->type == MT_SNOWMAN)) ReturnHome(mo);
}

boolean P_CanRunOnWater(player_t *player, ffloor_t *rover) {
  const mobj_t *mo = player->mo;
  if (!mo) return false;
  if ((player->pflags & PF_ZELKINMODE) || player->homing) return false;
  if (player->charability != CA_SWIM && !player->powers[pw_super]) return false;
  const INT64 top = *rover->topheight;
  // The player must fit between the surface and the ceiling above.
  if (INT64{mo->ceilingz} - top < mo->height) return false;
  if (!(rover->flags & FOF_SWIMMABLE)) return false;
  if (player->pflags & (PF_SPINNING | PF_SLIDING)) return false;
  if (player->speed <= FixedMul(player->runspeed, mo->scale)) return false;
  // The feet may be less than 30 scaled units above or below the surface. With the surface at 100
  // and normal scale, 71 and 129 pass, 70 and 130 fail.
  const INT64 gap = INT64{mo->z} - top;
  return (gap < 0 ? -gap : gap) < FixedMul(30 * FRACUNIT, mo->scale);
}

boolean P_CheckSolidLava(mobj_t *mo, ffloor_t *rover) {
  if (!(rover->flags & FOF_SWIMMABLE)) return false;
  if ((sectors[rover->controlsec].special & 15) != 3) return false;
  const line_t *master = rover->masterline;
  if (!master || (master->flags & ML_BLOCKMONSTERS)) return false;
  if (master->flags & ML_EFFECT3) return true;
  // Uses the height before this tic's move, so a fast fall is still caught: at z 75 with momz -30
  // the object was at 105, above the limit of 84 for a surface at 100. ML_EFFECT3 skips this test.
  return INT64{mo->z} - mo->momz > INT64{*rover->topheight} - FixedMul(16 * FRACUNIT, mo->scale);
}

boolean P_CheckDeathPitCollide(mobj_t *mo) {
  if (!mo->subsector) return false;
  // Compares with the sector's real planes rather than floorz and ceilingz, so standing on a 3D
  // floor above the pit does not count. Bit 1 of specialflags enables the floor for normal
  // gravity, bit 2 the ceiling for reversed.
  const sector_t *sec = mo->subsector->sector;
  const INT32 kind = sec->special & 15;
  if (kind != 6 && kind != 7) return false;
  if (!Flipped(mo) && mo->z <= sec->floorheight && (sec->specialflags & 1)) return true;
  return Flipped(mo) && Top(mo) >= sec->ceilingheight && (sec->specialflags & 2);
}

boolean P_CheckSkyHit(mobj_t *mo) {
  // Both sides of the line must show sky, but reaching the lower of the two ceilings is enough.
  // Without a two-sided ceilingline the answer is no.
  const line_t *line = ceilingline;
  if (!line || !line->frontsector || !line->backsector) return false;
  if (line->frontsector->ceilingpic != skyflatnum || line->backsector->ceilingpic != skyflatnum) return false;
  return mo->z >= line->frontsector->ceilingheight || mo->z >= line->backsector->ceilingheight;
}
