// The follower bot: a computer-controlled second player that follows the
// console player's body in single player.
#pragma once

#include "qtypes.h"

struct player_t;
struct mobj_t;
struct ticcmd_t;

// Fills the bot's ticcmd.
void B_BuildTiccmd(player_t *player, ticcmd_t *cmd);
// Turns virtual key presses into ticcmd values (also for scripts).
void B_KeysToTiccmd(mobj_t *mo, ticcmd_t *cmd, boolean forward, boolean backward, boolean left, boolean right,
                    boolean strafeleft, boolean straferight, boolean jump, boolean spin);
// Whether the bot should come back beside its leader.
boolean B_CheckRespawn(player_t *player);
// Puts the bot back next to its leader.
void B_RespawnBot(INT32 playernum);
