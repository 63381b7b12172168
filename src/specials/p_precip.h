// Rain and snow: thousands of reduced objects that only fall and animate,
// and the weather effects of a tic (lightning, the rain loop, thunder).
#pragma once

#include "info.h"
#include "m_fixed.h"
#include "p_tick.h"
#include "tables.h"

struct mobj_t;
struct precipsecnode_t;
struct sector_t;
struct subsector_t;

// precipflags bits.
inline constexpr INT32 PCF_INVISIBLE = 0x1;  // hidden drop (blank weather)
inline constexpr INT32 PCF_PIT = 0x2;        // falls into a pit or onto sky: never splashes
inline constexpr INT32 PCF_FOF = 0x4;        // its floor is the top of a 3D floor

// A rain drop or snow flake: the fields of mobj_t it needs, by the same
// names, with precipflags for its own state. Only the thinker header and
// x, y, z share mobj_t's places.
struct precipmobj_t {
  thinker_t thinker;
  fixed_t x, y, z;
  precipmobj_t *snext;
  precipmobj_t **sprev;
  angle_t angle;
  spritenum_t sprite;
  UINT32 frame;
  precipsecnode_t *touching_sectorlist;  // its own node type and lists
  subsector_t *subsector;
  fixed_t floorz;    // height it falls to
  fixed_t ceilingz;  // height it restarts from
  fixed_t radius, height;
  fixed_t momx, momy, momz;
  INT32 precipflags;  // PCF_
  INT32 tics;
  state_t *state;
  INT32 flags;
};

// Weather kinds.
enum precipitation_t : INT32 {
  PRECIP_NONE = 0,
  PRECIP_STORM = 1,
  PRECIP_SNOW = 2,
  PRECIP_RAIN = 3,
  PRECIP_BLANK = 4,
  PRECIP_STORM_NORAIN = 5,
  PRECIP_STORM_NOSTRIKES = 6,
};
extern precipitation_t curWeather;
extern precipitation_t globalweather;

void P_SpawnPrecipitation();
precipmobj_t *P_SpawnPrecipMobj(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type);
void P_RainThinker(thinker_t *thinker);
void P_SnowThinker(thinker_t *thinker);
void P_NullPrecipThinker(thinker_t *thinker);
boolean P_SetPrecipMobjState(precipmobj_t *mobj, statenum_t state);
void P_RemovePrecipMobj(precipmobj_t *mobj);
void CalculatePrecipFloor(precipmobj_t *mobj);
void P_RecalcPrecipInSector(sector_t *sector);
void P_PrecipitationEffects();


// Volume (0..255) of the rain and thunder heard by a listener: full under
// open sky, else fading with the distance to the nearest open sky within
// 1024 units, 0 when there is none.
INT32 P_PrecipitationVolume(const mobj_t *listener);
