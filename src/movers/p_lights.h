// Light thinkers: fire flicker, lightning flash, strobe, glow and fade. A
// sector holds at most one, in its lightthinker slot; starting a new one
// removes the old.
#pragma once

#include "p_tick.h"
#include "qtypes.h"

struct sector_t;

struct fireflicker_t {
  thinker_t thinker;
  sector_t *sector;
  INT32 counter;
  INT32 period;
  INT32 brightlevel;
  INT32 darklevel;
};

struct lightningflash_t {
  thinker_t thinker;
  sector_t *sector;
  INT32 flashlevel;  // always 255
  INT32 restorelevel;
};

struct strobeflash_t {
  thinker_t thinker;
  sector_t *sector;
  INT32 counter;
  INT32 darklevel;
  INT32 brightlevel;
  INT32 darktime;
  INT32 brighttime;
};

struct glow_t {
  thinker_t thinker;
  sector_t *sector;
  INT32 darklevel;
  INT32 brightlevel;
  INT32 direction;  // +1 brightening, -1 darkening
  INT32 step;       // applied as a 16-bit value
};

struct lightfade_t {
  thinker_t thinker;
  sector_t *sector;
  INT32 destlevel;
  INT32 step;
};

// Removes the sector's light thinker, if it has one.
void P_RemoveLighting(sector_t *sector);

// The spawners take the dark level from minsector and the bright level from
// the sector itself; length is a line length in whole units.
fireflicker_t *P_SpawnAdjustableFireFlicker(sector_t *minsector, sector_t *maxsector, INT32 length);
void P_SpawnLightningFlash(sector_t *sector);
strobeflash_t *P_SpawnAdjustableStrobeFlash(sector_t *minsector, sector_t *maxsector, INT32 darktime,
                                            INT32 brighttime, boolean inFTR);
glow_t *P_SpawnAdjustableGlowingLight(sector_t *minsector, sector_t *maxsector, INT32 length);
// Fades every sector with the tag toward destvalue by speed per tic.
void P_FadeLight(INT16 tag, INT32 destvalue, INT32 speed);

void T_FireFlicker(thinker_t *thinker);
void T_LightningFlash(thinker_t *thinker);
void T_StrobeFlash(thinker_t *thinker);
void T_Glow(thinker_t *thinker);
void T_LightFade(thinker_t *thinker);
