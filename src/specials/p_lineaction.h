// Linedef executor actions: what one executor line (special 400-491) does.
#pragma once

struct line_t;
struct mobj_t;

// Runs the executor line's action for the activator, which may be null.
void P_ProcessLineSpecial(line_t *line, mobj_t *mo);
