// Stand-ins for the multiplayer menus and the server browser: their items
// do nothing and the server list keeps the order it arrived in.
#include "m_menu.h"
#include "m_menu_internal.h"

void M_SortServerList() {}
menu_t MP_MainDef = {};
void M_SetupMultiPlayer(INT32) {}
void M_SetupMultiPlayer2(INT32) {}
