// Stand-ins for level loading and the level's data.
#include "p_setup.h"

mapheader_t *mapheaderinfo[NUMMAPS] = {};

#include "r_data.h"

// Until the level data loads them: light maps that change no colour, and
// translucency tables that keep the source colour.
static lighttable_t *IdentityColormaps() {
  static lighttable_t maps[34 * 256];
  for (size_t i = 0; i < sizeof maps; i++) maps[i] = static_cast<lighttable_t>(i & 0xFF);
  return maps;
}

static UINT8 *IdentityTranstables() {
  static UINT8 tables[NUMTRANSTABLES * TRANSTABLESIZE];
  for (size_t i = 0; i < sizeof tables; i++) tables[i] = static_cast<UINT8>((i >> 8) & 0xFF);
  return tables;
}

lighttable_t *colormaps = IdentityColormaps();
UINT8 *transtables = IdentityTranstables();

#include "p_local.h"

// Until the map utilities land, every point counts as equally near.
fixed_t P_AproxDistance(fixed_t, fixed_t) { return 0; }

#include "r_sky.h"

// No level, no sky flat.
INT32 skyflatnum = -1;

UINT16 maptol = 0;

#include "p_map.h"

// ---- Movement and sight, until the geometry code lands: nothing moves,
// nothing is seen.
boolean P_TryMove(mobj_t *, fixed_t, fixed_t, boolean) { return false; }
boolean P_TeleportMove(mobj_t *, fixed_t, fixed_t, fixed_t) { return false; }
fixed_t P_FloorzAtPos(fixed_t, fixed_t, fixed_t z, fixed_t) { return z; }
void P_BounceMove(mobj_t *) {}
void P_RadiusAttack(mobj_t *, mobj_t *, fixed_t) {}
boolean P_CheckSight(mobj_t *, mobj_t *) { return false; }
void P_UnsetThingPosition(mobj_t *) {}
void P_SetThingPosition(mobj_t *) {}
