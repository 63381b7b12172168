// Area triggers: a linedef executor run once no enemy is left in an area,
// or each time a player enters (or leaves) one; and the camera scanner,
// which gives the chase camera settings stored in a sector while the view
// player is in an area.
#pragma once

#include "p_tick.h"
#include "qtypes.h"

void T_NoEnemiesSector(thinker_t *thinker);
void T_EachTimeThinker(thinker_t *thinker);
void T_CameraScanner(thinker_t *thinker);

// The player's own chase-camera settings while a scanner overrides them
// (heights as fixed point, the rotation in degrees); -42 when none is saved.
inline constexpr INT32 CAM_NOTSAVED = -42;
extern INT32 t_cam_height, t_cam_dist, t_cam_rotate;
extern INT32 t_cam2_height, t_cam2_dist, t_cam2_rotate;
