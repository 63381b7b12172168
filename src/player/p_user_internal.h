// Internals of the player's tic shared by its modules: the working values
// one movement tic computes and the phases that read them.
#pragma once

#include "d_player.h"
#include "m_fixed.h"
#include "p_mobj.h"

struct camera_t;
struct ffloor_t;
struct sector_t;

// What the movement of this tic worked out, for the phases after it.
struct playermove_t {
  fixed_t topspeed = 0;
  fixed_t runspeed = 0;      // the skin's run speed at the body's scale
  boolean onground = false;  // the body is on the ground this tic
  bool movingforward = false;   // the momentum points within 45 degrees of the facing
  bool movingbackward = false;  // ... or 135 degrees or more away from it
  bool analog = false;          // camera-relative analog control
};

// Shared tests of a player's situation.
inline bool P_IsFlat(const mobj_t *mo);  // a 2D level or a 2D body
bool P_AllSevenEmeralds(const player_t *player);
bool P_IsFlagCarrier(const player_t *player);
INT32 P_ShieldKind(const player_t *player);
// A 64-bit result clamped to the fixed-point range.
fixed_t P_SaturateFixed(INT64 v);
// The approximate 3D distance between two objects.
fixed_t P_Distance3d(const mobj_t *a, const mobj_t *b);
// The player has no body, or its body was removed during the tic.
bool P_BodyGone(const player_t *player);
// Speed divided by scale, in whole units, saturated to 16 bits.
INT32 P_WholeSpeed(fixed_t speed, fixed_t scale);
// Whether the player controls its view with analog input through a chase
// camera, and that camera.
bool P_AnalogControl(const player_t *player);
camera_t *P_PlayerCamera(const player_t *player);
// The control sector of a 3D floor (its master line's front sector when
// the index is not one of the level's); null when it has none.
sector_t *P_RoverControl(const ffloor_t *rover);
// Turns a local player's view to the body's facing.
void P_FollowViewAngle(player_t *player);

// Phases of P_MovePlayer, in the order it runs them.
void P_StasisFlags(player_t *player);
void P_3dMovement(player_t *player, playermove_t &move);
void P_2dMovement(player_t *player, playermove_t &move);
void P_SkidAndGlideLanding(player_t *player, playermove_t &move);
void P_RunningAnimations(player_t *player, const playermove_t &move);
void P_DashSpeedLimits(player_t *player);
void P_WaterSurfaceAndImages(player_t *player, const playermove_t &move);
void P_FlyAndSwim(player_t *player);
void P_SpinTrails(player_t *player, const playermove_t &move);
void P_DoSpinDash(player_t *player, const playermove_t &move);
void P_AnalogTurn(player_t *player, const playermove_t &move);
void P_AirSpinButton(player_t *player);
void P_HomingInProgress(player_t *player);
void P_DoTeeter(player_t *player);
// False when the player died of a crush and the tic ends.
bool P_BodyHeightAndCrush(player_t *player);
void P_FieldOfView(player_t *player);
void P_GlideAndCling(player_t *player);
void P_DoClimbing(player_t *player);
void P_GlideIntoWall2d(player_t *player);
void P_TossAndFire(player_t *player);
// Spectators: true when the phase took the tic.
bool P_SpectatorJoin(player_t *player);
bool P_SpectatorFlight(player_t *player);
// The zoom-tube or zip-line ride of a body whose tracer is a waypoint.
void P_DoZoomTube(player_t *player);
void P_DoRopeHang(player_t *player);

// Rides of the after-think, and the view effect of a local player's eye.
void P_RideCarrier(player_t *player);
void P_HangFromObject(player_t *player);
void P_SpinOnMace(player_t *player);
INT32 P_ViewEffect(player_t *player);

#include "p_setup.h"

inline bool P_IsFlat(const mobj_t *mo) { return (maptol & TOL_2D) || (mo->flags2 & MF2_TWOD); }
