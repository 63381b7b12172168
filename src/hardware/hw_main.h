// The OpenGL renderer as seen by the rest of the engine.
#pragma once

#include "qtypes.h"

// Bytes of texture memory held by the OpenGL driver.
INT32 HWR_GetTextureUsed();
