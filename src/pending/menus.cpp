// Stand-ins for the menus, heads-up displays and development commands.
#include "console.h"

INT32 cv_debug = 0;

#include "m_cheat.h"
#include "m_menu.h"

// No menu or cheat exists yet: every event passes on.
boolean cht_Responder(event_t *ev) { return false; }
boolean M_Responder(event_t *ev) { return false; }
