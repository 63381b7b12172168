// Object physics: the horizontal and vertical move of a tic, gravity with
// its reversed form, friction, and the step of an instant-hit trace.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"

struct mobj_t;
struct sector_t;
struct ffloor_t;

void P_XYMovement(mobj_t *mobj);
boolean P_ZMovement(mobj_t *mobj);
void P_CheckGravity(mobj_t *mobj, boolean affect);
// The pull of a sector with a gravity source (the level's gravity times the
// source's height / 1000), positive downwards.
fixed_t P_SectorGravity(const sector_t *sec);
void P_SceneryXYFriction(mobj_t *mobj, fixed_t oldx, fixed_t oldy);
boolean P_RailThinker(mobj_t *mobj);

// Lowers the object's ceiling or raises its floor to a 3D floor that holds
// it (the caller decides which 3D floors do).
void P_FitToFFloor(mobj_t *mo, const ffloor_t *rover);
