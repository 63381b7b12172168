// Console variables: named settings with a default text, an optional table
// of allowed values or a MIN/MAX range, flags and a change callback.
#pragma once

#include <cstdio>
#include <string>

#include "qtypes.h"

// One row of a value table; a table ends with a row whose strvalue is NULL.
// A table whose first label is "MIN" is a range up to the row labelled "MAX".
struct CV_PossibleValue_t {
  INT32 value;
  const char *strvalue;
};

enum cvflags_t : INT32 {
  CV_SAVE = 0x1,               // written to the configuration file
  CV_CALL = 0x2,               // func is called after each non-stealth change
  CV_NETVAR = 0x4,             // shared over the network; server or admin only
  CV_NOINIT = 0x8,             // func is not called for the default at registration
  CV_FLOAT = 0x10,             // value is the text as 16.16 fixed point
  CV_NOTINNET = 0x20,          // cannot be changed during a net game
  CV_MODIFIED = 0x40,          // set by every change
  CV_SHOWMODIF = 0x80,         // every change prints "%s set to %s"
  CV_SHOWMODIFONETIME = 0x100, // the next change prints it
  CV_NOSHOWHELP = 0x200,       // not listed by "help"
  CV_HIDEN = 0x400,            // not linked into consvar_vars
  CV_HIDDEN = CV_HIDEN,
  CV_CHEAT = 0x800,            // reset by CV_ResetCheatNetVars
};

struct consvar_t {
  const char *name;
  const char *defaultvalue;
  INT32 flags = 0;
  const CV_PossibleValue_t *PossibleValue = nullptr;
  void (*func)() = nullptr;
  INT32 value = 0;
  const char *string = nullptr;  // the zone copy or a table row's label
  char *zstring = nullptr;       // the zone copy owned by the variable
  UINT16 netid = 0;
  char changed = 0;              // 1 when the user changed it since the last clear
  consvar_t *next = nullptr;
};

extern const CV_PossibleValue_t CV_OnOff[];
extern const CV_PossibleValue_t CV_YesNo[];
extern const CV_PossibleValue_t CV_Unsigned[];  // 0..999999999
extern const CV_PossibleValue_t CV_Natural[];   // 1..999999999

// Registered variables, newest first.
extern consvar_t *consvar_vars;

// The longest value text that a net command 4 record carries.
inline constexpr size_t MAX_NETVAR_TEXT = 124;

void CV_RegisterVar(consvar_t *variable);
// Why CV_RegisterVar would not take the variable ("" when it would): its
// name is in use, its net id is another variable's, or its default is not
// one of its values. For variables made while the program runs (by
// scripts), which must be refused without stopping it.
std::string CV_RegisterRefusal(const consvar_t *variable);
consvar_t *CV_FindVar(const char *name);
const char *CV_StringValue(const char *var_name);
consvar_t *CV_FindNetVar(UINT16 netid);

void CV_Set(consvar_t *var, const char *value);
void CV_StealthSet(consvar_t *var, const char *value);
void CV_SetValue(consvar_t *var, INT32 value);
void CV_StealthSetValue(consvar_t *var, INT32 value);
void CV_SetCVar(consvar_t *var, const char *value, boolean stealth);
void CV_AddValue(consvar_t *var, INT32 increment);

const char *CV_CompleteVar(const char *partial, INT32 skips);
void CV_ClearChangedFlags();
boolean CV_IsSetToDefault(const consvar_t *v);
boolean CV_CheatsEnabled();
void CV_ResetCheatNetVars();

// The network variable block for joining clients. The writer needs at most
// CV_NetVarsSize() bytes; the reader never reads at or beyond `end` and
// returns false for a truncated or malformed block.
size_t CV_NetVarsSize();
void CV_SaveNetVars(UINT8 **p);
boolean CV_LoadNetVars(UINT8 **p, const UINT8 *end);
// Handler of net command 4 (a changed network variable).
void Got_NetVar(UINT8 **p, const UINT8 *end, INT32 playernum);

// Writes the configuration line of every saved variable.
void CV_SaveVariables(FILE *f);
