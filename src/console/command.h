// The command language: a buffer of text executed a little each tic, the
// tokenizer, registered commands and aliases.
//
// A line is split into words by blanks; ';' separates commands, double
// quotes group a word, "//" starts a comment. A line's first word names a
// command, else an alias, else a console variable (see cvar.h).
#pragma once

#include <cstddef>

#include "qtypes.h"

// A fixed-capacity text buffer. `data` is not NUL-terminated.
struct vsbuf_t {
  boolean allowoverflow = false;  // empty the buffer on overflow instead of a fatal error
  boolean overflowed = false;     // set when that happened
  char *data = nullptr;           // zone block of maxsize bytes (ZT_STATIC)
  size_t maxsize = 0;             // capacity, at least 256
  size_t cursize = 0;             // bytes in use
};

void VS_Alloc(vsbuf_t *buf, size_t initsize);
void VS_Free(vsbuf_t *buf);
void VS_Clear(vsbuf_t *buf);
void *VS_GetSpace(vsbuf_t *buf, size_t length);
void VS_Write(vsbuf_t *buf, const void *data, size_t length);

// A command handler reads its arguments with COM_Argc/COM_Argv/COM_Args.
using com_func_t = void (*)();

inline constexpr size_t COM_BUF_SIZE = 8192;  // capacity of the command buffer
inline constexpr size_t MAX_ARGS = 80;        // arguments kept per line
inline constexpr size_t COM_LINE_SIZE = 1024; // longest line + NUL
inline constexpr size_t COM_TOKEN_MAX = 1024; // longest token + NUL
// Text inserted while inserted text runs (aliases calling aliases) stops
// at this depth, or after this many inserts within one outermost run.
inline constexpr int COM_MAX_ALIAS_DEPTH = 32;
inline constexpr int COM_MAX_ALIAS_EXPANSIONS = 1024;

// The command buffer and the number of COM_BufExecute calls still to skip.
extern vsbuf_t com_text;
extern INT32 com_wait;

void COM_Init();

// Registers a command; the name is kept by pointer. Fatal for a duplicate
// command or a variable's name.
void COM_AddCommand(const char *name, com_func_t func);
// For scripts: -1 a variable has that name, 1 the command existed (now
// handled by the script layer), 0 newly added.
int COM_AddLuaCommand(const char *name);
// Removes a script's command of that name, with a warning, so that an
// engine variable registered later while starting can take the name;
// false when no script command has it.
boolean COM_GiveWayToVariable(const char *name);
// Whether a command of that name (any case) is registered.
boolean COM_Exists(const char *name);

// Arguments of the line being executed (valid until the next line).
size_t COM_Argc();
const char *COM_Argv(size_t arg);  // "" when out of range
char *COM_Args();                  // text from the second word on, or NULL
size_t COM_CheckParm(const char *check);  // 1.. position, or 0

// Name of the (skips+1)-th command whose name begins with `partial`, or NULL.
const char *COM_CompleteCommand(const char *partial, INT32 skips);

void COM_BufAddText(const char *text);
// Text that scripts give to the buffer may not run the commands that reach
// files, the configuration, connections, administration, key bindings,
// aliases or quitting. False, after a warning naming the first such
// command, when any line of the text (split as the buffer splits it) would.
boolean COM_ScriptTextAllowed(const char *text);
void COM_BufInsertText(const char *text);
void COM_BufExecute();
void COM_ImmedExecute(const char *text);
void COM_ExecuteString(const char *ptext);

// Level scripts: command text that a level carries (its header's script
// lump, the script executor) reaches every machine of a net game, so it
// never runs in the middle of a tic and only through a restricted set: the
// echo commands and variables that are neither saved in the configuration
// nor shared over the network. Files, bindings, the configuration, aliases,
// quitting and network or administration commands are refused.
// Queues `length` bytes of text (not NUL-terminated; a NUL ends it early).
void COM_QueueLevelScript(const char *text, size_t length);
// Runs the queued level scripts; the game ticker calls it after each tic.
void COM_RunLevelScripts();
// Drops level scripts still queued (a new level starts).
void COM_ClearLevelScripts();
