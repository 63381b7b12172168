// Boss thinkers and the helpers the boss actions share.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "p_mobj.h"
#include "tables.h"

// The per-tic thinker of each boss type; the object thinker runs the one of
// the boss's type through P_BossThinker.
void P_GenericBossThinker(mobj_t *mobj);
void P_Boss1Thinker(mobj_t *mobj);
void P_Boss2Thinker(mobj_t *mobj);
void P_Boss3Thinker(mobj_t *mobj);
void P_Boss4Thinker(mobj_t *mobj);
void P_Boss7Thinker(mobj_t *mobj);
void P_Boss9Thinker(mobj_t *mobj);
void P_BossThinker(mobj_t *mobj);

// Puts back the state-table rows that bosses change during a fight, so that
// every level (and every player joining it) starts from the same table.
// Called when a level ends.
void P_RestoreBossStateRows();
// Notes that a boss is about to change a state-table row during play.
void P_NoteBossStateRow(statenum_t state);

// ---- Shared arithmetic (wrapping like the 32-bit game code).

inline fixed_t BossAdd(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} + b); }
inline fixed_t BossSub(fixed_t a, fixed_t b) { return FixedWrap(INT64{a} - b); }
// n whole map units as a fixed-point length.
inline fixed_t BossUnits(INT64 n) { return FixedWrap(n * FRACUNIT); }
// n whole map units times a scale.
inline fixed_t BossScaled(INT64 n, fixed_t scale) { return FixedMul(BossUnits(n), scale); }
inline fixed_t BossCos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
inline fixed_t BossSin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }
// The signed lower and upper halves of an action parameter.
inline INT32 LowHalf(INT32 v) { return static_cast<INT16>(static_cast<UINT16>(static_cast<UINT32>(v) & 0xFFFF)); }
inline INT32 HighHalf(INT32 v) { return static_cast<INT16>(static_cast<UINT16>(static_cast<UINT32>(v) >> 16)); }
inline UINT32 LowHalfU(INT32 v) { return static_cast<UINT32>(v) & 0xFFFF; }
inline UINT32 HighHalfU(INT32 v) { return static_cast<UINT32>(v) >> 16; }

// In pinch: health at or below the type's pinch threshold.
inline bool P_BossInPinch(const mobj_t *mo) { return mo->health <= mo->info->damage; }
// The object's state row number.
inline statenum_t P_MobjStateNum(const mobj_t *mo) { return static_cast<statenum_t>(mo->state - states); }
inline bool P_InState(const mobj_t *mo, INT32 state) { return mo->state == &states[state]; }
// A boss waypoint carries its number in its map thing's angle, or for the
// leaping boss in the low three option bits.
enum bosswaypointkey_e { BWP_ANGLE, BWP_OPTIONS };
// The first boss waypoint in thinker order with the number; null when none.
mobj_t *P_FindBossWaypoint(bosswaypointkey_e key, INT32 number);
// Re-targeting of the boss thinkers: a new player, greeted by seesound
// (alive) or by the farewell in mass (dead).
void P_BossRetarget(mobj_t *mo);
// Horizontal and 3D distances.
fixed_t P_BossDist2D(const mobj_t *a, const mobj_t *b);
