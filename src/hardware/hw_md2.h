// MD2 models of the OpenGL renderer: the model slots of sprites and skins.
#pragma once

#include <cstddef>

#include "qtypes.h"

// Looks for a model for a player skin, or for a sprite, once its frames
// are known.
void HWR_AddPlayerMD2(INT32 skin);
void HWR_AddSpriteMD2(size_t spritenum);
// Reads the model list at start-up.
void HWR_InitMD2();
