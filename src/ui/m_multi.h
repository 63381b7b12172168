// The multiplayer menus: hosting, the server browser with its rooms and
// pages, joining by address, and the setup of both local players.
#pragma once

#include "m_menu.h"
#include "mserv.h"
#include "qtypes.h"

struct state_t;

extern menu_t MP_MainDef, MP_ServerDef, MP_SplitServerDef, MP_ConnectDef, MP_ConnectIPDef, MP_RoomDef,
    MP_PlayerSetupDef;

// The browser's page (11 servers each) and the servers shown on the last
// frame.
extern INT32 serverlistpage;
extern INT32 localservercount;
// The typed address (at most 15 characters).
extern char setupm_ip[16];
// The rooms of the room menu and the chosen one's index.
extern INT32 roomIds[NUM_LIST_ROOMS];
extern INT32 menuRoomIndex;

// The setup's edited name (at most 20 characters), shown skin and colour,
// and the preview's animation.
extern char setupm_name[21];
extern INT32 setupm_fakeskin;
extern INT32 setupm_fakecolor;
extern const state_t *multi_state;
extern INT32 multi_tics;

// Queues `command "value"`; refuses (false) a value that holds a '"' or a
// control byte, which would end the quotes and start another command.
boolean M_QueueQuotedCommand(const char *command, const char *value);
// Draws the server and split-screen host menus (and the level lists).
void M_DrawServerMenu();
// Asks the local network, or the chosen room, for servers.
void M_Refresh(INT32 choice);
