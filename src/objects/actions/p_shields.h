// Shield orbs and overlays glued to their owners, homing items, the
// emeralds of match and capture the flag, picking a player for a boss, the
// fourth boss's cage and spike-ball rings, and small object helpers.
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "tables.h"

struct mobj_t;
struct player_t;

boolean P_ShieldLook(mobj_t *orb, INT32 shield);
void P_RunShields();
void P_Attract(mobj_t *source, mobj_t *dest, boolean grab);
void P_ZelkinItemChase(mobj_t *mobj);
void P_EmeraldManager();
boolean P_BossTargetPlayer(mobj_t *actor, boolean closest);
boolean P_WideLook4Players(mobj_t *actor);
mobj_t *P_GetClosestAxis(mobj_t *source);
boolean P_WeaponOrPanel(mobjtype_t type);
void P_FlashPal(player_t *player, UINT16 type, UINT16 duration);
void P_DestroyRobots();

// Non-zero while the emerald manager should run.
extern boolean runemeraldmanager;

// Shield orbs to place this tic (counted references) and their count; the
// head of this tic's overlay list, chained through hnext (counted).
inline constexpr INT32 MAXSHIELDS = 64;
extern mobj_t *shields[MAXSHIELDS];
extern INT32 numshields;
extern mobj_t *overlaycap;

// The fourth boss's cage and spike-ball rings.
// Moves the cage sectors (tag 65534) by delta; false when there are none.
boolean P_Boss4MoveCage(fixed_t delta);
void P_Boss4DestroyCage();
void P_Boss4MoveSpikeballs(mobj_t *mobj, angle_t angle, fixed_t fz);
void P_Boss4PinchSpikeballs(mobj_t *mobj, angle_t angle, fixed_t fz);

