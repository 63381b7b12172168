// Stand-ins for the OpenGL renderer.
#include "hardware/hw_main.h"

INT32 HWR_GetTextureUsed() { return 0; }
