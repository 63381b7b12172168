// The console: the program's text window and its universal output channel.
#pragma once

#include "qtypes.h"

enum alerttype_t : INT32 { CONS_NOTICE = 0, CONS_WARNING = 1, CONS_ERROR = 2 };

void CONS_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void CONS_Alert(alerttype_t level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void CONS_Debug(INT32 debugflags, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void CONS_Error(const char *msg);

// Debug flag bits tested by CONS_Debug against cv_debug.
enum : INT32 {
  DBG_SCREENSHOTS = 8,
  DBG_ACTIONS = 128,
  DBG_SETUP = 0x400,
};

// The development debug flag word (set by the devmode command).
extern INT32 cv_debug;

struct event_t;

// The console and key bindings; true when the event was eaten.
boolean CON_Responder(event_t *ev);

// Height the console slides toward; non-zero while it is shown.
extern INT32 con_destlines;
