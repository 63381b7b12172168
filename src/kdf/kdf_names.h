// Names of the definition language and of script expressions: the free-slot
// tables that give add-ons new object types, states, sprites and sounds, the
// name resolvers of KDF arguments, and the named constants.
#pragma once

#include <string>

#include "info.h"
#include "qtypes.h"

// Names of the free states and object types (without their S_ and MT_
// prefixes), filled from index 0 up; null while free.
inline constexpr INT32 NUMFREESTATES = NUMSTATES - S_FIRSTFREESLOT;
inline constexpr INT32 NUMFREEMOBJS = NUMMOBJTYPES - MT_FIRSTFREESLOT;
extern char *FREE_STATES[NUMFREESTATES];
extern char *FREE_MOBJS[NUMFREEMOBJS];

// Taken free sprite slots: sprite s is bit (s mod 8) of byte
// (s - SPR_FIRSTFREESLOT) / 8.
inline constexpr size_t USED_SPR_BYTES = 32;
extern UINT8 used_spr[USED_SPR_BYTES];
// The file that re-allocated a sprite's name, per sprite (0: none). A sprite
// with a marker is invisible to every sprite-name lookup; the name itself
// keeps its terminator.
extern UINT8 sprfilemarker[NUMSPRITES];

// Empties the free-slot name tables (done for each text until the first one
// has been read completely).
void KDF_ClearFreeSlots();

// The lists that name flags and indexes by position.
extern const char *const MOBJFLAG_LIST[];
extern const char *const MOBJFLAG2_LIST[];
extern const char *const MOBJEFLAG_LIST[];
extern const char *const PLAYERFLAG_LIST[];
extern const char *const MAPTHINGFLAG_LIST[];
extern const char *const ML_LIST[];
extern const char *const HUDITEMS_LIST[];
extern const char *const POWERS_LIST[];
extern const char *const COLOR_ENUMS[];

// One named constant of the definitions and scripts.
struct int_const_t {
  const char *name;
  INT32 value;
};
// The constants, ended by a row with a null name.
extern const int_const_t INT_CONST[];

// KDF argument resolvers: a number, or a name with an optional prefix.
// Unknown names and numbers outside the table warn and give 0.
INT32 get_sprite(const char *word);
INT32 get_state(const char *word);
INT32 get_sfx(const char *word);
INT32 get_mus(const char *word);

// The object type of a name without its MT_ prefix (free slots first, then
// the built-in types); -1 when none has it.
INT32 KDF_FindMobjType(const char *name);

// The strict constant lookup of number expressions: true with the value of
// the name, or false with the error message in *error.
bool KDF_LookupConstant(const char *name, INT32 *value, std::string *error);

// The same for scripts: 1 with the value, 0 for a name scripts read as nil,
// -1 with the error to raise (unknown object types and states).
int KDF_LookupScriptConstant(const char *name, INT32 *value, std::string *error);
