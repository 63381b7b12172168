// Stand-ins for the map object code.
#include "info.h"
#include "p_mobj.h"

// Blue team rings keep their own colour until the team colours are set.
UINT8 skincolor_bluering = 0;
