// What the files of the client/server layer share among themselves.
#pragma once

#include "d_clisrv.h"
#include "d_netpack.h"

// The handlers of the extra-data commands by identifier.
inline constexpr INT32 MAXNETXCMD = 23;
extern netxcmd_handler_t listnetxcmd[MAXNETXCMD];

// Starts a packet of the type in netbuffer: the whole buffer is zeroed and
// the type set, so no byte of an earlier packet goes out. The writer's capacity is the largest body senders may build.
ByteWriter BeginPacket(UINT8 type);
// The body of the packet in netbuffer, up to its received length.
ByteReader PacketBody();

// The in-game half of the dispatcher: a packet from a node in the game.
void HandlePacketFromPlayer(INT32 node);
// A client's (or the server's own) ticcmd packets and text commands.
void SV_GotClientCmd(INT32 node);
void SV_GotTextCmd(INT32 node);
// A client leaving or timing out: its players are kicked, the node closed.
void SV_NodeLeaves(INT32 node, UINT8 reason);
// The server queues a kick of a player as its own command.
void SV_KickPlayer(INT32 playernum, UINT8 reason);
// The player slots the tic packets will carry once every accepted joiner
// is added.
INT32 PlayerSlotsToCome();
// Leaves the game for the title with a message box.
void CL_LeaveWithMessage(const char *message);
// The player of a node's first / second seat, or -1.
INT32 NodePlayer(INT32 node);
// A server-information reply for the server list.
void SL_GotServerInfo(INT32 node);
// Draws the screen a client shows while it connects, for its current
// connection state.
void CL_DrawWaitingScreen();
