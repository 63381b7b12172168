// The consistency check of lock-step play and the resynchronisation that
// repairs a client whose game state drifted from the server's.
#pragma once

#include "qtypes.h"

// The 16-bit consistency value of the current game state.
INT16 Consistancy();

// Server: checks a client's consistency value for its tic against its own,
// for every accepted client command; starts a resynchronisation (or kicks
// the player) on a mismatch.
void SV_CheckConsistency(INT32 node, tic_t realstart, INT16 clientvalue);
// Server: sends the pending player states of every node being
// resynchronised; once per network pass.
void SV_SendResynchs();
// Server: true while any node is being resynchronised (no tics are made).
boolean SV_ResynchInProgress();
// Server: forgets a node's resynchronisation; `delay` client commands pass
// unchecked afterwards (a joiner's first ones).
void SV_ResetResynch(INT32 node, UINT16 delay = 0);

// The dispatcher cases: a player's state and the end packet (client), an
// acknowledgement (server).
void CL_GotResynching(INT32 node);
void CL_GotResynchEnd(INT32 node);
void SV_GotResynchAck(INT32 node);

// Client: between the first state packet and the end packet; no ticcmds
// are sent meanwhile.
extern boolean resynch_local_inprogress;
