// What the specials stand-ins were asked to do, in order, for the callers'
// tests until the specials run their movers and executors themselves.
#pragma once

#include <vector>

#include "m_fixed.h"
#include "p_tick.h"
#include "qtypes.h"

struct mobj_t;
struct line_t;
struct sector_t;
struct thinker_t;
struct ffloor_t;

struct specialcall_t {
  char kind;   // which stand-in was called
  INT32 tag;   // executor tag or line tag
  INT32 type;  // mover type
  mobj_t *actor;
};
extern std::vector<specialcall_t> pending_specialcalls;

// Spike sectors, question blocks and bobbing 3D floors.
void T_SpikeSector(thinker_t *thinker);
void T_RetroBlockChecker(thinker_t *thinker);
void T_FloatSector(thinker_t *thinker);
void P_AddSpikeThinker(sector_t *sec, INT32 referrer);

// Blinking blocks: every line tagged like line appears and disappears on
// the given times.
void Add_MasterDisappearer(tic_t appeartime, tic_t disappeartime, tic_t offset, INT32 line, INT32 sourceline);

// A laser: a 3D floor that flashes and hurts.
struct laserflash_t {
  thinker_t thinker;
  ffloor_t *ffloor;
  sector_t *sector;
  sector_t *controlsector;
  line_t *sourceline;
};

// The special thinkers the level set-up starts.
void T_EachTimeThinker(thinker_t *thinker);
void T_NoEnemiesSector(thinker_t *thinker);
void T_CameraScanner(thinker_t *thinker);
void T_StomperSector(thinker_t *thinker);
void T_LaserFlash(thinker_t *thinker);
