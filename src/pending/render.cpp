// Stand-ins for the renderer's drawing into a buffer.
#include "v_video.h"

INT32 usebuffer = 0;
