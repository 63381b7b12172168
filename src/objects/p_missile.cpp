// Missiles: launching at angles, objects and points, the half-step check
// that makes point-blank shots hit at once, explosions and team colours.
#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "kdf_maincfg.h"
#include "m_random.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_missile.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "r_geometry.h"
#include "s_sound.h"

namespace {

// The shift keeps the top bits of the 32-bit angle as an index into the fine table, so an angle
// that has wrapped past a full turn still lands inside it.
inline fixed_t Cosine(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
inline fixed_t Sine(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// A sound number of 0 means none, so object types without a see or death sound stay silent.
void PlaySound(const void *origin, INT32 sound) {
  if (sound) S_StartSound(origin, static_cast<sfxenum_t>(sound));
}

// A null object counts as upright here and as full size in ScaleOf, so SpawnScaled and FlipSpawnZ
// can take a null source without reading through it.
bool Flipped(const mobj_t *mo) { return mo && (mo->eflags & MFE_VERTICALFLIP); }
fixed_t ScaleOf(const mobj_t *mo) { return mo ? mo->scale : FRACUNIT; }

// Spawns the missile at z (already placed for the shooter's gravity) and
// gives it the shooter's scale and flip.
mobj_t *SpawnScaled(const mobj_t *source, mobjtype_t type, fixed_t x, fixed_t y, fixed_t z) {
  mobj_t *th = P_SpawnMobj(x, y, z, type);
  if (!th) return nullptr;
  if (Flipped(source)) th->flags2 |= MF2_OBJECTFLIP;
  // P_SpawnMobj sets destscale itself, to FRACUNIT or half of it, so it must be replaced along
  // with the scale or the two would disagree.
  th->destscale = ScaleOf(source);
  P_SetScale(th, ScaleOf(source));
  return th;
}

// A flipped shooter's missile hangs below the point a normal one stands on.
fixed_t FlipSpawnZ(const mobj_t *source, mobjtype_t type, fixed_t z) {
  if (!Flipped(source)) return z;
  // The missile does not exist yet, so its height is worked out from its type and the shooter's
  // scale: a type 16 units high fired at double scale starts 32 units lower.
  return WrapSub(z, FixedMul(mobjinfo[type].height, source->scale));
}

// Aims the missile from its position at (x, y, z) at the given speed.
void AimAt(mobj_t *th, fixed_t x, fixed_t y, fixed_t z, fixed_t speed) {
  th->angle = R_PointToAngle2(th->x, th->y, x, y);
  th->momx = FixedMul(speed, Cosine(th->angle));
  th->momy = FixedMul(speed, Sine(th->angle));
  const fixed_t dist = P_AproxDistance(WrapSub(x, th->x), WrapSub(y, th->y));
  // This is the flight time over the horizontal distance, and the height difference is spread
  // across it. A target 320 units away and 64 higher, at speed 20, takes 16 tics, so momz is 4
  // units a tic. The minimum of 1 keeps the division below valid when the target is straight
  // overhead or nearer than one tic.
  INT64 tics = speed ? INT64{dist} / speed : 1;
  if (tics < 1) tics = 1;
  th->momz = FixedWrap((INT64{z} - th->z) / tics);
}

// Only MF_MISSILE types take the half-step check. A null result tells the caller that the missile
// hit something at once, though its object may still be playing its death state.
mobj_t *Launched(mobj_t *th) {
  if ((th->flags & MF_MISSILE) && !P_CheckMissileSpawn(th)) return nullptr;
  return th;
}

}  // namespace

boolean P_CheckMissileSpawn(mobj_t *th) {
  // Missiles with MF_GRENADEBOUNCE skip the half step but are still tested where they spawned.
  if (!(th->flags & MF_GRENADEBOUNCE)) {
    th->x = WrapAdd(th->x, th->momx >> 1);
    th->y = WrapAdd(th->y, th->momy >> 1);
    th->z = WrapAdd(th->z, th->momz >> 1);
  }
  // The position is already written, so this asks for a move to where the missile now stands, to
  // learn whether it fits there. The move itself can remove the missile, hence the test before
  // exploding it.
  if (!P_TryMove(th, th->x, th->y, true)) {
    if (!P_MobjWasRemoved(th)) P_ExplodeMissile(th);
    return false;
  }
  return !P_MobjWasRemoved(th);
}

void P_ExplodeMissile(mobj_t *mo) {
  mo->momx = mo->momy = mo->momz = 0;
  // The end of this function sets MF_NOCLIPTHING, so a second call on the same object stops here
  // and does not repeat the blast, sound or death state.
  if (mo->flags & MF_NOCLIPTHING) return;

  if (mo->type == MT_FUSEBOT) {
    P_RadiusAttack(mo, mo, 96 * FRACUNIT);
    // Four pieces fly apart, each push drawing a fresh random byte.
    struct piece_t {
      INT32 mask, sx, sy;
      bool modulo;
      sfxenum_t sound;
    };
    // Each row gives the random range and the signs of the push. The first three are bit masks, so
    // 31 yields 0 to 31; 96 is no such mask and is used as a modulus, yielding 0 to 95. At normal
    // scale a push counts eighths of a unit, so 31 adds just under 4 units a tic.
    constexpr piece_t pieces[4] = {{31, 1, 1, false, sfx_pop},
                                   {63, 1, -1, false, sfx_mopain},
                                   {127, -1, 1, false, sfx_pop},
                                   {96, -1, -1, true, sfx_dreadx}};
    for (const piece_t &p : pieces) {
      mobj_t *piece = P_SpawnMobj(mo->x, mo->y, mo->z, MT_EXPLODE);
      if (!piece) continue;
      piece->destscale = mo->scale;
      P_SetScale(piece, mo->scale);
      const fixed_t s = FixedMul(FRACUNIT / 8, piece->scale);
      auto part = [&p] { return p.modulo ? P_Random() % p.mask : P_Random() & p.mask; };
      // The x and y draws are separate statements, which fixes the order in which they consume
      // P_Random.
      const INT32 px = part();
      piece->momx = FixedWrap(piece->momx + INT64{p.sx} * px * s);
      const INT32 py = part();
      piece->momy = FixedWrap(piece->momy + INT64{p.sy} * py * s);
      S_StartSound(piece, p.sound);
    }
  }

  mo->flags &= ~MF_MISSILE;
  mo->flags |= MF_NOGRAVITY | MF_NOCLIPTHING;
  if (!(mo->flags2 & MF2_DEBRIS)) PlaySound(mo, mo->info->deathsound);
  // This comes last because a death state of S_NULL removes the object, after which its fields
  // must not be relied on.
  P_SetMobjState(mo, static_cast<statenum_t>(mo->info->deathstate));
}

mobj_t *P_SPMAngle(mobj_t *source, mobjtype_t type, angle_t angle, UINT8 allowaim, INT32 flags2) {
  // The shot leaves a third of the way up the shooter. For a height of 48 that is 16 above its z;
  // when flipped, the missile's top is put at 32 instead.
  const fixed_t z = Flipped(source) ? WrapSub(WrapAdd(source->z, 2 * (source->height / 3)),
                                              FixedMul(mobjinfo[type].height, source->scale))
                                    : WrapAdd(source->z, source->height / 3);
  mobj_t *th = SpawnScaled(source, type, source->x, source->y, z);
  if (!th) return nullptr;
  // The caller's flags go in before the sound is chosen, so passing MF2_RAILRING silences the
  // launch.
  th->flags2 |= flags2;

  const angle_t aiming = (allowaim && source->player) ? source->player->aiming : 0;
  const fixed_t slope = allowaim ? Sine(aiming) : 0;
  const fixed_t speed = th->info->speed;
  th->momx = FixedMul(speed, Cosine(angle));
  th->momy = FixedMul(speed, Sine(angle));
  // Shrinking the horizontal part by the cosine of the pitch keeps the total speed steady: aiming
  // 30 degrees up leaves about 0.87 of it forward and 0.5 upward. Without a player the pitch is 0
  // and the shot flies level.
  if (allowaim) {
    th->momx = FixedMul(th->momx, Cosine(aiming));
    th->momy = FixedMul(th->momy, Cosine(aiming));
  }
  th->momz = FixedMul(speed, slope);
  th->momx = FixedMul(th->momx, th->scale);
  th->momy = FixedMul(th->momy, th->scale);
  th->momz = FixedMul(th->momz, th->scale);

  if (!(th->flags2 & MF2_RAILRING)) PlaySound(source, th->info->seesound);
  P_SetTarget(&th->target, source);
  th->angle = angle;
  return Launched(th);
}

mobj_t *P_SpawnMissile(mobj_t *source, mobj_t *dest, mobjtype_t type) {
  fixed_t z;
  if (source->type == MT_AEROGUNNER) {
    const fixed_t four = FixedMul(4 * FRACUNIT, source->scale);
    z = Flipped(source) ? WrapSub(WrapAdd(source->z, source->height), four) : WrapAdd(source->z, four);
  } else {
    z = WrapAdd(source->z, source->height / 2);
  }
  mobj_t *th = SpawnScaled(source, type, source->x, source->y, FlipSpawnZ(source, type, z));
  if (!th) return nullptr;

  fixed_t speed = th->info->speed;
  // 0x18000 is 1.5 in 16.16 fixed point, so at 3 health or less a speed of 20 becomes 30.
  if (source->type == ZA_REDERIRIRU_ZAVURE && source->health <= 3) speed = FixedMul(speed, 0x18000);
  speed = FixedMul(speed, th->scale);
  if (!speed) {
    CONS_Debug(DBG_ACTIONS, "P_SpawnMissile - projectile has 0 speed! (mobj type %d)\n", type);
    speed = FixedMul(mobjinfo[MT_TURRETLASER].speed, th->scale);
  }

  PlaySound(source, th->info->seesound);
  P_SetTarget(&th->target, source);

  fixed_t x = dest->x, y = dest->y, dz = dest->z;
  // These two types lead the target by six tics of its present momentum: one moving 10 units a tic
  // along x is aimed at 60 units ahead.
  if (type == MT_TURRETLASER || type == MT_ENERGYBALL) {
    x = FixedWrap(x + INT64{dest->momx} * 6);
    y = FixedWrap(y + INT64{dest->momy} * 6);
    dz = FixedWrap(dz + INT64{dest->momz} * 6);
  }
  AimAt(th, x, y, dz, speed);
  return Launched(th);
}

// The missile starts at (x, y, z) and flies towards (xa, ya, za); its sound comes from the
// missile, not the shooter.
mobj_t *P_SpawnPointMissile(mobj_t *source, fixed_t xa, fixed_t ya, fixed_t za, mobjtype_t type, fixed_t x,
                            fixed_t y, fixed_t z) {
  mobj_t *th = SpawnScaled(source, type, x, y, FlipSpawnZ(source, type, z));
  if (!th) return nullptr;
  fixed_t speed = FixedMul(th->info->speed, th->scale);
  if (!speed) {
    CONS_Printf("P_SpawnPointMissile - projectile has 0 speed! (mobj type %d)\nPlease update this KDF.", type);
    speed = mobjinfo[MT_ROCKET].speed;
  }
  PlaySound(th, th->info->seesound);
  P_SetTarget(&th->target, source);
  AimAt(th, xa, ya, za, speed);
  return Launched(th);
}

// Works like P_SpawnPointMissile, but aims at where dest stands now, without leading it.
mobj_t *P_SpawnXYZMissile(mobj_t *source, mobj_t *dest, mobjtype_t type, fixed_t x, fixed_t y, fixed_t z) {
  mobj_t *th = SpawnScaled(source, type, x, y, FlipSpawnZ(source, type, z));
  if (!th) return nullptr;
  fixed_t speed = FixedMul(th->info->speed, th->scale);
  if (!speed) {
    CONS_Debug(DBG_ACTIONS, "P_SpawnXYZMissile - projectile has 0 speed! (mobj type %d)\n", type);
    speed = mobjinfo[MT_ROCKET].speed;
  }
  PlaySound(th, th->info->seesound);
  P_SetTarget(&th->target, source);
  AimAt(th, dest->x, dest->y, dest->z, speed);
  return Launched(th);
}

mobj_t *P_SpawnAlteredDirectionMissile(mobj_t *source, mobjtype_t type, fixed_t x, fixed_t y, fixed_t z,
                                       INT32 shiftingangle) {
  // Here the source is itself a missile in flight, and its target is whoever fired it. The new
  // missile is credited to that shooter, so one must exist.
  if (!source || !source->target || !(source->flags & MF_MISSILE)) return nullptr;
  mobj_t *th = SpawnScaled(source, type, x, y, FlipSpawnZ(source, type, z));
  if (!th) return nullptr;
  fixed_t speed = FixedMul(th->info->speed, th->scale);
  if (!speed) {
    CONS_Printf("P_SpawnAlteredDirectionMissile - projectile has 0 speed! (mobj type %d)\nPlease update this KDF.",
                type);
    speed = mobjinfo[MT_ROCKET].speed;
  }
  PlaySound(th, th->info->seesound);
  P_SetTarget(&th->target, source->target);

  // The heading is the source's direction of travel turned by shiftingangle degrees. Negative
  // values work because angle_t wraps: -10 turns the same way as 350.
  th->angle = R_PointToAngle2(0, 0, FixedWrap(INT64{source->momx} * 16), FixedWrap(INT64{source->momy} * 16)) +
              static_cast<angle_t>(shiftingangle) * ANG1;
  th->momx = FixedMul(speed, Cosine(th->angle));
  th->momy = FixedMul(speed, Sine(th->angle));
  // The climb is matched to a point 800 tics ahead on the source's path. With a source moving 10
  // across and 2 up, and a new speed of 20, 8000 units take 400 tics, so momz is 1600 / 400 = 4
  // and the slope stays 1 in 5.
  const INT64 dist = P_AproxDistance(FixedWrap(INT64{source->momx} * 800), FixedWrap(INT64{source->momy} * 800));
  INT64 tics = speed ? dist / speed : 1;  // a definition may leave even the fallback at 0
  if (tics < 1) tics = 1;
  th->momz = FixedWrap(INT64{source->momz} * 800 / tics);

  const boolean launched = (th->flags & MF_MISSILE) ? P_CheckMissileSpawn(th) : true;
  if (!P_MobjWasRemoved(th)) {
    // It starts where it was spawned, whatever the check did.
    P_UnsetThingPosition(th);
    // The coordinates change between unlinking and relinking, so that the map links are made for
    // the final position.
    th->x = WrapSub(th->x, th->momx >> 1);
    th->y = WrapSub(th->y, th->momy >> 1);
    th->z = WrapSub(th->z, th->momz >> 1);
    P_SetThingPosition(th);
  }
  return launched ? th : nullptr;
}

void P_ColorTeamMissile(mobj_t *missile, player_t *player) {
  if (!G_GametypeHasTeams()) return;
  // A player on neither team leaves the missile's colour as it was.
  if (player->ctfteam == 2)
    missile->color = skincolor_bluering;
  else if (player->ctfteam == 1)
    missile->color = skincolor_redring;
}
