// The chase camera: where it wants to be behind its player, and putting it
// back behind the player; its settings.
#pragma once

#include "qtypes.h"

struct camera_t;
struct consvar_t;
struct player_t;

void P_MoveChaseCamera(player_t *player, camera_t *thiscam, boolean resetcalled);
// Puts a chase camera back behind its player.
void P_ResetCamera(player_t *player, camera_t *thiscam);

// The camera settings of the first and second local view; the cam_height
// values are the cameras' height above the view, in units (16.16).
extern consvar_t cv_chasecam, cv_chasecam2;
extern consvar_t cv_cam_dist, cv_cam_height, cv_cam_rotate, cv_cam_speed;
extern consvar_t cv_cam2_dist, cv_cam2_height, cv_cam2_rotate;
