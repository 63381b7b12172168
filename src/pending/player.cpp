// Stand-ins for player control and interactions.
#include "p_local.h"

// The chase cameras stay inactive until the player code moves them.
camera_t camera = {};
camera_t camera2 = {};
