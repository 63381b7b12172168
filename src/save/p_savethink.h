// The thinker part of the world archive: every live map object, written as
// its difference from a freshly spawned object of its kind, and every
// special thinker (movers, lights, scrollers, pushers, polyobject movers,
// delayed executors). References travel as numbers: sectors and lines by
// index, players by slot, map objects by the number given out just before
// writing.
#pragma once

#include <cstddef>

#include "qtypes.h"

class ByteReader;
class ByteWriter;
struct mobj_t;

// The archive's Thinkers block: its marker, the records and the end tag.
inline constexpr UINT32 ARCHIVEBLOCK_THINKERS = 0x7F37037C;
inline constexpr UINT8 TC_MOBJ = 0;
inline constexpr UINT8 TC_END = 34;

// Gives every map object but the hoop parts its number (from 1, in thinker
// order); the player records and the thinker records refer to them.
void P_NumberMobjs();
// The number a reference is written as: 0 for none, for a removed object
// and for an object that gets no number.
UINT32 P_MobjArchiveNumber(const mobj_t *mo);

// Writes the Thinkers block.
void P_NetArchiveThinkers(ByteWriter &w);
// Writes the record of one map object (its tag included).
void P_NetArchiveMobj(ByteWriter &w, const mobj_t *mo);

// Reads the Thinkers block in place of the freshly loaded level's thinkers.
// False, with the reason given to P_ArchiveRefuse, for a corrupt block.
boolean P_NetUnArchiveThinkers(ByteReader &r);
// The map object with the number, or null (with a debug message).
mobj_t *P_FindNewPosition(UINT32 num);
// Keeps a player's object references (capsule, axis1, axis2, away view)
// as numbers until the objects exist again.
void P_SetPlayerArchiveRefs(INT32 playernum, const UINT32 refs[4]);
// Forgets every number kept for the fix-up; a join without a level keeps
// every reference null.
void P_ClearArchiveRefs();
// Turns the numbers kept while reading into references, and gives every
// map object its type's row of the object table. The numbers are kept
// (P_FindNewPosition still answers) until P_ClearArchiveRefs.
void P_RelinkPointers();
