// The menu system.
#pragma once

#include "qtypes.h"

struct event_t;

// The menu's event handler; true when the event was eaten.
boolean M_Responder(event_t *ev);
