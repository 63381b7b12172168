// The chase cameras: their record, their own move each tic, and their
// collision, a simpler position check, move and slide than those of
// objects. Cameras never step up, ignore objects, see the heights a sector
// borrows, and pass through sectors and 3D floors with the camera-pass
// special. Also the hoop touch test.
#pragma once

#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct intercept_t;
struct line_t;
struct mobj_t;
struct player_t;
struct subsector_t;

// A chase camera. Each subsystem adds the fields it uses.
struct camera_t {
  boolean chase;  // non-zero while the chase camera is active
  fixed_t x, y, z;
  angle_t angle;
  angle_t aiming = 0;
  subsector_t *subsector = nullptr;
  fixed_t floorz = 0, ceilingz = 0;
  fixed_t radius = 0, height = 0;
  fixed_t momx = 0, momy = 0, momz = 0;
};

// The chase cameras of the first and second local view.
extern camera_t camera, camera2;

// The camera's own move of a tic: its screen effect, its move by momentum,
// and keeping it inside the level (resetting it when it is lost behind
// geometry).
boolean P_CameraThinker(player_t *player, camera_t *thiscam, boolean resetcalled);

// The camera whose position is being checked.
extern camera_t *mapcampointer;

boolean P_CheckCameraPosition(fixed_t x, fixed_t y, camera_t *thiscam);
boolean PIT_CheckCameraLine(line_t *ld);
boolean P_TryCameraMove(fixed_t x, fixed_t y, camera_t *thiscam);
void P_SlideCameraMove(camera_t *thiscam);
boolean PTR_SlideCameraTraverse(intercept_t *in);
void P_CheckHoopPosition(mobj_t *hoopthing, fixed_t x, fixed_t y, fixed_t z);
