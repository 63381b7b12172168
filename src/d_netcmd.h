// The game's console commands and variables of the network layer.
#pragma once

struct consvar_t;

extern consvar_t cv_skin;        // "skin"
extern consvar_t cv_playercolor; // "color"
extern consvar_t cv_pointlimit;  // "pointlimit"

extern consvar_t cv_usemouse;    // "use_mouse"

#include "m_fixed.h"
// The level's gravity pull per tic, from the gravity variable.
extern fixed_t gravity;
