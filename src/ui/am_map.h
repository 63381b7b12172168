// The automap.
#pragma once

#include "qtypes.h"

extern boolean automapactive;
// Set when the screen or view size changed: the automap recomputes its frame.
extern boolean am_recalc;

void AM_Stop();

void AM_Drawer();

struct event_t;
// The automap's tic and its event handler.
void AM_Ticker();
boolean AM_Responder(event_t *ev);
