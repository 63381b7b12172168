// Stand-ins for the renderer selection and 2D drawing.
#include "i_video.h"

INT32 rendermode = render_soft;
