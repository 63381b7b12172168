// The master server client.
#pragma once

#include "qtypes.h"

// The master server's room this server is listed in.
extern INT16 ms_RoomId;
// Checks the program's version with the master server.
void GetMODVersion_Console();
// Registers "listserv" and the master-server variables.
void AddMServCommands();
// Closes the socket the server browser listens on.
void MSCloseUDPSocket();
// The client's per-pass work with the master server.
void MasterClient_Ticker();
// Asks a server for its information through the master server.
void SendAskInfoViaMS(INT32 node, tic_t asktime);
// The master server's host, the text of "masterserver" before its ':'.
const char *GetMasterServerIP();
