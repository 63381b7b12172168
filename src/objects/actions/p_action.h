// Which built-in actions a script has replaced: one flag per row of the
// action table, so that the replacement test an action makes on every call
// costs nothing while no script replaces anything.
#pragma once

#include "qtypes.h"

// Marks the built-in action of that name (any case) as replaced or not.
// Unknown names and A_InfoState, which cannot be replaced, change nothing.
void P_SetActionReplaced(const char *name, boolean replaced);
// Whether the built-in action of that name is replaced. Actions pass their
// name as a string literal, whose row is found once and then remembered by
// its address: the name must live as long as the program.
boolean P_ActionReplaced(const char *name);
// Clears every flag (the scripts are gone).
void P_ClearActionReplacements();
