// Play simulation: shared records and helpers of the level code.
#pragma once

#include "m_fixed.h"
#include "r_defs.h"
#include "tables.h"

// A chase camera. Each subsystem adds the fields it uses.
struct camera_t {
  boolean chase;  // non-zero while the chase camera is active
  fixed_t x, y, z;
  angle_t angle;
  angle_t aiming = 0;
  struct subsector_t *subsector = nullptr;
  fixed_t floorz = 0, ceilingz = 0;
  fixed_t radius = 0, height = 0;
  fixed_t momx = 0, momy = 0, momz = 0;
};

// The chase cameras of the first and second local view.
extern camera_t camera, camera2;

// An approximate distance from the x and y differences.
fixed_t P_AproxDistance(fixed_t dx, fixed_t dy);

// The blockmap: the level divided into cells of 128 map units.
// blockmaplump holds every word (header, cell offsets, line lists);
// blockmap = blockmaplump + 4 are the cell offsets. A cell's list starts at
// blockmaplump[blockmap[row * bmapwidth + column]], a leading entry that
// is skipped, and runs to the first -1.
extern INT32 *blockmaplump;
extern INT32 *blockmap;
extern INT32 bmapwidth, bmapheight;  // in cells
extern fixed_t bmaporgx, bmaporgy;   // the origin of cell (0, 0)
// Per cell: the objects linked in it, and the polyobject links.
extern mobj_t **blocklinks;
extern polymaplink_t **polyblocklinks;

struct mobj_t;

// ---- Player control and interactions.
// Damage (1 ordinary, 10000 kills, 42000 a spectator's body in a net game);
// inflictor and source may be null. True when the target was hurt.
boolean P_DamageMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source, INT32 damage);
void P_KillMobj(mobj_t *target, mobj_t *inflictor, mobj_t *source);

struct player_t;
struct mobj_t;

// Player subsystem: the per-tic player movement and its after-think, the
// chase camera, the emeralds, the player's reset and star posts.
void P_PlayerThink(player_t *player);
void P_PlayerAfterThink(player_t *player);
boolean P_MoveChaseCamera(player_t *player, camera_t *thiscam, boolean resetcalled);
// Puts a chase camera back behind its player.
void P_ResetCamera(player_t *player, camera_t *thiscam);
// The chase cameras' height above the view, in units (16.16).
struct consvar_t;
extern consvar_t cv_cam_height, cv_cam2_height;
void P_GiveEmerald(boolean spawnObj);
// The number (0..6) of the emerald a special stage gives next.
UINT8 P_GetNextEmerald();
void P_ResetPlayer(player_t *player);
void P_ClearStarPost(INT32 postnum);

// Bracket map work done outside the ticker.
void P_MapStart();
void P_MapEnd();
// Empties the free lists of sector nodes for a new level.
void P_Initsecnode();

// Moves a chase camera behind its player.
// The pickup or touch effect of a special object on a player's body.
void P_TouchSpecialThing(mobj_t *special, mobj_t *toucher, boolean heightcheck);

struct consvar_t;
// Chase-camera settings of the first and second view.
extern consvar_t cv_chasecam, cv_chasecam2;
extern consvar_t cv_cam_dist, cv_cam_height, cv_cam_rotate, cv_cam_speed;
extern consvar_t cv_cam2_dist, cv_cam2_height, cv_cam2_rotate;
