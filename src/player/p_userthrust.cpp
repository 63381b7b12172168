// Thrust helpers of the player code that nearly every moving object uses,
// and the after-image of any object.
#include "p_mobj.h"
#include "p_setup.h"
#include "p_user.h"

namespace {

// Movement is flat for a whole map or for one object by its own flag.
bool Flat(const mobj_t *mo) { return (maptol & TOL_2D) || (mo->flags2 & MF2_TWOD); }

}  // namespace

// The shift keeps the angle's top bits as the table index, so angles that differ only below it
// give the same thrust.
fixed_t P_ReturnThrustX(mobj_t *, angle_t angle, fixed_t move) {
  return FixedMul(move, finecosine[angle >> ANGLETOFINESHIFT]);
}

fixed_t P_ReturnThrustY(mobj_t *, angle_t angle, fixed_t move) {
  return FixedMul(move, finesine[angle >> ANGLETOFINESHIFT]);
}

// The sum is made in 64 bits, where it cannot overflow, before FixedWrap narrows it.
void P_Thrust(mobj_t *mo, angle_t angle, fixed_t move) {
  mo->momx = FixedWrap(INT64{mo->momx} + P_ReturnThrustX(mo, angle, move));
  if (!Flat(mo)) mo->momy = FixedWrap(INT64{mo->momy} + P_ReturnThrustY(mo, angle, move));
}

// Replaces the momentum, but on a flat object momy keeps its old value and is not zeroed.
void P_InstaThrust(mobj_t *mo, angle_t angle, fixed_t move) {
  mo->momx = P_ReturnThrustX(mo, angle, move);
  if (!Flat(mo)) mo->momy = P_ReturnThrustY(mo, angle, move);
}

void P_InstaThrustEvenIn2D(mobj_t *mo, angle_t angle, fixed_t move) {
  mo->momx = P_ReturnThrustX(mo, angle, move);
  mo->momy = P_ReturnThrustY(mo, angle, move);
}

// For a flipped object at half scale, a value of 8 units becomes -4.
void P_SetObjectMomZ(mobj_t *mo, fixed_t value, boolean relative) {
  if (mo->eflags & MFE_VERTICALFLIP) value = FixedWrap(-INT64{value});
  if (mo->scale != FRACUNIT) value = FixedMul(value, mo->scale);
  mo->momz = relative ? FixedWrap(INT64{mo->momz} + value) : value;
}

mobj_t *P_SpawnGhostMobj(mobj_t *mobj) {
  mobj_t *ghost = P_SpawnMobj(mobj->x, mobj->y, mobj->z, MT_GHOST);
  if (!ghost) return nullptr;
  ghost->destscale = mobj->scale;
  // The scale is set before the flipped case below, which needs the ghost's final height.
  P_SetScale(ghost, mobj->scale);
  if (mobj->eflags & MFE_VERTICALFLIP) {
    // Tops line up: the image hangs from where the object's top is.
    ghost->eflags |= MFE_VERTICALFLIP;
    ghost->z = FixedWrap(INT64{mobj->z} + mobj->height - ghost->height);
  }
  ghost->color = mobj->color;
  ghost->angle = mobj->angle;
  ghost->sprite = mobj->sprite;
  ghost->skin = mobj->skin;
  // The object's own translucency bits are masked out first, so they cannot mix with the new ones.
  ghost->frame = (mobj->frame & ~FF_TRANSMASK) | TR_TRANS50;
  // With tics at -1 the state does not advance; the fuse limits the ghost's life.
  ghost->tics = -1;
  ghost->fuse = ghost->info->damage;
  if (mobj->flags2 & MF2_OBJECTFLIP) ghost->flags2 |= MF2_OBJECTFLIP;
  return ghost;
}
