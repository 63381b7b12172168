// Crumbling, floating and breaking 3D floors, all driven by moving or
// changing the control sector. Its crumblephase ties them together:
// 0 not a crumbling block, 1 at rest, 2 stepped on, 3 falling (or floating
// loose), 4 about to come back.
#pragma once

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct ffloor_t;
struct line_t;
struct player_t;
struct sector_t;

// Starts a block crumbling under the player (which may be null): 1 when
// started, 0 when the control sector is already busy.
INT32 EV_StartCrumble(sector_t *sec, ffloor_t *rover, boolean floating, player_t *player, fixed_t origalpha,
                      boolean crumblereturn);
void T_StartCrumble(thinker_t *thinker);

// Sets a floating block bobbing with the vertical momentum: 1 when started,
// 0 when the control sector's ceiling is already moved by something.
INT32 EV_BounceSector(sector_t *sec, fixed_t momz, line_t *sourceline);
void T_BounceBlob(thinker_t *thinker);
void T_FloatSector(thinker_t *thinker);
// The water height a floating block (control sector sec2) floats at in sec:
// the top of the highest water in it deep enough to carry the block, or
// 512 units below its floor when there is none.
fixed_t P_SectorCheckWater(sector_t *sec, sector_t *sec2);

// Breaks a bustable 3D floor standing in the sector into rocks.
void EV_CrumbleChain(sector_t *sec, ffloor_t *rover);
// The most rocks all breaking blocks together make in one tic.
inline constexpr INT32 MAXCRUMBLEROCKS = 1024;
