// Stand-ins for level loading and the level's data.
#include "p_local.h"

// Until the map utilities land, every point counts as equally near.
fixed_t P_AproxDistance(fixed_t, fixed_t) { return 0; }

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

// Until the position checks land there is no open check to bracket.
void P_MapStart() {}
void P_MapEnd() {}
void P_Initsecnode() {}

#include "p_setup.h"

// The emblem list belongs to the game data, which is not built yet: no
// emblem has a place to stand.
void P_SpawnSecretItems(boolean) {}
#include "p_maputl.h"

// Position checks and sector lists, until the geometry code lands: nothing
// fits and no list is kept.
mobj_t *tmthing = nullptr;
fixed_t tmfloorz = 0, tmceilingz = 0;
boolean floatok = false;
boolean P_CheckPosition(mobj_t *, fixed_t, fixed_t) { return false; }
boolean P_SceneryTryMove(mobj_t *, fixed_t, fixed_t) { return false; }
void P_SlideMove(mobj_t *) {}
msecnode_t *sector_list = nullptr;
msecnode_t *P_DelSeclist(msecnode_t *) { return nullptr; }
