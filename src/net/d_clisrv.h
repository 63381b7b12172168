// The client/server layer: the tic exchange, the extra-data command store,
// joining, server information, and the resets of leaving.
#pragma once

#include "d_net.h"
#include "d_ticcmd.h"
#include "m_fixed.h"
#include "qtypes.h"
#include "tables.h"

struct consvar_t;
struct player_t;

// ---- Tic exchange ----

// The tic buffer: every player's ticcmd of the last 32 tics, by tic mod 32.
inline constexpr INT32 BACKUPTICS = 32;
extern ticcmd_t netcmds[BACKUPTICS][32];
// Bit 0 of angleturn: the ticcmd really arrived for its tic.
inline constexpr INT16 TICCMD_RECEIVED = 1;

extern tic_t maketic;     // next tic the server makes
extern tic_t neededtic;   // tics below it are complete and may run
extern tic_t firstticstosend;
extern tic_t tictoclear;
extern tic_t nettics[32];
extern tic_t supposedtics[32];
extern boolean cl_packetmissed;
extern boolean player_joining;
// The local players' commands of this frame.
extern ticcmd_t localcmds, localcmds2;
extern INT16 consistancy[BACKUPTICS];
extern UINT32 playerpingtable[32];

// The per-player command area of one tic: byte 0 the length, then commands.
inline constexpr size_t TEXTCMD_AREA = 256;
// The local queues of the first and second local player, same layout.
extern UINT8 localtextcmd[TEXTCMD_AREA];
extern UINT8 localtextcmd2[TEXTCMD_AREA];

// Widens a tic's low byte to the full tic within 64 of maketic.
tic_t ExpandTics(INT32 low);
// The area of (tic, player), created when missing; the existing one or null.
UINT8 *D_GetTextcmd(tic_t tic, INT32 playernum);
UINT8 *D_GetExistingTextcmd(tic_t tic, INT32 playernum);
void D_FreeTextcmd(tic_t tic);
size_t TotalTextCmdPerTic(tic_t tic);
void D_Clearticcmd(tic_t tic);

// Queues a command of the second local player.
void SendNetXCmd2(netxcmd_t id, const void *param, size_t nparam);

// Runs the tics that are due, given the real tics since the last pass.
void TryRunTics(tic_t realtics);
// One network pass: events, local ticcmds, console and menu tickers, packets.
void NetUpdate();
// Sends this machine's ticcmds and queued commands to the server.
void CL_SendClientCmd();
// Reads and handles every waiting packet.
void GetPackets();
// Tells the tic buffers the facing of a player's new body.
void SV_SpawnPlayer(INT32 playernum, fixed_t x, fixed_t y, angle_t angle);
// gametic - the tics the node confirmed.
tic_t GetLag(INT32 node);


// ---- Joining ----

extern boolean serverrunning;
extern INT8 servernode;  // the server's node: 0 ourselves, 32 any, -1 none
extern INT32 mynode;     // this machine's node in the server's numbering
extern boolean addedtogame;
extern UINT8 cl_mode;    // the client's connection state, 0..6
enum : UINT8 {
  CL_SEARCHING = 0,
  CL_DOWNLOADFILES,
  CL_ASKJOIN,
  CL_WAITJOINRESPONSE,
  CL_DOWNLOADSAVEGAME,
  CL_CONNECTED,
  CL_ABORTED
};
extern boolean nodeingame[32];
extern INT8 nodetoplayer[32];
extern INT8 nodetoplayer2[32];
extern UINT8 playerpernode[32];
extern UINT8 nodewaiting[32];
extern UINT8 playernode[32];
extern char server_context[8];

extern consvar_t cv_allownewplayer, cv_joinnextround, cv_showjoinaddress, cv_resynchattempts, cv_blamecfail;

// Registers the client/server commands and variables and resets the tables.
void D_ClientServerInit();
void CL_ConnectToServer(boolean viams);
boolean CL_SendJoin();
boolean SV_SpawnServer();
void SV_StartSinglePlayerServer();
void SV_SendRefuse(INT32 node, const char *reason);
boolean SV_AddWaitingPlayers();
void CL_AddSplitscreenPlayer();
void CL_RemoveSplitscreenPlayer();
void Got_AddPlayer(UINT8 **p, const UINT8 *end, INT32 playernum);

// The received world archive (the user's directory, "$$$.sav").
extern char tmpsave[];

// ---- Leaving ----

// Leaves the network game of this machine in an orderly way.
void D_QuitNetGame();
void SV_StopServer();
void SV_ResetServer();
void CL_Reset();
void ResetNode(INT32 node);
void CL_ClearPlayer(INT32 playernum);
void Got_KickCmd(UINT8 **p, const UINT8 *end, INT32 playernum);
// A server with serverrunning, or a connected client.
boolean Playing();

// Kick reasons of XD_KICK (the second byte).
enum : UINT8 {
  KICK_GOAWAY = 1,
  KICK_LEFT = 3,
  KICK_TIMEOUT = 4,
  KICK_BANNED = 5,
  KICK_PINGLIMIT = 6,
  KICK_CUSTOMKICK = 7,
  KICK_CUSTOMBAN = 8,
};

// ---- Server information and the server list ----

inline constexpr INT32 MAXSERVERLIST = 64;
struct serverlistentry_t {
  UINT8 node;
  UINT8 info[1024];  // the server-information body as received
};
extern serverlistentry_t serverlist[MAXSERVERLIST];
extern INT32 serverlistcount;

void SV_SendServerInfo(INT32 node, tic_t servertime);
void SV_SendPlayerInfo(INT32 node);
void SendAskInfo(INT32 node, boolean viams);
void SL_ClearServerList(INT32 connectedserver);
INT32 SL_SearchServer(INT32 node);
void CL_UpdateServerList(boolean internetsearch, INT32 room);

