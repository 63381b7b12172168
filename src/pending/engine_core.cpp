// Stand-ins for engine-core modules that are not built yet. Each function
// here is removed by the change that builds its real module.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "i_system.h"

#include "d_main.h"

// No revision is stamped into the build yet.
const char *comprevision = "";

// The build date and time.
const char *compdate = __DATE__;
const char *comptime = __TIME__;

#include "i_joy.h"
#include "i_sound.h"
#include "i_video.h"
#include "m_misc.h"
#include "w_wad.h"


#include "d_main.h"
boolean precache = true;

