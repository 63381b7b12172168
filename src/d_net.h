// The network game as the rest of the engine sees it: whether one runs,
// who may change shared settings, and the extra-data net commands.
#pragma once

#include <cstdio>

#include "qtypes.h"

// A network game / a game with more than one player is running.
extern boolean netgame;
extern boolean multiplayer;
// This machine is the server (true outside any network game).
extern boolean server;
// The server's own player number and the remote administrator's (-1 none).
extern INT32 serverplayer;
extern INT32 adminplayer;
// Set while a joining client applies the server's game state.
extern boolean serverloading;
// The network debug file opened with -debugfile, or NULL.
extern FILE *debugfile;

// Extra-data net commands that travel with a player's ticcmd.
enum netxcmd_t : INT32 {
  XD_NAMEANDCOLOR = 1,
  XD_WEAPONPREF,
  XD_KICK,
  XD_NETVAR,
  XD_SAY,
  XD_MAP,
  XD_EXITLEVEL,
  XD_ADDFILE,
  XD_PAUSE,
  XD_ADDPLAYER,
  XD_TEAMCHANGE,
  XD_CLEARSCORES,
  XD_LOGIN,
  XD_VERIFICATION,
  XD_RANDOMSEED,
  XD_RUNKDF,
  XD_REQUESTADDFILE,
  XD_MOTD = 19,
  XD_SUICIDE,
  XD_LUACMD,
};

// Reasons carried by XD_KICK after the player number.
enum kickreason_t : UINT8 {
  KICK_SYNCHFAILURE = 2,
};

// A handler reads its payload at *p (advancing it) for the sending player.
using netxcmd_handler_t = void (*)(UINT8 **p, INT32 playernum);
void RegisterNetXCmd(netxcmd_t id, netxcmd_handler_t handler);
// Queues a command for the first local player's next ticcmd.
void SendNetXCmd(netxcmd_t id, const void *param, size_t nparam);
// The same for the second local player.
void SendNetXCmd2(netxcmd_t id, const void *param, size_t nparam);

// Two local players share the screen.
extern boolean splitscreen;

// Bytes still free for extra-data commands in this tic.
size_t GetFreeXCmdSize();

// Network statistics, refreshed by Net_GetNetStat.
extern INT32 getbps, sendbps;
extern float gamelostpercent, lostpercent;
void Net_GetNetStat();
