// The ban list's reasons and its file, and the console commands that kick,
// ban and list players and nodes. The banned addresses themselves live in
// the socket driver.
#pragma once

#include "qtypes.h"

// Appends a ban's reason ("NA" when none).
void Ban_Add(const char *reason);
// Reads ban.txt from the user's directory into the driver's ban table.
void Ban_Load_File(boolean verbose);
// Writes the bans to ban.txt; called when the program exits.
void D_SaveBan();
// Registers "kick", "ban", "clearbans", "showbanlist", "reloadbans",
// "nodes" and "getplayernum".
void D_RegisterBanCommands();
// Number of the player named by a number or a name, or -1.
INT32 nametonum(const char *name);
// "ping": the players' round-trip times.
void Command_Ping_f();
