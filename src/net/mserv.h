// The master server client: a hosting server registers with the master
// server and refreshes its entry every 120 seconds; clients fetch the
// rooms, a room's servers and the version check over TCP, and reach a
// listed server through the master server's UDP relay.
#pragma once

#include <ctime>

#include "qtypes.h"

struct consvar_t;

// "masterserver" (host[:port]) and "servername".
extern consvar_t cv_masterserver;
extern consvar_t cv_servername;

// The master server's room this server is listed in: -1 none (or banned).
extern INT32 ms_RoomId;

// Registration state: 0 none, 1 waiting for the connection, 2 registered,
// 3 failed.
enum msconstate_t : INT32 { MSCS_NONE = 0, MSCS_WAITING = 1, MSCS_REGISTERED = 2, MSCS_FAILED = 3 };
extern INT32 con_state;
// Seconds of the last registration attempt; 0 when not registered.
extern time_t MSLastPing;
// The seconds clock the refreshes are timed by (time() unless a test
// moves it on).
extern time_t (*ms_clock)();

// One room of the master server, as the room menu reads it.
inline constexpr INT32 NUM_LIST_ROOMS = 16;
struct msg_rooms_t {
  UINT8 valid;  // 0 marks the end of the list
  INT32 id;
  char name[32];
  char motd[255];
};
extern msg_rooms_t room_list[NUM_LIST_ROOMS + 1];

// One listed server.
inline constexpr INT32 NUM_LIST_SERVER = 64;
struct msg_server_t {
  UINT8 valid;  // 0 marks the end of the list
  char ip[16];
  char port[8];
  char name[32];
  INT32 room;
  char version[8];
};

// Registers "masterserver", "servername" and "listserv".
void AddMServCommands();
// Starts the registration of a hosting net game in a room above 0.
void RegisterServer();
// Removes this server from the master server's list.
void UnregisterServer();
// The per-pass work: starts and completes the registration and refreshes
// without ever waiting.
void MasterClient_Ticker();
// Fills room_list: 1 read, -1 the master server could not be reached (or
// stopped answering: then only the room "Offline" is listed), -2 banned.
INT32 GetRoomsList(boolean hosting);
// The servers of a room, ended by an entry whose valid byte is 0; null on
// failure.
const msg_server_t *GetShortServersList(INT32 room);
// The newer version's text when the master server reports one, else null.
const char *GetMODVersion();
// The start-up version check: stops the program for a newer version.
void GetMODVersion_Console();
// Asks a server for its information through the master server's relay.
void SendAskInfoViaMS(INT32 node, tic_t asktime);
// Frees the master server's UDP node.
void MSCloseUDPSocket();

// The host of "masterserver" (before its ':') and its port ("28900" when
// none is given).
const char *GetMasterServerIP();
const char *GetMasterServerPort();
// True when the address text ("a.b.c.d" or "a.b.c.d:port") is the master
// server's own IPv4 address.
boolean MS_IsMasterAddress(const char *address);
// A listed server's address and port can be asked: a numeric IPv4
// address that is neither 0.0.0.0 nor a broadcast address, and a decimal
// port 1..65535.
boolean MS_IsListableServer(const char *ip, const char *port);
// Reads a room number given on the command line: 1..2147483647.
boolean MS_ParseRoom(const char *text, INT32 *room);
// True when a request relayed by the master server may be answered: the
// target ("a.b.c.d:port") is a numeric IPv4 address with a decimal port
// and was not answered within the last second (by the tic clock `now`).
boolean MS_AllowRelayedAsk(const char *target, tic_t now);
