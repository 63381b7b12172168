// Cheat sequences and development commands.
#pragma once

#include "qtypes.h"

struct event_t;

// Cheat sequences typed on the title screen; true when the event was eaten.
boolean cht_Responder(event_t *ev);

// Object placement mode.
extern boolean objectplacing;
// True while object placement keeps the world still.
boolean OP_FreezeObjectplace();
struct player_t;
void OP_ObjectplaceMovement(player_t *player);

// Prepares the cheat sequences.
void cht_Init();

// Turns object placement off.
void OP_ResetObjectplace();
struct consvar_t;
// "itemfinder": the emblem radar.
extern consvar_t cv_itemfinder;
