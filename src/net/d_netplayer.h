// Player identity: names, colours, skins and the weapon preference of every
// player. The local settings travel as extra-data net commands; every host
// checks what arrives.
#pragma once

#include "qtypes.h"

// Sends (net game) or applies (local game) the first local player's name,
// colour and skin; the same for the second local player.
void SendNameAndColor();
void SendNameAndColor2();
// Sends the "flipcam" settings of the local players.
void SendWeaponPref();
// Sends the whole configuration of a player that has just been added.
void D_SendPlayerConfig();

// May this host's player change skin now?
boolean CanChangeSkin(INT32 playernum);
// The sender's check of a new name: the result (the current name when the
// new one is refused) is written back into "name" / "name2" and into name,
// which holds at least MAXPLAYERNAME + 1 bytes.
void CleanupPlayerName(INT32 playernum, char *name);
// The receiver's check of a name; may shorten a name another player holds.
boolean IsNameGood(char *name, INT32 playernum);

// Extra-data net command handlers.
void Got_NameAndColor(UINT8 **p, const UINT8 *end, INT32 playernum);
void Got_WeaponPref(UINT8 **p, const UINT8 *end, INT32 playernum);

// On-change routines of the identity variables.
void Name_OnChange();
void Name2_OnChange();
void Skin_OnChange();
void Skin2_OnChange();
void Color_OnChange();
void Color2_OnChange();
void ForceSkin_OnChange();
void Mute_OnChange();
