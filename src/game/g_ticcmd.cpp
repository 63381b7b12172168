// The ticcmd builders of the two local players.
#include "g_ticcmd.h"
#include "r_main.h"

#include <algorithm>
#include <cstring>

#include "b_bot.h"
#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_input.h"
#include "g_state.h"
#include "i_system.h"
#include "m_cheat.h"
#include "m_cursor.h"
#include "p_camchase.h"
#include "p_camera.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_setup.h"
#include "p_tick.h"
#include "tables.h"

// These values outlive a single tic: each build of a command adds to the facing and pitch kept
// here and sends the result. The names ending in 2 belong to the second local player, and
// localplayer_t binds one set or the other so that the same builder serves both.
INT32 localaiming = 0, localaiming2 = 0;
angle_t localangle = 0, localangle2 = 0;
INT32 turnheld = 0, turnheld2 = 0;
boolean keyboard_look = false, keyboard_look2 = false;
JoyType_t Joystick = {};
JoyType_t Joystick2 = {};

namespace {

constexpr INT32 MAXJOYVALUE = 1023;
// Stick values from -254 to 254 count as centred.
constexpr INT32 JOYDEADZONE = 254;
constexpr INT32 MAXPITCH = ANGLE_90 - 1;
constexpr INT32 MAXSOFTWAREPITCH = 954437177;  // 80 degrees
constexpr INT32 KEYLOOKSPEED = 1 << 25;

// Everything that differs between the first and the second local player.
struct localplayer_t {
  INT32 playernum;
  const INT32 (*controls)[2];
  // The members are references, so although the builder takes a const localplayer_t it still
  // writes through to the globals, for instance when it uses up the mouse movement.
  INT32 &mx, &my, &mlook;
  INT32 (*axis)(INT32);
  const JoyType_t &joystick;
  consvar_t &usejoystick, &lookaxis, &alwaysfreelook, &invertmouse, &mousemove, &analog;
  camera_t &cam;
  angle_t &angle;
  INT32 &aiming;
  INT32 &turnheld;
  boolean &keyboard_look;
  boolean &resetdown;
};

// Whether the camera reset control was down at the last build, so that holding it resets the
// camera once.
boolean resetdown = false, resetdown2 = false;

INT32 AxisValue(INT32 setting, INT32 axissel, const INT32 (&xmove)[4], const INT32 (&ymove)[4],
                const JoyType_t &joy) {
  const boolean inverted = setting < 0;
  const INT32 m = inverted ? -setting : setting;
  if (m == 0 || m > 8) return 0;
  // Settings 1 to 8 run through four stick pairs, odd for x and even for y: 1 is xmove[0], 2 is
  // ymove[0], 3 is xmove[1] and 8 is ymove[3]. A negative setting reads the same axis reversed,
  // and 0 or anything past 8 reads as centred.
  INT32 value = (m & 1) ? xmove[m / 2] : ymove[(m - 1) / 2];
  value = std::clamp(value, -MAXJOYVALUE, MAXJOYVALUE);
  // The range test relies on the order of the AXIS constants from AXISTURN to AXISSTRAFE; the fire
  // axes lie outside the dead zone's reach unless they are numbered between those two.
  if (!joy.bGamepadStyle && axissel >= AXISTURN && axissel <= AXISSTRAFE && value > -JOYDEADZONE - 1 &&
      value < JOYDEADZONE + 1)
    value = 0;
  return inverted ? -value : value;
}

consvar_t *AxisSetting(INT32 axissel, boolean second) {
  switch (axissel) {
    case AXISTURN: return second ? &cv_turnaxis2 : &cv_turnaxis;
    case AXISMOVE: return second ? &cv_moveaxis2 : &cv_moveaxis;
    case AXISLOOK: return second ? &cv_lookaxis2 : &cv_lookaxis;
    case AXISSTRAFE: return second ? &cv_sideaxis2 : &cv_sideaxis;
    case AXISFIRE: return second ? &cv_fireaxis2 : &cv_fireaxis;
    case AXISFIRENORMAL: return second ? &cv_firenaxis2 : &cv_firenaxis;
    default: return nullptr;
  }
}

INT16 ClipPitch(INT32 *aiming, INT32 limit) {
  *aiming = std::clamp(*aiming, -limit, limit);
  // The clamped pitch is written back for the next tic, while the command carries only its upper
  // 16 bits.
  return static_cast<INT16>(*aiming >> 16);
}

INT32 ClampToInt32(INT64 v) { return static_cast<INT32>(std::clamp<INT64>(v, INT32_MIN, INT32_MAX)); }

// Scales a move by three quarters as a 16.16 product, rounding down.
INT32 ThreeQuarters(INT32 v) { return static_cast<INT32>((INT64{v} * 0xC000) >> 16); }

boolean Held(const localplayer_t &lp, INT32 control) {
  return G_ControlDown(lp.controls, control);
}

// True where turning has no use or is locked, as in 2D levels or while climbing; the turn controls
// then move the player sideways.
boolean StrafesInstead(const player_t *p) {
  return (maptol & TOL_2D) || (p->mo && (p->mo->flags2 & MF2_TWOD)) || p->climbing ||
         (p->pflags & (PF_ZELKINMODE | PF_SLIDING));
}

UINT16 Buttons(const localplayer_t &lp) {
  UINT16 buttons = 0;
  if (Held(lp, gc_weaponnext)) buttons |= BT_WEAPONNEXT;
  if (Held(lp, gc_weaponprev)) buttons |= BT_WEAPONPREV;
  for (INT32 slot = 0; slot < 7; slot++) {
    if (Held(lp, gc_wepslot1 + slot)) {
      // The slot is a number inside the weapon mask and not a bit of its own: the third slot
      // control stores 3, and 0 means none. The mask is cleared first, and the break lets the
      // lowest held slot win.
      buttons = static_cast<UINT16>((buttons & ~BT_WEAPONMASK) | (slot + 1));
      break;
    }
  }
  const boolean joy = lp.usejoystick.value != 0;
  // An axis works as a button here: any value above 0 counts as pressed.
  if (Held(lp, gc_fire) || (joy && lp.axis(AXISFIRE) > 0)) buttons |= BT_ATTACK;
  if (Held(lp, gc_firenormal) || (joy && lp.axis(AXISFIRENORMAL) > 0)) buttons |= BT_FIRENORMAL;
  if (Held(lp, gc_tossflag)) buttons |= BT_TOSSFLAG;
  if (Held(lp, gc_custom1)) buttons |= BT_CUSTOM1;
  if (Held(lp, gc_custom2)) buttons |= BT_CUSTOM2;
  if (Held(lp, gc_custom3)) buttons |= BT_CUSTOM3;
  if (Held(lp, gc_use)) buttons |= BT_USE;
  return buttons;
}

// The pitch from the mouse, the look axis and the look keys; accumulated
// in 64 bits, since a fast mouse at high sensitivity passes 32.
void UpdatePitch(const localplayer_t &lp, const player_t *p, boolean mouseaiming, boolean analogstick,
                 boolean padstick) {
  const INT64 invert = lp.invertmouse.value ? -1 : 1;
  const boolean flipped = p->mo && (p->mo->eflags & MFE_VERTICALFLIP);
  // Up and down swap for an upside-down player when the view turns over with the body, that is
  // without a chase camera or with PF_FLIPCAM.
  const INT64 lookdir = flipped && (!lp.cam.chase || (p->pflags & PF_FLIPCAM)) ? -1 : 1;

  INT64 aiming = lp.aiming;
  if (mouseaiming) {
    lp.keyboard_look = false;
    // One mouse unit adds 1 << 19, which is 8 in the 16-bit pitch that the command carries.
    aiming += INT64{lp.mlook} * (1 << 19) * invert * lookdir;
  }
  const INT32 l = lp.axis(AXISLOOK);
  if (analogstick && l && lp.lookaxis.value) aiming += INT64{l} * 65536 * lookdir;
  // The view springs back to level unless something holds the pitch. keyboard_look keeps a pitch
  // set with the look keys in place until mouse aiming takes over.
  if (!lp.keyboard_look && !lp.lookaxis.value && !mouseaiming) aiming = 0;

  if (Held(lp, gc_lookup) || (padstick && l < 0)) {
    aiming += lookdir * KEYLOOKSPEED;
    lp.keyboard_look = true;
  } else if (Held(lp, gc_lookdown) || (padstick && l > 0)) {
    aiming -= lookdir * KEYLOOKSPEED;
    lp.keyboard_look = true;
  } else if (Held(lp, gc_centerview)) {
    aiming = 0;
  }
  if (!cv_allowmlook.value) aiming = 0;
  // This only brings the sum back into 32 bits; G_ClipAimingPitch in the caller narrows it to the
  // allowed pitch.
  lp.aiming = ClampToInt32(aiming);
}

// Starts from the system's base command and adds keys, sticks and mouse to it. Sums are kept in 64
// bits and narrowed at the end. On the normal path angleturn leaves as a relative turn, which
// ApplyTurn then makes absolute.
void BuildTiccmd(const localplayer_t &lp, ticcmd_t *cmd, INT32 realtics, boolean first) {
  *cmd = first ? *I_BaseTiccmd() : *I_BaseTiccmd2();
  player_t *p = &players[lp.playernum];

  const boolean waiting = p->playerstate == PST_REBORN && (!first || gamestate == GS_LEVEL);
  // On this path angleturn already holds the absolute facing. G_BuildTiccmd and G_BuildTiccmd2
  // repeat the same test to skip ApplyTurn; if the conditions drifted apart, the facing would be
  // added to itself.
  if (paused || P_MenuActivePause() || waiting) {
    cmd->angleturn = static_cast<INT16>(lp.angle >> 16);
    cmd->aiming = G_ClipAimingPitch(&lp.aiming);
    return;
  }

  boolean turnright = Held(lp, gc_turnright);
  boolean turnleft = Held(lp, gc_turnleft);
  // The mouse aiming control reverses the free look setting: with free look on, holding it turns
  // mouse aiming off.
  const boolean mouseaiming = Held(lp, gc_mouseaiming) != (lp.alwaysfreelook.value != 0);
  const boolean joystick = lp.usejoystick.value != 0;
  const boolean analogstick = joystick && !lp.joystick.bGamepadStyle;
  const boolean padstick = joystick && lp.joystick.bGamepadStyle;

  const INT32 t = lp.axis(AXISTURN);
  if (padstick) {
    if (t > 0) turnright = true;
    if (t < 0) turnleft = true;
  }
  // Counts the tics a turn has been held, so a short tap turns slowly and a turn held beyond
  // SLOWTURNTICS speeds up. Letting go starts the count again.
  lp.turnheld = (turnright || turnleft) ? lp.turnheld + realtics : 0;
  const INT32 turnspeed = lp.turnheld <= SLOWTURNTICS ? SLOWTURNSPEED : FASTTURNSPEED;

  INT64 turn = cmd->angleturn;
  INT64 forward = 0, side = 0;
  boolean strafemode = lp.analog.value != 0;
  // With analog on, the turn keys do both: they turn here and also move sideways in the strafe
  // branch below.
  if (strafemode) {
    if (turnright) turn -= turnspeed;
    if (turnleft) turn += turnspeed;
  } else {
    strafemode = StrafesInstead(p);
  }
  if (strafemode) {
    if (turnright && !turnleft) side = MAXPLMOVE;
    if (turnleft && !turnright) side = -MAXPLMOVE;
    // Dividing by 1024 scales the stick to a move: with a MAXPLMOVE of 50, a full 1023 gives 49.
    // The caller's clamp later limits the sum with the keys.
    if (analogstick && t) side += (INT64{t} * MAXPLMOVE) >> 10;
  } else {
    if (turnright)
      turn -= turnspeed;
    else if (turnleft)
      turn += turnspeed;
    if (analogstick && t) turn -= (INT64{t} * FASTTURNSPEED) >> 10;
  }

  const INT32 s = lp.axis(AXISSTRAFE);
  if (padstick && s) {
    side += s < 0 ? MAXPLMOVE : -MAXPLMOVE;
  } else if (analogstick && s) {
    side += (INT64{s} * MAXPLMOVE) >> 10;
  }

  const INT32 m = lp.axis(AXISMOVE);
  if (Held(lp, gc_forward) || (padstick && m < 0)) forward = MAXPLMOVE;
  // Subtracted, not assigned, so holding forward and backward together cancels out.
  if (Held(lp, gc_backward) || (padstick && m > 0)) forward -= MAXPLMOVE;
  // A stick pushed forward reads negative, hence the subtraction.
  if (analogstick && m) forward -= (INT64{m} * MAXPLMOVE) >> 10;

  if (Held(lp, gc_straferight)) side += MAXPLMOVE;
  if (Held(lp, gc_strafeleft)) side -= MAXPLMOVE;

  cmd->buttons |= Buttons(lp);

  const boolean camkeys = cv_debug || lp.analog.value || (p->pflags & PF_ZELKINMODE) ||
                          (first && (demoplayback || objectplacing));
  if (camkeys) {
    if (Held(lp, gc_camleft)) cmd->buttons |= BT_CAMLEFT;
    if (Held(lp, gc_camright)) cmd->buttons |= BT_CAMRIGHT;
  }

  const boolean resetheld = Held(lp, gc_camreset);
  if (resetheld && !lp.resetdown && lp.cam.chase)
    P_ResetCamera(&players[first ? displayplayer : secondarydisplayplayer], &lp.cam);
  lp.resetdown = resetheld;

  if (Held(lp, gc_jump)) cmd->buttons |= BT_JUMP;

  // The pitch must be updated before the mouse values are zeroed below, since it reads mlook.
  UpdatePitch(lp, p, mouseaiming, analogstick, padstick);
  cmd->aiming = G_ClipAimingPitch(&lp.aiming);

  // While mouse aiming, vertical mouse movement has gone into the pitch and must not walk the
  // player as well.
  if (!mouseaiming && lp.mousemove.value) forward += lp.my;
  if (lp.analog.value || p->climbing || (p->pflags & PF_SLIDING))
    side += 2 * INT64{lp.mx};
  else
    turn -= 8 * INT64{lp.mx};
  // The movement is used up here; left in place, it would be applied again in the next command.
  lp.mx = lp.my = lp.mlook = 0;

  forward = std::clamp<INT64>(forward, -MAXPLMOVE, MAXPLMOVE);
  side = std::clamp<INT64>(side, -MAXPLMOVE, MAXPLMOVE);
  // Two full moves at right angles would add up to about 1.41 times the speed. Three quarters of
  // each brings that to about 1.06. The clamp comes first, so the scaling starts from legal moves.
  if (!strafemode && forward && side) {
    forward = ThreeQuarters(static_cast<INT32>(forward));
    side = ThreeQuarters(static_cast<INT32>(side));
  }
  const boolean twod = (maptol & TOL_2D) || (p->mo && (p->mo->flags2 & MF2_TWOD));
  if (twod && !lp.cam.chase) std::swap(forward, side);

  // The command's moves are 8 bits wide, so the sum with the base command is clamped; a wrapped
  // value would reverse the direction.
  cmd->forwardmove = static_cast<INT8>(std::clamp<INT64>(cmd->forwardmove + forward, INT8_MIN, INT8_MAX));
  cmd->sidemove = static_cast<INT8>(std::clamp<INT64>(cmd->sidemove + side, INT8_MIN, INT8_MAX));
  cmd->angleturn = static_cast<INT16>(std::clamp<INT64>(turn, INT16_MIN, INT16_MAX));
}

// The angle the cmd turns by becomes the absolute facing it carries.
void ApplyTurn(ticcmd_t *cmd, angle_t &angle) {
  // The turn is shifted as an unsigned 16-bit value and the sum wraps round the circle, which
  // makes negative turns work: from facing 0, a turn of -640 leaves the upper half at 64896,
  // carried as -640.
  angle += static_cast<angle_t>(static_cast<UINT16>(cmd->angleturn)) << 16;
  cmd->angleturn = static_cast<INT16>(angle >> 16);
}

}  // namespace

consvar_t cv_analog = {"analog", "Off", CV_CALL, CV_OnOff, Analog_OnChange};
consvar_t cv_analog2 = {"analog2", "Off", CV_CALL, CV_OnOff, Analog2_OnChange};
consvar_t cv_useranalog = {"useranalog", "Off", CV_SAVE | CV_CALL, CV_OnOff, UserAnalog_OnChange};
consvar_t cv_useranalog2 = {"useranalog2", "Off", CV_SAVE | CV_CALL, CV_OnOff, UserAnalog2_OnChange};

INT32 JoyAxis(INT32 axissel) {
  const consvar_t *setting = AxisSetting(axissel, false);
  return setting ? AxisValue(setting->value, axissel, joyxmove, joyymove, Joystick) : 0;
}

INT32 Joy2Axis(INT32 axissel) {
  const consvar_t *setting = AxisSetting(axissel, true);
  return setting ? AxisValue(setting->value, axissel, joy2xmove, joy2ymove, Joystick2) : 0;
}

INT16 G_ClipAimingPitch(INT32 *aiming) { return ClipPitch(aiming, MAXPITCH); }
INT16 G_SoftwareClipAimingPitch(INT32 *aiming) { return ClipPitch(aiming, MAXSOFTWAREPITCH); }

void G_CopyTiccmd(ticcmd_t *dest, const ticcmd_t *src, size_t n) {
  // memmove allows the two ranges to overlap, and an empty copy does not touch the pointers.
  if (n) std::memmove(dest, src, n * sizeof(ticcmd_t));
}

void G_WriteTiccmd(ByteWriter &w, const ticcmd_t &cmd) {
  // The field order and widths, 8 bytes in all, must match G_ReadTiccmd exactly.
  w.s8(cmd.forwardmove);
  w.s8(cmd.sidemove);
  w.s16(cmd.angleturn);
  w.s16(cmd.aiming);
  w.u16(cmd.buttons);
}

ticcmd_t G_ReadTiccmd(ByteReader &r) {
  ticcmd_t cmd;
  cmd.forwardmove = r.s8();
  cmd.sidemove = r.s8();
  cmd.angleturn = r.s16();
  cmd.aiming = r.s16();
  cmd.buttons = r.u16();
  return cmd;
}

ticcmd_t *G_MoveTiccmd(ticcmd_t *dest, const ticcmd_t *src, size_t n) {
  for (size_t i = 0; i < n; i++) {
    dest[i].forwardmove = src[i].forwardmove;
    dest[i].sidemove = src[i].sidemove;
    dest[i].angleturn = src[i].angleturn;
    dest[i].aiming = src[i].aiming;
    dest[i].buttons = src[i].buttons;
  }
  return dest;
}

void G_BuildTiccmd(ticcmd_t *cmd, INT32 realtics) {
  const localplayer_t lp = {consoleplayer, gamecontrol, mousex, mousey, mlooky, JoyAxis, Joystick,
                            cv_usejoystick, cv_lookaxis, cv_alwaysfreelook, cv_invertmouse, cv_mousemove,
                            cv_analog, camera, localangle, localaiming, turnheld, keyboard_look, resetdown};
  BuildTiccmd(lp, cmd, realtics, true);
  if (paused || P_MenuActivePause() || (gamestate == GS_LEVEL && players[consoleplayer].playerstate == PST_REBORN))
    return;
  ApplyTurn(cmd, localangle);
  // Any move or button brings the view back from another player to the console player.
  if ((cmd->forwardmove || cmd->sidemove || cmd->buttons) && displayplayer != consoleplayer)
    displayplayer = consoleplayer;
}

void G_BuildTiccmd2(ticcmd_t *cmd, INT32 realtics) {
  const localplayer_t lp = {secondarydisplayplayer, gamecontrolbis, mouse2x, mouse2y, mlook2y, Joy2Axis,
                            Joystick2, cv_usejoystick2, cv_lookaxis2, cv_alwaysfreelook2, cv_invertmouse2,
                            cv_mousemove2, cv_analog2, camera2, localangle2, localaiming2, turnheld2,
                            keyboard_look2, resetdown2};
  BuildTiccmd(lp, cmd, realtics, false);
  player_t *p = &players[secondarydisplayplayer];
  if (paused || P_MenuActivePause() || p->playerstate == PST_REBORN) return;
  if (p->bot == 1) {
    // A bot value of 1 means the bot steers. It keeps the controls while the second player gives
    // no input, and also whenever pw_rultafly is set, when human input is dropped. Its command is
    // built from zero and its turn goes through ApplyTurn like a human's.
    if (p->powers[pw_rultafly] || (!cmd->forwardmove && !cmd->sidemove && !cmd->buttons)) {
      *cmd = ticcmd_t{};
      B_BuildTiccmd(p, cmd);
    } else {
      // A human has taken the controls from the bot.
      p->bot = 2;
      CV_SetValue(&cv_analog2, 1);
    }
  }
  ApplyTurn(cmd, localangle2);
}

// The user's choice lives in the saved variable and is copied to cv_analog, which is not saved, so
// the game can switch cv_analog without altering the stored preference.
void UserAnalog_OnChange() { CV_SetValue(&cv_analog, cv_useranalog.value ? 1 : 0); }

void UserAnalog2_OnChange() {
  // With a follower bot in the game the second player's analog setting is left alone;
  // G_BuildTiccmd2 turns it on when a human takes over.
  if (botingame) return;
  CV_SetValue(&cv_analog2, cv_useranalog2.value ? 1 : 0);
}

void Analog_OnChange() {
  // Changing the distance is skipped while that variable has no string value yet.
  if (!cv_cam_dist.string) return;
  // The distance first returns to 128, then goes to 192 if analog is on or a demo plays. A net
  // game turns analog back off and keeps the 128.
  if (leveltime > 1) CV_SetValue(&cv_cam_dist, 128);
  if (netgame)
    CV_StealthSetValue(&cv_analog, 0);
  else if (cv_analog.value || demoplayback)
    CV_SetValue(&cv_cam_dist, 192);
}

void Analog2_OnChange() {
  if (!splitscreen || !cv_cam2_dist.string) return;
  if (leveltime > 1) CV_SetValue(&cv_cam2_dist, 128);
  if (netgame)
    CV_StealthSetValue(&cv_analog2, 0);
  else if (cv_analog2.value)
    CV_SetValue(&cv_cam2_dist, 192);
}
