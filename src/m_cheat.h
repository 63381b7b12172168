// Cheat sequences and development commands.
#pragma once

#include "qtypes.h"

struct event_t;

// Cheat sequences typed on the title screen; true when the event was eaten.
boolean cht_Responder(event_t *ev);
