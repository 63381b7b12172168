// Building the local players' ticcmds from the held controls, the mice and
// the joysticks; the local view angle and pitch; the ticcmd buttons.
#pragma once

#include <cstddef>

#include "d_ticcmd.h"
#include "qtypes.h"
#include "tables.h"

// Movement from a held key, and the turn speeds of a held turn key (slow
// while held for SLOWTURNTICS tics or fewer).
inline constexpr INT32 MAXPLMOVE = 50;
inline constexpr INT32 SLOWTURNSPEED = 320;
inline constexpr INT32 FASTTURNSPEED = 1280;
inline constexpr INT32 SLOWTURNTICS = 5;

class ByteReader;
class ByteWriter;
// A ticcmd as packets and the world archive carry it: the forward and side
// moves, the turn, the pitch and the buttons.
void G_WriteTiccmd(ByteWriter &w, const ticcmd_t &cmd);
ticcmd_t G_ReadTiccmd(ByteReader &r);

// Fills cmd for the console player / the second local player (or the bot);
// realtics is the number of tics since the last build.
void G_BuildTiccmd(ticcmd_t *cmd, INT32 realtics);
void G_BuildTiccmd2(ticcmd_t *cmd, INT32 realtics);

// Joystick functions for JoyAxis and Joy2Axis.
enum joyaxis_e : INT32 {
  AXISNONE = 0,
  AXISTURN,
  AXISMOVE,
  AXISLOOK,
  AXISSTRAFE,
  AXISFIRE = 6,
  AXISFIRENORMAL,
};
// The first or second joystick's value for a function, -1023..1023.
INT32 JoyAxis(INT32 axissel);
INT32 Joy2Axis(INT32 axissel);

// Clamps a pitch to just short of straight up and down, stores it back and
// returns its top 16 bits; the software renderer's view limits it to 80
// degrees.
INT16 G_ClipAimingPitch(INT32 *aiming);
INT16 G_SoftwareClipAimingPitch(INT32 *aiming);

// Copies n ticcmds as one block / field by field.
ticcmd_t *G_MoveTiccmd(ticcmd_t *dest, const ticcmd_t *src, size_t n);

// The local players' turn and look state.
extern INT32 turnheld, turnheld2;
extern boolean keyboard_look, keyboard_look2;

// Change callbacks of the analog settings.
void UserAnalog_OnChange();
void UserAnalog2_OnChange();
void Analog_OnChange();
void Analog2_OnChange();

struct consvar_t;
// The aiming and the view angles of the first and second local view, ahead
// of the tics that carry them.
extern INT32 localaiming, localaiming2;
extern angle_t localangle, localangle2;
// Analog control of the local players, and the players' own choice.
extern consvar_t cv_analog, cv_analog2;
extern consvar_t cv_useranalog, cv_useranalog2;
// Copies n ticcmds.
void G_CopyTiccmd(ticcmd_t *dest, const ticcmd_t *src, size_t n);
