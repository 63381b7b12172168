// Missiles: launching at angles, objects and points, the half-step check
// that makes point-blank shots hit at once, explosions and team colours.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "tables.h"

struct mobj_t;
struct player_t;

mobj_t *P_SPMAngle(mobj_t *source, mobjtype_t type, angle_t angle, UINT8 allowaim, INT32 flags2);
mobj_t *P_SpawnMissile(mobj_t *source, mobj_t *dest, mobjtype_t type);
mobj_t *P_SpawnPointMissile(mobj_t *source, fixed_t xa, fixed_t ya, fixed_t za, mobjtype_t type,
                            fixed_t x, fixed_t y, fixed_t z);
mobj_t *P_SpawnXYZMissile(mobj_t *source, mobj_t *dest, mobjtype_t type, fixed_t x, fixed_t y,
                          fixed_t z);
mobj_t *P_SpawnAlteredDirectionMissile(mobj_t *source, mobjtype_t type, fixed_t x, fixed_t y,
                                       fixed_t z, INT32 shiftingangle);
boolean P_CheckMissileSpawn(mobj_t *th);
void P_ExplodeMissile(mobj_t *mo);
void P_ColorTeamMissile(mobj_t *missile, player_t *player);

