// The master server client.
#pragma once

#include "qtypes.h"

// The master server's room this server is listed in.
extern INT16 ms_RoomId;
// Checks the program's version with the master server.
void GetMODVersion_Console();
// Registers "listserv" and the master-server variables.
void AddMServCommands();
