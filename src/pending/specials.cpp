// Stand-ins for the sector specials and moving geometry.
#include "pending/specials.h"

#include "p_spec.h"
#include "r_defs.h"

std::vector<specialcall_t> pending_specialcalls;

// Crumbling, bouncing and Retro-block 3D floors do not react to bodies yet.
void EV_CrumbleChain(sector_t *, ffloor_t *) {}
INT32 EV_StartCrumble(sector_t *, ffloor_t *, boolean, player_t *, fixed_t, boolean) { return 0; }
void EV_BounceSector(sector_t *, fixed_t, line_t *) {}
void EV_RetroBlock(sector_t *, sector_t *, fixed_t, mobj_t *) {}

// Spikes, question blocks and bobbing 3D floors do not act yet; their
// thinkers only exist.
void T_SpikeSector(thinker_t *) {}
void T_RetroBlockChecker(thinker_t *) {}
void T_FloatSector(thinker_t *) {}
void P_AddSpikeThinker(sector_t *, INT32) {}

// The blinking blocks, the triggers that fire each time or when no enemy is
// left, the camera scanner, stompers and lasers: their thinkers exist but do
// nothing yet.
void Add_MasterDisappearer(tic_t, tic_t, tic_t, INT32, INT32) {}
void T_EachTimeThinker(thinker_t *) {}
void T_NoEnemiesSector(thinker_t *) {}
void T_CameraScanner(thinker_t *) {}
void T_StomperSector(thinker_t *) {}
void T_LaserFlash(thinker_t *) {}
