// The UDP socket driver: carries the packet layer's packets as datagrams
// over IPv4 (and IPv6 with -ipv6), maps remote addresses to node numbers
// and keeps the table of banned addresses.
#pragma once

#include <cstddef>

#include "qtypes.h"

// Installs the socket opener and the ban hooks and reads the network
// options; true when this machine is to be a network server.
boolean I_InitTcpNetwork();

// The ban hooks: null until the socket driver is started, so the ban
// commands can tell a driver that keeps no bans.
extern boolean (*I_Ban)(INT32 node);
extern void (*I_ClearBans)();
extern const char *(*I_GetBanAddress)(size_t ban);
extern const char *(*I_GetBanMask)(size_t ban);
extern boolean (*I_SetBanAddress)(const char *address, const char *mask);

// The game port as text ("5029" unless -udpport says otherwise) and as a
// number.
extern char port_name[8];
extern INT32 current_port;

// The size of the ban table.
inline constexpr size_t MAXBANS = 100;
