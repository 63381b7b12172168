// The chase camera: each tic it works out where it wants to be behind and
// above its player, turns and aims there, and sets its momentum; the move
// with collision is P_CameraThinker's.
#include "p_camchase.h"

#include <algorithm>
#include <cstdlib>

#include "cvar.h"
#include "d_main.h"
#include "d_net.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_ticcmd.h"
#include "info.h"
#include "m_cheat.h"
#include "m_fixed.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_polyobj.h"
#include "p_setup.h"
#include "p_user.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_state.h"
#include "tables.h"

namespace {

// Steers the chase view of a local player toward a wanted point behind the body. P_MoveChaseCamera
// first lets P_CameraThinker move the camera, then picks a direction, derives a target point, fits
// its height between floors and ceilings, and leaves new momentum, angle and aiming in the camera
// for the next call. P_ResetCamera puts the camera at the body and runs P_MoveChaseCamera
// repeatedly until it settles. The two call each other, and the resetcalled flag is what keeps
// that from recursing.
const CV_PossibleValue_t rotate_cons_t[] = {{-720, "MIN"}, {720, "MAX"}, {0, nullptr}};
const CV_PossibleValue_t rotspeed_cons_t[] = {{1, "MIN"}, {45, "MAX"}, {0, nullptr}};

constexpr fixed_t UNITS(INT32 n) { return n * FRACUNIT; }

// The settings of one camera.
struct camvars_t {
  // References, not copies: a CV_SetValue on a setting during a call is seen by later reads
  // through the same camvars_t.
  consvar_t &chasecam, &dist, &height, &still, &speed, &rotate, &rotspeed, &analog;
};

// Settings are chosen by the camera's address, so any camera other than camera2 gets the first
// set.
camvars_t VarsOf(const camera_t *thiscam) {
  if (thiscam == &camera2)
    return {cv_chasecam2, cv_cam2_dist, cv_cam2_height, cv_cam2_still, cv_cam2_speed, cv_cam2_rotate,
            cv_cam2_rotspeed, cv_analog2};
  return {cv_chasecam, cv_cam_dist, cv_cam_height, cv_cam_still, cv_cam_speed, cv_cam_rotate, cv_cam_rotspeed,
          cv_analog};
}

boolean IsConsolePlayer(const player_t *player) { return player == &players[consoleplayer]; }
// A bot's slot counts as the second local view even without splitscreen.
boolean IsSecondLocal(const player_t *player) {
  return !IsConsolePlayer(player) && (splitscreen || botingame) && player == &players[secondarydisplayplayer];
}

angle_t Degrees(INT32 deg) { return FixedAngle(UNITS(deg)); }

fixed_t Cosine(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sine(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

// The fourth special section 12 marks what the camera passes through.
boolean PassesCamera(const sector_t *sec) { return sec && P_SectorIsCameraPass(sec); }

// A 3D floor that holds the camera back.
boolean BlocksCamera(const ffloor_t *rover) {
  if (!(rover->flags & FOF_EXISTS) || !(rover->flags & FOF_BLOCKOTHERS) || !(rover->flags & FOF_RENDERALL))
    return false;
  // A control sector index out of range gives null, which PassesCamera answers with false, so such
  // a floor still blocks.
  const sector_t *control =
      rover->controlsec >= 0 && rover->controlsec < static_cast<INT32>(numsectors) ? &sectors[rover->controlsec] : nullptr;
  return !PassesCamera(control);
}

// Narrows the room to a solid range: its top raises the floor when the
// camera's middle is nearer the range from above, else its bottom lowers
// the ceiling.
void FitRoom(INT64 midz, INT64 camheight, INT64 bottom, INT64 top, INT64 &floor, INT64 &ceiling) {
  // With a camera 16 high at 100 and a range of 0 to 64, the middle is 32, d1 is 68 and d2 is 84,
  // so the floor rises to 64. At -50 the distances are 82 and 66, so the ceiling drops to 0. A tie
  // goes to the ceiling.
  const INT64 middle = bottom + (top - bottom) / 2;
  const INT64 d1 = std::llabs(midz - middle);
  const INT64 d2 = std::llabs(midz + camheight - middle);
  if (d1 < d2) {
    if (top > floor) floor = top;
  } else if (bottom < ceiling) {
    ceiling = bottom;
  }
}

// The camera's direction around the player this tic.
angle_t ChaseAngle(player_t *player, camera_t *thiscam, const camvars_t &vars, boolean resetcalled,
                   boolean twod, angle_t focusangle) {
  // The cases are tried in order of precedence. The result points from the camera toward the body,
  // since the target is found by going back from the body along it.
  mobj_t *mo = player->mo;
  if (twod) return ANGLE_90;
  if (vars.still.value || resetcalled || player->playerstate == PST_DEAD) return thiscam->angle;
  if (player->pflags & PF_ZELKINMODE) {
    // Between two axes the view is square to the line that joins them.
    if ((player->pflags & PF_TRANSFERTOCLOSEST) && player->axis1 && player->axis2)
      return R_PointToAngle2(player->axis1->x, player->axis1->y, player->axis2->x, player->axis2->y) + ANGLE_90;
    if (mo->target) {
      // An MF_AMBUSH target puts the camera on the target's side of the body; otherwise it stands
      // on the far side, looking toward the target.
      if (mo->target->flags & MF_AMBUSH) return R_PointToAngle2(mo->target->x, mo->target->y, mo->x, mo->y);
      return R_PointToAngle2(mo->x, mo->y, mo->target->x, mo->target->y);
    }
    return 0;
  }
  if (demoplayback) {
    const angle_t towardbody = R_PointToAngle2(thiscam->x, thiscam->y, mo->x, mo->y);
    // The signed cast turns the shorter way round, by one thirty-second of the difference. The
    // returned focusangle was read before this, so the turn shows on the next call.
    localangle += static_cast<angle_t>(static_cast<INT32>(towardbody - localangle) / 32);
    return focusangle;
  }
  const boolean analog = IsConsolePlayer(player) ? cv_analog.value : IsSecondLocal(player) ? cv_analog2.value : 0;
  // In analog mode the camera keeps the side it is already on and ignores where the body faces.
  if (analog) return R_PointToAngle2(thiscam->x, thiscam->y, mo->x, mo->y);
  return focusangle + Degrees(vars.rotate.value);
}

void CameraButtons(player_t *player, camera_t *thiscam, const camvars_t &vars, boolean twod, angle_t &angle) {
  if (objectplacing || twod || (player->pflags & PF_ZELKINMODE)) return;
  const UINT16 buttons = player->cmd.buttons;
  const boolean left = buttons & BT_CAMLEFT;
  // Left wins when both buttons are held.
  const boolean right = !left && (buttons & BT_CAMRIGHT);
  if (!left && !right) return;
  // Here the turn goes straight into this call's angle. In the other branch the rotate setting
  // changes by 2 degrees, which ChaseAngle reads on the next call.
  if (vars.analog.value || (thiscam == &camera && demoplayback)) {
    const angle_t step = Degrees(vars.rotspeed.value);
    angle = left ? angle - step : angle + step;
  } else {
    CV_SetValue(&vars.rotate, left ? (vars.rotate.value == 0 ? 358 : vars.rotate.value - 2) : vars.rotate.value + 2);
  }
}

// Conditions under which the camera stands twice as far away.
boolean HangsOrDoubles(const player_t *player) {
  return player->climbing || (player->exiting && !(player->pflags & PF_ZELKINMODE)) ||
         player->playerstate == PST_DEAD || (player->pflags & (PF_MACESPIN | PF_ITEMHANG | PF_ROPEHANG));
}

}  // namespace

camera_t camera = {};
camera_t camera2 = {};

consvar_t cv_chasecam = {"chasecam", "On", CV_CALL, CV_OnOff, ChaseCam_OnChange, 1};
consvar_t cv_chasecam2 = {"chasecam2", "On", CV_CALL, CV_OnOff, ChaseCam2_OnChange, 1};
consvar_t cv_cam_dist = {"cam_dist", "128", CV_FLOAT, nullptr, nullptr, UNITS(128)};
consvar_t cv_cam_height = {"cam_height", "20", CV_FLOAT, nullptr, nullptr, UNITS(20)};
consvar_t cv_cam_still = {"cam_still", "Off", 0, CV_OnOff};
// The share of the remaining distance that becomes momentum: at 0.25, a target 40 units away gives
// a momentum of 10.
consvar_t cv_cam_speed = {"cam_speed", "0.25", CV_FLOAT, nullptr, nullptr, FRACUNIT / 4};
consvar_t cv_cam_rotate = {"cam_rotate", "0", CV_CALL | CV_NOINIT, rotate_cons_t, CV_CamRotate_OnChange};
consvar_t cv_cam_rotspeed = {"cam_rotspeed", "10", 0, rotspeed_cons_t, nullptr, 10};
consvar_t cv_cam2_dist = {"cam2_dist", "128", CV_FLOAT, nullptr, nullptr, UNITS(128)};
consvar_t cv_cam2_height = {"cam2_height", "20", CV_FLOAT, nullptr, nullptr, UNITS(20)};
consvar_t cv_cam2_still = {"cam2_still", "Off", 0, CV_OnOff};
consvar_t cv_cam2_speed = {"cam2_speed", "0.25", CV_FLOAT, nullptr, nullptr, FRACUNIT / 4};
consvar_t cv_cam2_rotate = {"cam2_rotate", "0", CV_CALL | CV_NOINIT, rotate_cons_t, CV_CamRotate2_OnChange};
consvar_t cv_cam2_rotspeed = {"cam2_rotspeed", "10", 0, rotspeed_cons_t, nullptr, 10};

namespace {

// Turns -2 into 358 and 361 into 1. A negative value gains only one turn per run, so -720 becomes
// -360 and needs another run of the handler to reach 0.
void WrapRotate(consvar_t &var) {
  if (var.value < 0)
    CV_SetValue(&var, var.value + 360);
  else if (var.value >= 360)
    CV_SetValue(&var, var.value % 360);
}

}  // namespace

void CV_CamRotate_OnChange() { WrapRotate(cv_cam_rotate); }
void CV_CamRotate2_OnChange() { WrapRotate(cv_cam2_rotate); }

// True ends the settling loop in P_ResetCamera, so the early exits return it as well as an exact
// arrival on the target.
boolean P_MoveChaseCamera(player_t *player, camera_t *thiscam, boolean resetcalled) {
  mobj_t *mo = player->mo;
  const camvars_t vars = VarsOf(thiscam);
  const boolean zelkin = player->pflags & PF_ZELKINMODE;
  // A free camera skips the room, 3D floor and floor height limits further down, though the
  // ceiling limit still applies.
  const boolean freecam = (player->pflags & (PF_ZELKINMODE | PF_NOCLIP)) ||
                          (mo && (mo->flags & (MF_NOCLIP | MF_NOCLIPHEIGHT)));

  // Climbing, flying in the special mode and death force the camera on.
  if (!(player->climbing || zelkin || player->playerstate == PST_DEAD)) {
    if (player->spectator || !vars.chasecam.value) return true;
  }

  if (!resetcalled && !thiscam->chase) {
    if (!mo) return true;
    // The angle has to be set before the reset, because P_ResetCamera uses it to place the camera
    // behind the body.
    const angle_t facing = IsConsolePlayer(player) ? localangle : IsSecondLocal(player) ? localangle2 : mo->angle;
    thiscam->angle = facing + Degrees(vars.rotate.value);
    P_ResetCamera(player, thiscam);
    return true;
  }
  if (!mo) return true;

  // Replaces the unscaled size P_ResetCamera gives, and must come before the collision move that
  // uses it.
  thiscam->radius = FixedMul(UNITS(20), mo->scale);
  thiscam->height = FixedMul(UNITS(16), mo->scale);

  angle_t focusangle = mo->angle;
  INT32 focusaiming = 0;
  if (!zelkin) {
    if (IsConsolePlayer(player)) {
      focusangle = localangle;
      focusaiming = localaiming;
    } else if (IsSecondLocal(player)) {
      focusangle = localangle2;
      focusaiming = localaiming2;
    } else {
      focusaiming = static_cast<INT32>(player->aiming);
    }
  }

  // The move uses momentum set by an earlier call; what is computed below is for the next move.
  if (P_CameraThinker(player, thiscam, resetcalled)) return true;

  // Writes the distance setting itself. It must come before dist is read below, which sees the new
  // value through vars.
  if (zelkin) {
    if (splitscreen && player == &players[secondarydisplayplayer])
      CV_SetValue(&cv_cam2_dist, 320);
    else if (player == &players[displayplayer])
      CV_SetValue(&cv_cam_dist, 320);
  }

  const fixed_t speed = vars.speed.value;
  const boolean flipped = mo->eflags & MFE_VERTICALFLIP;
  INT64 dist = zelkin ? vars.dist.value : FixedMul(vars.dist.value, mo->scale);
  // z is the camera's lower edge, so when flipped the camera's own height is added to hang its
  // top, not its bottom, below the body's head.
  const INT64 camheight = INT64{FixedMul(vars.height.value, mo->scale)} + (flipped ? thiscam->height : 0);
  const boolean twod = (maptol & TOL_2D) || (mo->flags2 & MF2_TWOD);

  angle_t angle = ChaseAngle(player, thiscam, vars, resetcalled, twod, focusangle);
  CameraButtons(player, thiscam, vars, twod, angle);

  // The 2D distance is fixed and takes precedence over the doubling.
  if (twod)
    dist = UNITS(480);
  else if (HangsOrDoubles(player))
    dist *= 2;

  // The product of two fixed-point numbers needs 64 bits until the shift; 256 units times a cosine
  // of 1 is already 2 to the 40th.
  const fixed_t x = FixedWrap(INT64{mo->x} - ((dist * Cosine(angle)) >> FRACBITS));
  const fixed_t y = FixedWrap(INT64{mo->y} - ((dist * Sine(angle)) >> FRACBITS));
  const INT64 v = FixedMul(FixedWrap(INT64{cv_viewheight.value} * FRACUNIT), mo->scale);
  INT64 z = flipped ? INT64{mo->z} + mo->height - v - camheight : INT64{mo->z} + v + camheight;

  // The room at the midpoint between the body and the target.
  const fixed_t midx = FixedWrap(((INT64{mo->x >> FRACBITS} + (x >> FRACBITS)) / 2) * FRACUNIT);
  const fixed_t midy = FixedWrap(((INT64{mo->y >> FRACBITS} + (y >> FRACBITS)) / 2) * FRACUNIT);
  subsector_t *room = R_PointInSubsector(midx, midy);
  if (!room) room = thiscam->subsector;
  if (!room) return true;
  const sector_t *sec = room->sector;
  // Floor and ceiling may be borrowed from another sector, but the 3D floors below are still those
  // of the sector itself.
  const sector_t *heights =
      sec->heightsec >= 0 && sec->heightsec < static_cast<INT32>(numsectors) ? &sectors[sec->heightsec] : sec;
  INT64 myfloorz = heights->floorheight, myceilingz = heights->ceilingheight;
  // Lies past the camera on the side away from the body, by half their height difference: camera
  // at 96 and body at 64 give 112.
  const INT64 midz = INT64{thiscam->z} + (INT64{thiscam->z} - mo->z) / 2;
  const INT64 ownheight = thiscam->height;

  for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next)
    if (BlocksCamera(rover)) FitRoom(midz, ownheight, *rover->bottomheight, *rover->topheight, myfloorz, myceilingz);

  P_ForEachPolyobjInBox(tmbbox[BOXLEFT], tmbbox[BOXRIGHT], tmbbox[BOXBOTTOM], tmbbox[BOXTOP], [&](polyobj_t *po) {
    if (!P_PointInsidePolyobj(po, x, y)) return;
    // A polyobject without a back sector has no heights to keep to.
    const sector_t *polysec = po->numPolyLines > 0 && po->lineList[0] ? po->lineList[0]->backsector : nullptr;
    if (!polysec || PassesCamera(polysec)) return;
    const boolean solid = po->flags & PO_SOLIDPLANES;
    // Without solid planes the range has no end, so whichever side FitRoom picks, the room closes
    // and the test below resets the camera.
    const INT64 bottom = solid ? polysec->floorheight : INT32_MIN;
    const INT64 top = solid ? polysec->ceilingheight : INT32_MAX;
    FitRoom(midz, ownheight, bottom, top, myfloorz, myceilingz);
  });

  // A room exactly as high as the camera already counts as too low. Without the resetcalled test,
  // the reset would call back into here without end.
  if (!resetcalled && !freecam && myceilingz <= myfloorz + ownheight) {
    P_ResetCamera(player, thiscam);
    return true;
  }

  const INT64 headroom = FixedMul(UNITS(11), mo->scale);
  // Under a ceiling of 100, a camera 16 high may have its target at 84 at most; anything above
  // drops to 73, leaving 11 units of headroom at normal scale.
  if (myfloorz != myceilingz && myceilingz - ownheight < z) z = myceilingz - ownheight - headroom;

  if (!freecam) {
    for (const ffloor_t *rover = sec->ffloors; rover; rover = rover->next) {
      if (!BlocksCamera(rover)) continue;
      const INT64 bottom = *rover->bottomheight, top = *rover->topheight;
      // The side is judged by midz. From below, the target is kept under the floor with the same
      // headroom; from above, a target less than one camera height over the top settles on the
      // top.
      if (bottom - ownheight < z && midz < bottom)
        z = bottom - ownheight - headroom;
      else if (z < top + ownheight && midz > top)
        z = top;
      // The body and midz are on opposite sides of the floor, so the camera is put back at the
      // body instead of following from behind a solid slab.
      const boolean separates = (mo->z >= top && midz < bottom) ||
                                (mo->z < bottom && INT64{mo->z} + mo->height < top && midz >= top);
      if (separates) {
        if (!resetcalled) P_ResetCamera(player, thiscam);
        return true;
      }
    }
  }

  // Replaces the height worked out so far, ceiling and 3D floor limits included; just the floor
  // limit below still applies.
  if (mo->type == MT_PRISONTRAP) z = INT64{mo->z} + v + camheight + UNITS(128);
  if (!freecam && z < thiscam->floorz) z = thiscam->floorz;
  const fixed_t targetz = FixedWrap(z);

  const fixed_t lookdist = FixedMul(UNITS(64), mo->scale);
  // The camera turns toward a point ahead of the body rather than the body itself, 64 units on at
  // normal scale.
  const fixed_t viewpointx = FixedWrap(INT64{mo->x} + FixedMul(Cosine(angle), lookdist));
  const fixed_t viewpointy = FixedWrap(INT64{mo->y} + FixedMul(Sine(angle), lookdist));
  if (!vars.still.value && !resetcalled && !paused)
    thiscam->angle = R_PointToAngle2(thiscam->x, thiscam->y, viewpointx, viewpointy);

  if (twod) {
    // The whole distance becomes momentum, so in 2D the camera aims to arrive in a single move
    // instead of easing in.
    thiscam->momx = FixedWrap(INT64{x} - thiscam->x);
    thiscam->momy = FixedWrap(INT64{y} - thiscam->y);
    thiscam->momz = FixedWrap(INT64{targetz} - thiscam->z);
  } else {
    thiscam->momx = FixedMul(FixedWrap(INT64{x} - thiscam->x), speed);
    thiscam->momy = FixedMul(FixedWrap(INT64{y} - thiscam->y), speed);
    thiscam->momz = FixedMul(FixedWrap(INT64{targetz} - thiscam->z), speed);
    // Over a death pit the camera stops following the fall near the floor.
    const sector_t *camsec = thiscam->subsector ? thiscam->subsector->sector : nullptr;
    if (camsec && (camsec->special & 15) == 6 && thiscam->momz < 0 &&
        INT64{thiscam->z} < INT64{camsec->floorheight} + UNITS(256))
      thiscam->momz = 0;
  }

  const fixed_t flatdist = R_PointToDist2(thiscam->x, thiscam->y, viewpointx, viewpointy);
  const fixed_t camz = flipped ? FixedWrap(INT64{thiscam->z} + thiscam->height) : thiscam->z;
  const fixed_t eye = flipped ? FixedWrap(INT64{mo->z} + mo->height - P_GetPlayerHeight(player))
                              : FixedWrap(INT64{mo->z} + P_GetPlayerHeight(player));
  // The pitch is taken as a plane angle, with flat distance as one axis and height as the other. A
  // flipped view measures from the camera's top to an eye below the body's head.
  INT32 wantedaim = static_cast<INT32>(R_PointToAngle2(0, camz, flatdist, eye));
  // Half of the player's own look pitch is added, except when dead or leaving the special mode.
  if (player->playerstate != PST_DEAD && !(zelkin && player->exiting)) wantedaim += focusaiming / 2;
  if (twod || !vars.still.value) {
    G_ClipAimingPitch(&wantedaim);
    const INT32 current = static_cast<INT32>(thiscam->aiming);
    // Closes an eighth of the gap per call. The division truncates, so a gap under 8 angle units
    // stays.
    thiscam->aiming = static_cast<angle_t>(current + static_cast<INT32>((INT64{wantedaim} - current) / 8));
  }

  if (!netgame && !multiplayer && !splitscreen) {
    const mobj_t *viewer = nullptr;
    fixed_t vx = thiscam->x, vy = thiscam->y;
    // While an away view runs, its distance to the body counts instead of the camera's; a null
    // awayviewmobj keeps the camera's position.
    if (player->awayviewtics && (viewer = player->awayviewmobj)) vx = viewer->x, vy = viewer->y;
    if (P_AproxDistance(FixedWrap(INT64{vx} - mo->x), FixedWrap(INT64{vy} - mo->y)) < FixedMul(UNITS(48), mo->scale))
      mo->flags2 |= MF2_SHADOW;
    else
      mo->flags2 &= ~MF2_SHADOW;
  } else {
    mo->flags2 &= ~MF2_SHADOW;
  }

  // Read as signed, 337.5 degrees is -22.5, so the view of a dead player tilts down at most that
  // far, or up when flipped. The reset's own calls are left out so that they can still settle the
  // height.
  if (!resetcalled && (player->playerstate == PST_DEAD || player->playerstate == PST_REBORN)) {
    thiscam->momz = 0;
    const INT32 aim = static_cast<INT32>(thiscam->aiming);
    if (flipped && aim > static_cast<INT32>(ANGLE_22h))
      thiscam->aiming = ANGLE_22h;
    else if (!flipped && aim < static_cast<INT32>(ANGLE_337h))
      thiscam->aiming = ANGLE_337h;
  }

  return thiscam->x == x && thiscam->y == y && thiscam->z == targetz &&
         thiscam->aiming == static_cast<angle_t>(wantedaim);
}

void P_ResetCamera(player_t *player, camera_t *thiscam) {
  mobj_t *mo = player->mo;
  // A dedicated server shows no view, so it has no camera to place.
  if (!mo || dedicated) return;
  // A camera already chasing stays where it is once the body is dead.
  if (thiscam->chase && mo->health <= 0) return;

  // Set before the loop below, and before any later call, so that P_MoveChaseCamera does not ask
  // for another reset.
  thiscam->chase = true;
  thiscam->x = FixedWrap(INT64{mo->x} - P_ReturnThrustX(mo, thiscam->angle, mo->radius));
  thiscam->y = FixedWrap(INT64{mo->y} - P_ReturnThrustY(mo, thiscam->angle, mo->radius));
  const INT64 eye = INT64{cv_viewheight.value} * FRACUNIT;
  thiscam->z = (mo->eflags & MFE_VERTICALFLIP) ? FixedWrap(INT64{mo->z} + mo->height - eye - UNITS(16))
                                                : FixedWrap(INT64{mo->z} + eye);

  const camvars_t vars = VarsOf(thiscam);
  // Still and analog cameras keep the direction they had. The position above was already taken
  // from that earlier angle.
  if (!vars.still.value && !vars.analog.value) {
    thiscam->aiming = 0;
    thiscam->angle = mo->angle;
  }
  thiscam->subsector = R_PointInSubsector(thiscam->x, thiscam->y);
  thiscam->radius = UNITS(20);
  thiscam->height = UNITS(16);

  // Settles the camera within one call. Momentum shrinks with the distance left and walls may hold
  // the camera, so an exact arrival is not certain and the count ends the loop.
  for (INT32 i = 0; i < 70; i++)
    if (P_MoveChaseCamera(player, thiscam, true)) break;
}
