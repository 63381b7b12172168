// The packet dump of -debugfile: one line per packet sent or received and
// a line of its fields.
#pragma once

#include <cstddef>
#include <cstdio>

#include "qtypes.h"

// Writes the packet in netbuffer (netcom's length and node) under the
// direction word ("SEND", "GET", "SENDLOCAL", "GETLOCAL", "TRISEND"); does
// nothing while no dump file is open.
void D_DumpPacket(const char *direction);
// A byte area as text: runs of bytes outside 32..127 as "[n,n,...]".
void D_DumpBytes(FILE *f, const UINT8 *p, size_t n);
