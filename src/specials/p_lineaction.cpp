// Linedef executor actions: the dispatcher and the parameter readers every
// family of actions uses.
#include "p_lineaction.h"

#include "d_player.h"
#include "g_game.h"
#include "p_lineaction_internal.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_specsearch.h"
#include "r_defs.h"
#include "r_state.h"

namespace lineaction {

// Turns an executor line's length, side offsets and tag into parameters, and offers a special from
// 400 to 491 to the world, object, polyobject and game families in that order. The first family
// that returns true ends the search, so the order matters if two families claim the same number.
// Offsets read as 0 when there is no front side.
fixed_t Length(const line_t *line) { return P_AproxDistance(line->dx, line->dy); }
INT32 LengthWhole(const line_t *line) { return Length(line) >> 16; }

side_t *Front(const line_t *line) { return line->sidenum[0] != NO_SIDEDEF ? &sides[line->sidenum[0]] : nullptr; }
side_t *Back(const line_t *line) { return line->sidenum[1] != NO_SIDEDEF ? &sides[line->sidenum[1]] : nullptr; }

fixed_t FrontX(const line_t *line) {
  const side_t *front = Front(line);
  return front ? front->textureoffset : 0;
}
fixed_t FrontY(const line_t *line) {
  const side_t *front = Front(line);
  return front ? front->rowoffset : 0;
}

mobj_t *Companion(const mobj_t *activator) {
  if (!activator || !activator->player || !botingame) return nullptr;
  mobj_t *bot = players[secondarydisplayplayer].mo;
  // An activator that is the bot itself has no companion, so callers don't apply an action to it
  // twice.
  return bot != activator ? bot : nullptr;
}

sector_t *FirstTaggedSector(const line_t *line) {
  const INT32 s = P_FindSectorFromLineTag(const_cast<line_t *>(line), -1);
  return s >= 0 ? &sectors[s] : nullptr;
}

}  // namespace lineaction

void P_ProcessLineSpecial(line_t *line, mobj_t *mo) {
  if (line->special < 400 || line->special > 491) return;
  if (lineaction::WorldAction(line, mo)) return;
  if (lineaction::ObjectAction(line, mo)) return;
  if (lineaction::PolyAction(line, mo)) return;
  lineaction::GameAction(line, mo);
}
