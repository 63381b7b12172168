// Rings of effect objects: a circle that converges on its centre, and a
// vertical hoop of objects turned towards the nearest flight axis.
#include "console.h"
#include "m_matrix.h"
#include "p_encircle.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_shields.h"
#include "r_geometry.h"

namespace {

// Spawns objects at even steps round a full turn. In both spawners the index gives a fine angle,
// Rotated turns that point of the XZ plane into place, and the spawned object is lowered by half
// its height. P_SpawnEncircle then gives its objects momentum toward the centre and a limited
// life, while P_SpawnHoopOfSomething takes its centre from the closest axis and leaves the objects
// as spawned.
fixed_t Add(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} + b); }
fixed_t Sub(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} - b); }

// (cos, 0, sin) turned about X by first, then about Z by second.
vector_t Rotated(fixed_t cosr, fixed_t sinr, angle_t first, angle_t second) {
  vector_t v{cosr, 0, sinr, FRACUNIT};
  // The X turn has to come first: rotations do not commute, so swapping the two would tilt the
  // ring differently.
  v = *VectorMatrixMultiply(v, *RotateXMatrix(first));
  return *VectorMatrixMultiply(v, *RotateZMatrix(second));
}

}  // namespace

void P_SpawnEncircle(fixed_t x, fixed_t y, fixed_t z, fixed_t radius, INT32 number, mobjtype_t type,
                     statenum_t nstate, angle_t rotangle, boolean spawncenter) {
  if (number <= 0) return;
  const fixed_t r = FixedDiv(radius, FRACUNIT + FRACUNIT / 4);
  // For a radius of 100 units r is 80, so the fuse is 20 + 1 = 21 tics.
  INT32 fuse = ((r / 4) >> FRACBITS) + 1;
  if (fuse < 2) fuse = 2;

  for (INT32 i = 0; i < number; ++i) {
    // Multiplying before dividing keeps the steps even: with six objects, number 1 gets 8192 / 6 =
    // 1365.
    const INT32 fa = static_cast<INT32>((INT64{i} * FINEANGLES / number) & FINEMASK);
    const vector_t p = Rotated(FixedMul(finecosine[fa], r), FixedMul(finesine[fa], r), rotangle, 0);
    mobj_t *mo = P_SpawnMobj(Add(x, p.x), Add(y, p.y), Add(z, p.z), type);
    if (!mo) continue;
    mo->z = Sub(mo->z, mo->height / 2);

    mo->angle = R_PointToAngle2(mo->x, mo->y, x, y);
    const fixed_t dx = Sub(x, mo->x), dy = Sub(y, mo->y), dz = Sub(z, mo->z);
    fixed_t dist = P_AproxDistance(P_AproxDistance(dx, dy), dz);
    // Keeps the divisors below from being zero when an object sits exactly on the centre.
    if (dist < 1) dist = 1;
    mo->momx = FixedMul(FixedDiv(dx, dist), 5 * FRACUNIT);
    mo->momy = FixedMul(FixedDiv(dy, dist), 5 * FRACUNIT);
    mo->momz = FixedMul(FixedDiv(dz, dist), 5 * FRACUNIT);

    if (nstate != S_NULL && !P_SetMobjState(mo, nstate)) continue;
    if (spawncenter) {
      // The momentum was worked out from the ring position, so an object moved to the centre flies
      // on toward the opposite side. It is unlinked first because the sector and blockmap links
      // depend on x and y.
      P_UnsetThingPosition(mo);
      mo->x = x;
      mo->y = y;
      mo->z = z;
      P_SetThingPosition(mo);
    }
    mo->fuse = fuse;
    mo->flags &= ~MF_SPECIAL;
    mo->flags |= MF_NOCLIPTHING;
    mo->tics = fuse < 8 ? 1 : fuse - 7;
  }
}

void P_SpawnHoopOfSomething(fixed_t x, fixed_t y, fixed_t z, fixed_t radius, INT32 number, mobjtype_t type,
                            angle_t rotangle) {
  // A zeroed local object that only carries x and y into the axis search; it is never linked into
  // the world.
  mobj_t probe{};
  probe.x = x;
  probe.y = y;
  const mobj_t *axis = P_GetClosestAxis(&probe);
  if (!axis) {
    CONS_Debug(DBG_FLIGHT, "You forgot to put axis points in the map!\n");
    return;
  }
  if (number <= 0) return;

  // The point of the axis circle that faces (x, y).
  const angle_t out = R_PointToAngle2(axis->x, axis->y, x, y);
  // The hoop is centred here and not at the caller's x and y, which only choose the axis and the
  // side of its circle.
  const fixed_t cx = Add(axis->x, FixedMul(axis->radius, finecosine[out >> ANGLETOFINESHIFT]));
  const fixed_t cy = Add(axis->y, FixedMul(axis->radius, finesine[out >> ANGLETOFINESHIFT]));
  const angle_t facing = R_PointToAngle2(cx, cy, axis->x, axis->y);

  const fixed_t size = radius >> FRACBITS;
  for (INT32 i = 0; i < number; ++i) {
    const INT32 fa = static_cast<INT32>((INT64{i} * FINEANGLES / number) & FINEMASK);
    const vector_t p =
        Rotated(FixedMul(finecosine[fa], size), FixedMul(finesine[fa], size), rotangle, facing);
    mobj_t *mo = P_SpawnMobj(Add(cx, p.x), Add(cy, p.y), Add(z, p.z), type);
    if (mo) mo->z = Sub(mo->z, mo->height / 2);
  }
}
