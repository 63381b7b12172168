// Stand-ins for the menus, heads-up displays and development commands.
#include "console.h"

INT32 cv_debug = 0;
