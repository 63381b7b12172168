// The chase camera: where it wants to be behind its player, how it turns
// and aims, and putting it back behind the player; its settings.
#pragma once

#include "p_camera.h"
#include "qtypes.h"

struct player_t;
struct consvar_t;

// Sets the camera's momentum toward its place behind the player (the move
// itself is P_CameraThinker's). True when nothing was to be done or the
// camera already sits on its target with the wanted aim; resetcalled is set
// for the calls of P_ResetCamera.
boolean P_MoveChaseCamera(player_t *player, camera_t *thiscam, boolean resetcalled);
// Puts the camera straight behind its player.
void P_ResetCamera(player_t *player, camera_t *thiscam);

// Change handlers that wrap "cam_rotate" / "cam2_rotate" into 0..359.
void CV_CamRotate_OnChange();
void CV_CamRotate2_OnChange();

// The camera settings of the first and second local view.
extern consvar_t cv_chasecam, cv_chasecam2;
extern consvar_t cv_cam_dist, cv_cam_height, cv_cam_still, cv_cam_speed, cv_cam_rotate, cv_cam_rotspeed;
extern consvar_t cv_cam2_dist, cv_cam2_height, cv_cam2_still, cv_cam2_speed, cv_cam2_rotate, cv_cam2_rotspeed;

