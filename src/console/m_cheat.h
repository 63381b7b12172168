// Cheat sequences and development commands.
#pragma once

#include "qtypes.h"

struct event_t;

// Cheat sequences typed on the title screen; true when the event was eaten.
boolean cht_Responder(event_t *ev);

// Object placement mode.
extern boolean objectplacing;
// The previewed object type (0 before the first), its map-thing number, and
// the height and flags a placement would get (height << 4 | "op_flags").
extern INT32 op_currentthing;
extern INT32 op_currenteditornum;
extern UINT16 op_displayflags;
// True while object placement keeps the world still.
boolean OP_FreezeObjectplace();
struct player_t;
void OP_ObjectplaceMovement(player_t *player);
// The object-placement mode of a player flying in the Zelkin mode.
void OP_ZelkinObjectplace(player_t *player);

// Prepares the cheat sequences.
void cht_Init();

// Development and cheat commands of the console.
void Command_CheatNoClip_f();
void Command_CheatGod_f();
void Command_CheatNoTarget_f();
void Command_Getallemeralds_f();
void Command_Resetemeralds_f();
void Command_Setrings_f();
void Command_Setlives_f();
void Command_Setcontinues_f();
void Command_Devmode_f();
void Command_Savecheckpoint_f();
void Command_Scale_f();
void Command_Gravflip_f();
void Command_Hurtme_f();
void Command_Charability_f();
void Command_Charspeed_f();
// "objectplace" and "writethings" of the object-placement mode.
void Command_ObjectPlace_f();
void Command_Writethings_f();
// Turns object placement off.
void OP_ResetObjectplace();
