// The UDP socket driver as the packet layer starts it.
#pragma once

#include "qtypes.h"

// Opens the sockets when the command line asks for a network game and
// installs the driver's hooks; true when a network game was asked for.
boolean I_InitTcpNetwork();
