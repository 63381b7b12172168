// Stand-ins for the sector specials and moving geometry.
#include <vector>

#include "p_spec.h"
#include "r_defs.h"

// The executors, movers and flashes the game asked for, in order, so that
// the callers' choices can be followed until the specials run them.
struct specialcall_t {
  char kind;   // 'x' executor, 'e' elevator, 'c' ceiling, 'l' lightning
  INT32 tag;   // executor tag or line tag; sector index for lightning
  INT32 type;  // mover type
  mobj_t *actor;
};
std::vector<specialcall_t> pending_specialcalls;

void P_LinedefExecute(INT16 tag, mobj_t *actor, sector_t *) {
  pending_specialcalls.push_back({'x', tag, 0, actor});
}

INT32 EV_DoElevator(line_t *line, elevator_e elevtype, boolean) {
  pending_specialcalls.push_back({'e', line ? line->tag : 0, elevtype, nullptr});
  return 0;
}

INT32 EV_DoCeiling(line_t *line, ceiling_e type) {
  pending_specialcalls.push_back({'c', line ? line->tag : 0, type, nullptr});
  return 0;
}

void P_SpawnLightningFlash(sector_t *) { pending_specialcalls.push_back({'l', 0, 0, nullptr}); }
