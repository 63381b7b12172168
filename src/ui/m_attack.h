// Record attack and Zelkin attack: choosing a level and character, the
// records and emblems shown, starting a run that records its "last"
// replay, playing the best runs back and keeping one as the guest replay.
#pragma once

#include <string>

#include "cvar.h"
#include "qtypes.h"

struct menu_t;

extern menu_t SP_TimeAttackDef, SP_ReplayDef, SP_GuestReplayDef, SP_GhostDef, SP_ZelkinAttackDef;

// The value table of "chooseskin": row n is skin n's number + 1 and name;
// 33 rows, the last ending the list.
extern CV_PossibleValue_t skins_cons_t[];

void M_TimeAttack(INT32 choice);
void M_ZelkinAttack(INT32 choice);
void M_DrawTimeAttackMenu();
void M_DrawZelkinAttackMenu();
void M_ChooseTimeAttack(INT32 choice);
void M_ChooseZelkinAttack(INT32 choice);
void M_ReplayTimeAttack(INT32 choice);
void M_SetGuestReplay(INT32 choice);
void M_ModeAttackRetry(INT32 choice);
void M_ModeAttackEndGame(INT32 choice);
void M_PatchSkinNameTable();

// The kinds of a level's replay files.
enum class replaykind_t { score, time, rings, last, guest };
// The file of a kind for the chosen level and character; false (with
// nothing in *path) when the character's name or the add-on folder cannot
// stand in a file name.
bool M_ReplayPath(replaykind_t kind, std::string *path);
// Copies the character's replay of a kind as the level's guest replay;
// false, with the reason shown, when it cannot be read or written.
bool M_OverwriteGuest(replaykind_t kind);
// Removes the guest replay; false when it exists and cannot be removed.
bool M_EraseGuest();
