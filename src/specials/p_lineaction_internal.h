// What the families of executor actions share: reading an executor line's
// parameters and finding the activator's companion.
#pragma once

#include "m_fixed.h"
#include "p_specsearch.h"
#include "qtypes.h"

struct line_t;
struct mobj_t;
struct sector_t;
struct side_t;

namespace lineaction {

// The line's length (16.16) and its whole part.
fixed_t Length(const line_t *line);
INT32 LengthWhole(const line_t *line);
// The line's front side (never null for a loaded line) and back side.
side_t *Front(const line_t *line);
side_t *Back(const line_t *line);
// The front side's x and y offsets (16.16) and their integer parts.
fixed_t FrontX(const line_t *line);
fixed_t FrontY(const line_t *line);
inline INT32 Whole(fixed_t value) { return value >> 16; }
// The follower bot's body when the activator is a player and a bot plays.
mobj_t *Companion(const mobj_t *activator);
// The first sector tagged like the line, or null.
sector_t *FirstTaggedSector(const line_t *line);
// Runs `action` on every sector tagged like the line, in ascending order.
template <typename Action>
void ForEachTagged(const line_t *line, Action action);

// The families of actions; each returns false for a special it does not
// handle.
bool WorldAction(line_t *line, mobj_t *mo);
bool ObjectAction(line_t *line, mobj_t *mo);
bool GameAction(line_t *line, mobj_t *mo);
bool PolyAction(line_t *line, mobj_t *mo);

}  // namespace lineaction

#include "r_state.h"

template <typename Action>
void lineaction::ForEachTagged(const line_t *line, Action action) {
  for (INT32 s = -1; (s = P_FindSectorFromLineTag(const_cast<line_t *>(line), s)) >= 0;) action(&sectors[s]);
}
