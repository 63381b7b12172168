// The command buffer, the tokenizer, registered commands and aliases, and
// the built-in commands of the command language.
#include "command.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "lua_script.h"
#include "m_fileio.h"
#include "z_zone.h"

vsbuf_t com_text;
INT32 com_wait = 0;

namespace {

struct command_t {
  const char *name;  // the caller's text, kept by pointer
  command_t *next;
  com_func_t function;
};

struct cmdalias_t {
  cmdalias_t *next;
  char *name;   // zone copy
  char *value;  // zone copy of the command text, ending in a newline
};

command_t *com_commands = nullptr;  // newest first
cmdalias_t *com_alias = nullptr;    // newest first

// The arguments of the line being executed.
size_t com_argc = 0;
char *com_argv[MAX_ARGS];
// Rest of the line from its second word on. Kept in its own buffer so that
// a handler whose line buffer belonged to a finished nested run never reads
// freed memory.
char com_argsbuf[COM_LINE_SIZE];
char *com_args = nullptr;
char com_token[COM_TOKEN_MAX];

// How many COM_BufInsertText runs are active inside each other. Aliases
// that expand into themselves (or exec chains through loadconfig) would
// otherwise recurse until the stack runs out.
int com_insertdepth = 0;
// Inserts run inside the outermost one. The depth limit alone does not
// bound the work: an alias that calls itself twice would expand 2^depth
// times.
int com_insertcount = 0;
bool com_nestingwarned = false;

// Set when a run of inserted text stopped at a wait, so that the run that
// executed the inserting line stops too. Otherwise the wait would take one
// count and the outer run would go straight on, and an alias that repeats
// itself after a wait ("alias loop \"...; wait; loop\"") would never let
// the main loop go on.
bool com_waitstop = false;

bool NestingLimitReached() {
  return com_insertdepth >= COM_MAX_ALIAS_DEPTH || com_insertcount >= COM_MAX_ALIAS_EXPANSIONS;
}

// Warns once per outermost run, however many attempts are refused.
void WarnNesting(const char *fmt, const char *name) {
  if (!com_nestingwarned) CONS_Alert(CONS_WARNING, fmt, name);
  com_nestingwarned = true;
}

// Bytes 1..32 and 128..255 separate words; the newline is one of them
// when skipping inside the tokenizer.
bool IsBlank(char c) { return c != '\0' && static_cast<signed char>(c) <= 32; }

bool IsSingleCharToken(char c) { return c == '{' || c == '}' || c == '(' || c == ')' || c == '\''; }

command_t *FindCommand(const char *name) {
  for (command_t *cmd = com_commands; cmd; cmd = cmd->next)
    if (!strcasecmp(name, cmd->name)) return cmd;
  return nullptr;
}

cmdalias_t *FindAlias(const char *name) {
  for (cmdalias_t *a = com_alias; a; a = a->next)
    if (!strcasecmp(name, a->name)) return a;
  return nullptr;
}

// Parses one token of `data` into com_token. Returns the position after it,
// or nullptr when the text holds no further token.
const char *ParseToken(const char *data) {
  size_t len = 0;
  com_token[0] = '\0';

  for (;;) {
    while (IsBlank(*data)) data++;
    if (*data == '\0') return nullptr;
    if (data[0] == '/' && data[1] == '/') {
      while (*data && *data != '\n') data++;
      continue;
    }
    break;
  }

  auto keep = [&len](char c) {
    if (len < COM_TOKEN_MAX - 1) com_token[len++] = c;
  };

  if (*data == '"') {
    data++;
    while (*data && *data != '"') keep(*data++);
    if (*data == '"') data++;
  } else if (IsSingleCharToken(*data)) {
    keep(*data++);
  } else {
    while (*data && !IsBlank(*data) && !IsSingleCharToken(*data)) keep(*data++);
  }
  com_token[len] = '\0';
  return data;
}

void FreeArgs() {
  for (size_t i = 0; i < com_argc; i++) {
    Z_Free(com_argv[i]);
    com_argv[i] = nullptr;
  }
  com_argc = 0;
  com_args = nullptr;
}

void TokenizeString(const char *ptext) {
  FreeArgs();

  for (;;) {
    while (*ptext != '\n' && IsBlank(*ptext)) ptext++;
    if (*ptext == '\n' || *ptext == '\0') return;

    if (com_argc == 1) {
      std::strncpy(com_argsbuf, ptext, sizeof com_argsbuf - 1);
      com_argsbuf[sizeof com_argsbuf - 1] = '\0';
      com_args = com_argsbuf;
    }

    ptext = ParseToken(ptext);
    if (!ptext) return;

    com_argv[com_argc++] = Z_StrDup(com_token);
    if (com_argc == MAX_ARGS) return;
  }
}

// Finds the end of the line starting at `text` (at most `size` bytes) and
// returns its length. A double quote that opens no quoted word (the first
// on the line, right after a non-blank) ends the line and sets *cut; one in
// the line's first position is excused only when `quoteatstartok` is set.
size_t FindLineEnd(const char *text, size_t size, bool quoteatstartok, bool *cut) {
  int quotes = 0;
  *cut = false;
  for (size_t i = 0; i < size; i++) {
    const char c = text[i];
    if (c == '"') {
      const bool excused = i == 0 ? quoteatstartok : text[i - 1] == ' ';
      if (quotes == 0 && !excused) {
        *cut = true;
        return i;
      }
      quotes++;
    }
    if (c == ';' && !(quotes & 1)) return i;
    if (c == '\n' || c == '\r') return i;
  }
  return size;
}

void ExecuteLine(const char *text, size_t len) {
  if (len >= COM_LINE_SIZE) {
    CONS_Alert(CONS_WARNING, "Command line of %zu characters is too long; not executed\n", len);
    return;
  }
  char line[COM_LINE_SIZE];
  std::memcpy(line, text, len);
  line[len] = '\0';
  COM_ExecuteString(line);
}

// ---- Built-in commands ----

void COM_Alias_f() {
  if (COM_Argc() < 3) {
    CONS_Printf("alias <name> <command>: create a shortcut command that executes other command(s)\n");
    return;
  }

  char cmd[COM_LINE_SIZE];
  size_t len = 0;
  for (size_t i = 2; i < COM_Argc(); i++) {
    const char *arg = COM_Argv(i);
    const size_t arglen = std::strlen(arg);
    if (len + arglen + 2 >= sizeof cmd) break;  // keep room for the blank and the newline
    std::memcpy(cmd + len, arg, arglen);
    len += arglen;
    cmd[len++] = ' ';
  }
  cmd[len++] = '\n';
  cmd[len] = '\0';

  auto *a = static_cast<cmdalias_t *>(Z_Malloc(sizeof(cmdalias_t), ZT_STATIC, nullptr));
  a->name = Z_StrDup(COM_Argv(1));
  a->value = Z_StrDup(cmd);
  a->next = com_alias;
  com_alias = a;
}

void COM_Echo_f() {
  for (size_t i = 1; i < COM_Argc(); i++) CONS_Printf("%s ", COM_Argv(i));
  CONS_Printf("\n");
}

void COM_CEcho_f() {
  char text[COM_LINE_SIZE];
  size_t len = 0;
  for (size_t i = 1; i < COM_Argc(); i++) {
    for (const char *s = COM_Argv(i); *s && len < sizeof text - 1; s++) text[len++] = *s;
    if (len < sizeof text - 1) text[len++] = ' ';
  }
  text[len] = '\0';
  HU_DoCEcho(text);
}

void COM_CEchoFlags_f() {
  if (COM_Argc() < 2) {
    CONS_Printf("cechoflags <flags>: set CEcho flags, prepend with 0x to use hexadecimal\n");
    return;
  }
  const char *arg = COM_Argv(1);
  if (arg[0] == '0' && arg[1] == 'x')
    HU_SetCEchoFlags(static_cast<INT32>(std::strtoul(arg + 2, nullptr, 16)));
  else
    HU_SetCEchoFlags(std::atoi(arg));
}

void COM_CEchoDuration_f() {
  if (COM_Argc() > 1) HU_SetCEchoDuration(std::atoi(COM_Argv(1)));
}

void COM_Exec_f() {
  if (COM_Argc() < 2 || COM_Argc() > 3) {
    CONS_Printf("exec <filename>: run a script file\n");
    return;
  }

  UINT8 *buf = nullptr;
  FIL_ReadFileTag(COM_Argv(1), &buf, ZT_STATIC);
  if (!buf) {
    if (!COM_CheckParm("-noerror")) CONS_Printf("couldn't execute file %s\n", COM_Argv(1));
    return;
  }

  if (!COM_CheckParm("-silent")) CONS_Printf("executing %s\n", COM_Argv(1));
  COM_BufAddText(reinterpret_cast<const char *>(buf));
  COM_BufAddText("\n");
  Z_Free(buf);
}

void COM_Wait_f() {
  // A negative count would stall the buffer for billions of tics.
  if (COM_Argc() > 1)
    com_wait = std::max(std::atoi(COM_Argv(1)), 0);
  else
    com_wait = 1;
}

void PrintVariableHelp(const consvar_t *cvar) {
  CONS_Printf("Variable %s:\n", cvar->name);
  CONS_Printf("  flags :");
  if (cvar->flags & CV_SAVE) CONS_Printf("AUTOSAVE ");
  if (cvar->flags & CV_FLOAT) CONS_Printf("FLOAT ");
  if (cvar->flags & CV_NETVAR) CONS_Printf("NETVAR ");
  if (cvar->flags & CV_CALL) CONS_Printf("ACTION ");
  if (cvar->flags & CV_CHEAT) CONS_Printf("CHEAT ");
  CONS_Printf("\n");

  const CV_PossibleValue_t *pv = cvar->PossibleValue;
  if (pv && !strcasecmp(pv[0].strvalue, "MIN")) {
    size_t maxrow = 0;
    for (size_t i = 1; pv[i].strvalue; i++) {
      maxrow = i;
      if (!strcasecmp(pv[i].strvalue, "MAX")) break;
    }
    CONS_Printf("  range from %d to %d\n", pv[0].value, pv[maxrow].value);
  } else if (pv) {
    CONS_Printf("  possible value : %s\n", cvar->name);
    for (size_t i = 0; pv[i].strvalue; i++) CONS_Printf("    %-2d : %s\n", pv[i].value, pv[i].strvalue);
    // A value with a row of its own is shown by its label.
    for (size_t i = 0; pv[i].strvalue; i++) {
      if (pv[i].value == cvar->value) {
        CONS_Printf(" Current value: %s\n", pv[i].strvalue);
        return;
      }
    }
  }
  CONS_Printf(" Current value: %d\n", cvar->value);
}

void COM_Help_f() {
  if (COM_Argc() > 1) {
    const consvar_t *cvar = CV_FindVar(COM_Argv(1));
    if (cvar)
      PrintVariableHelp(cvar);
    else
      CONS_Printf("No help for this command/variable\n");
    return;
  }

  INT32 total = 0;
  CONS_Printf("\x82" "Commands\n");
  for (const command_t *cmd = com_commands; cmd; cmd = cmd->next) {
    CONS_Printf("%s ", cmd->name);
    total++;
  }
  CONS_Printf("\n\x82" "Variables\n");
  for (const consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next) {
    if (!(cvar->flags & CV_NOSHOWHELP)) CONS_Printf("%s ", cvar->name);
    total++;
  }
  CONS_Printf("\n\x82" "Read help file for more or type help <command or variable>\n");
  CONS_Debug(DBG_ACTIONS, "\x82" "Total : %d\n", total);
}

void COM_Toggle_f() {
  if (COM_Argc() != 2) {
    CONS_Printf("Toggle <cvar_name>: Toggle the value of a cvar\n");
    return;
  }
  consvar_t *cvar = CV_FindVar(COM_Argv(1));
  if (!cvar) {
    CONS_Alert(CONS_NOTICE, "%s is not a cvar\n", COM_Argv(1));
    return;
  }
  if (cvar->PossibleValue != CV_OnOff && cvar->PossibleValue != CV_YesNo) {
    CONS_Alert(CONS_NOTICE, "%s is not a boolean value\n", COM_Argv(1));
    return;
  }
  cvar->flags |= CV_SHOWMODIFONETIME;
  CV_AddValue(cvar, 1);
}

}  // namespace

// ---- Text buffers ----

void VS_Alloc(vsbuf_t *buf, size_t initsize) {
  constexpr size_t minsize = 256;
  if (initsize < minsize) initsize = minsize;
  buf->data = static_cast<char *>(Z_Malloc(initsize, ZT_STATIC, nullptr));
  buf->maxsize = initsize;
  buf->cursize = 0;
}

void VS_Free(vsbuf_t *buf) { buf->cursize = 0; }

void VS_Clear(vsbuf_t *buf) { buf->cursize = 0; }

void *VS_GetSpace(vsbuf_t *buf, size_t length) {
  if (buf->cursize + length > buf->maxsize) {
    if (!buf->allowoverflow) I_Error("overflow 111");
    if (length > buf->maxsize) I_Error("overflow l%zu 112", length);
    buf->overflowed = true;
    CONS_Printf("VS buffer overflow");
    VS_Clear(buf);
  }
  void *data = buf->data + buf->cursize;
  buf->cursize += length;
  return data;
}

void VS_Write(vsbuf_t *buf, const void *data, size_t length) {
  if (length) std::memcpy(VS_GetSpace(buf, length), data, length);
}

// ---- Registration ----

void COM_Init() {
  VS_Alloc(&com_text, COM_BUF_SIZE);

  COM_AddCommand("alias", COM_Alias_f);
  COM_AddCommand("echo", COM_Echo_f);
  COM_AddCommand("cecho", COM_CEcho_f);
  COM_AddCommand("cechoflags", COM_CEchoFlags_f);
  COM_AddCommand("cechoduration", COM_CEchoDuration_f);
  COM_AddCommand("exec", COM_Exec_f);
  COM_AddCommand("wait", COM_Wait_f);
  COM_AddCommand("help", COM_Help_f);
  COM_AddCommand("toggle", COM_Toggle_f);

  RegisterNetXCmd(XD_NETVAR, Got_NetVar);
}

namespace {

bool IsVariableName(const char *name) {
  const consvar_t *cvar = CV_FindVar(name);
  return cvar && cvar->string && cvar->string[0];
}

}  // namespace

void COM_AddCommand(const char *name, com_func_t func) {
  if (IsVariableName(name) && !LUA_GiveWayToEngine(CV_FindVar(name))) I_Error("%s is a variable name\n", name);
  if (command_t *cmd = FindCommand(name)) {
    // Scripts load while the program starts: a script's command of an
    // engine command's name gives way to it.
    if (cmd->function != COM_Lua_f) I_Error("Command %s already exists\n", name);
    CONS_Alert(CONS_WARNING, "The script command %s gives way to the game's own\n", name);
    cmd->function = func;
    return;
  }

  auto *cmd = static_cast<command_t *>(Z_Malloc(sizeof(command_t), ZT_STATIC, nullptr));
  cmd->name = name;
  cmd->function = func;
  cmd->next = com_commands;
  com_commands = cmd;
}

int COM_AddLuaCommand(const char *name) {
  if (IsVariableName(name)) return -1;
  if (command_t *cmd = FindCommand(name)) {
    cmd->function = COM_Lua_f;
    return 1;
  }
  auto *cmd = static_cast<command_t *>(Z_Malloc(sizeof(command_t), ZT_STATIC, nullptr));
  cmd->name = name;
  cmd->function = COM_Lua_f;
  cmd->next = com_commands;
  com_commands = cmd;
  return 0;
}

boolean COM_GiveWayToVariable(const char *name) {
  for (command_t **link = &com_commands; *link; link = &(*link)->next) {
    command_t *cmd = *link;
    if (strcasecmp(name, cmd->name) != 0) continue;
    if (cmd->function != COM_Lua_f) return false;
    CONS_Alert(CONS_WARNING, "The script command %s gives way to the game's own\n", cmd->name);
    *link = cmd->next;
    Z_Free(cmd);
    return true;
  }
  return false;
}

boolean COM_Exists(const char *name) { return FindCommand(name) != nullptr; }

// ---- Arguments ----

size_t COM_Argc() { return com_argc; }

const char *COM_Argv(size_t arg) { return arg < com_argc ? com_argv[arg] : ""; }

char *COM_Args() { return com_args; }

size_t COM_CheckParm(const char *check) {
  for (size_t i = 1; i < com_argc; i++)
    if (!strcasecmp(check, com_argv[i])) return i;
  return 0;
}

const char *COM_CompleteCommand(const char *partial, INT32 skips) {
  const size_t len = std::strlen(partial);
  if (!len) return nullptr;
  for (const command_t *cmd = com_commands; cmd; cmd = cmd->next)
    if (!std::strncmp(partial, cmd->name, len) && !skips--) return cmd->name;
  return nullptr;
}

// ---- The buffer ----

void COM_BufAddText(const char *text) {
  const size_t len = std::strlen(text);
  if (com_text.cursize + len >= com_text.maxsize) {
    CONS_Alert(CONS_WARNING, "Command buffer full!\n");
    return;
  }
  VS_Write(&com_text, text, len);
}

void COM_BufInsertText(const char *text) {
  if (!com_insertdepth) {
    com_insertcount = 0;
    com_nestingwarned = false;
  } else if (NestingLimitReached()) {
    WarnNesting("Commands nested too deeply; %s is not executed\n", "the rest");
    return;
  } else {
    com_insertcount++;
  }
  com_insertdepth++;

  if (!com_text.cursize) {
    COM_BufAddText(text);
    COM_BufExecute();
  } else {
    const size_t savedsize = com_text.cursize;
    char *saved = static_cast<char *>(Z_Malloc(savedsize, ZT_STATIC, nullptr));
    std::memcpy(saved, com_text.data, savedsize);
    VS_Clear(&com_text);

    COM_BufAddText(text);
    COM_BufExecute();

    // What a wait left of the inserted text goes first. Should both no
    // longer fit together, the leftover is dropped rather than the text that
    // was already waiting.
    // A leftover without a line end would otherwise run together with the
    // first waiting line into one command.
    if (com_text.cursize && com_text.data[com_text.cursize - 1] != '\n' && com_text.cursize < com_text.maxsize)
      VS_Write(&com_text, "\n", 1);
    if (com_text.cursize + savedsize > com_text.maxsize) {
      CONS_Alert(CONS_WARNING, "Command buffer full!\n");
      VS_Clear(&com_text);
    }
    VS_Write(&com_text, saved, savedsize);
    Z_Free(saved);
  }

  com_insertdepth--;
}

void COM_BufExecute() {
  com_waitstop = false;
  if (com_wait) {
    com_wait--;
    return;
  }

  while (com_text.cursize) {
    bool cut;
    const size_t len = FindLineEnd(com_text.data, com_text.cursize, true, &cut);

    char line[COM_LINE_SIZE];
    const bool fits = len < COM_LINE_SIZE;
    if (fits) {
      std::memcpy(line, com_text.data, len);
      line[len] = '\0';
    }

    // Remove the line and its terminating character.
    const size_t consumed = len < com_text.cursize ? len + 1 : len;
    com_text.cursize -= consumed;
    std::memmove(com_text.data, com_text.data + consumed, com_text.cursize);

    if (fits)
      COM_ExecuteString(line);
    else
      CONS_Alert(CONS_WARNING, "Command line of %zu characters is too long; not executed\n", len);

    if (com_waitstop || com_wait) {
      // A wait met in inserted text has already taken its first count.
      if (!com_waitstop) com_wait--;
      com_waitstop = com_insertdepth > 0;
      return;
    }
  }
}

void COM_ImmedExecute(const char *ptext) {
  const size_t size = std::strlen(ptext);
  size_t start = 0;
  while (start < size) {
    bool cut;
    // Only the very start of the whole text excuses a quote in the first
    // position; later lines are judged by the character before them.
    const size_t len = FindLineEnd(ptext + start, size - start, start == 0, &cut);
    if (cut) return;
    ExecuteLine(ptext + start, len);
    start += len + 1;
  }
}

void COM_ExecuteString(const char *ptext) {
  TokenizeString(ptext);
  if (!com_argc) return;

  const char *name = com_argv[0];

  if (command_t *cmd = FindCommand(name)) {
    if (cmd->function) cmd->function();
    return;
  }

  if (cmdalias_t *a = FindAlias(name)) {
    if (com_insertdepth && NestingLimitReached()) {
      WarnNesting("Alias %s calls itself too deeply; stopped\n", a->name);
      return;
    }
    COM_BufInsertText(a->value);
    return;
  }

  if (consvar_t *cvar = CV_FindVar(name)) {
    if (com_argc == 1) {
      CONS_Printf("\"%s\" is \"%s\" default is \"%s\"\n", cvar->name, cvar->string, cvar->defaultvalue);
    } else {
      CV_Set(cvar, com_argv[1]);
      cvar->changed = 1;
    }
    return;
  }

  if (con_destlines) CONS_Printf("Unknown command '%s'\n", name);
}

// ---- Text from scripts ----

namespace {

constexpr const char *kScriptRefusedCommands[] = {
    "exec",     "saveconfig", "loadconfig",  "changeconfig", "addfile",     "runkdf",   "connect",
    "exitgame", "login",      "password",    "verify",       "kick",        "ban",      "clearbans",
    "reloadbans", "motd",     "bind",        "setcontrol",   "setcontrol2", "alias",    "quit",
    "screenshot", "startmovie", "stopmovie", "playdemo",     "timedemo",    "writethings"};

bool ScriptMayNotRun(const char *name) {
  for (const char *refused : kScriptRefusedCommands)
    if (!strcasecmp(name, refused)) return true;
  return false;
}

}  // namespace

boolean COM_ScriptTextAllowed(const char *text) {
  const size_t size = std::strlen(text);
  size_t start = 0;
  while (start < size) {
    bool cut;
    // Every line starts the buffer when it runs, as COM_BufExecute sees it.
    const size_t len = FindLineEnd(text + start, size - start, true, &cut);
    if (len < COM_LINE_SIZE) {
      char line[COM_LINE_SIZE];
      std::memcpy(line, text + start, len);
      line[len] = '\0';
      if (ParseToken(line) && ScriptMayNotRun(com_token)) {
        CONS_Alert(CONS_WARNING, "Scripts may not run \"%s\"; the text is not executed\n", com_token);
        return false;
      }
    }
    start += len + 1;
  }
  return true;
}

// ---- Level scripts ----

namespace {

std::vector<std::string> com_levelscripts;

// The only commands a level script may run: none of them reads or writes
// a file, binds a key, quits or talks to the network.
constexpr const char *kLevelScriptCommands[] = {"echo", "cecho", "cechoflags", "cechoduration"};

bool LevelScriptMayRun(const char *name) {
  for (const char *allowed : kLevelScriptCommands)
    if (!strcasecmp(name, allowed)) return FindCommand(name) != nullptr;
  return false;
}

void RunLevelScriptLine(const char *text, size_t len) {
  if (len >= COM_LINE_SIZE) {
    CONS_Alert(CONS_WARNING, "Command line of %zu characters is too long; not executed\n", len);
    return;
  }
  char line[COM_LINE_SIZE];
  std::memcpy(line, text, len);
  line[len] = '\0';
  TokenizeString(line);
  if (!com_argc) return;
  const char *name = com_argv[0];
  if (LevelScriptMayRun(name)) {
    FindCommand(name)->function();
    return;
  }
  consvar_t *cvar = FindCommand(name) || FindAlias(name) ? nullptr : CV_FindVar(name);
  if (cvar && (cvar->flags & CV_NETVAR) && !(cvar->flags & CV_SAVE)) {
    // A shared setting changes as the server's own settings do: the server
    // sends the change through the tics and every machine applies it in
    // the same tic. The same script runs on the clients, which leave it to
    // the server.
    if (com_argc > 1 && server) CV_Set(cvar, com_argv[1]);
    return;
  }
  if (cvar && !(cvar->flags & (CV_SAVE | CV_NETVAR))) {
    if (com_argc > 1) {
      CV_Set(cvar, com_argv[1]);
      cvar->changed = 1;
    }
    return;
  }
  CONS_Alert(CONS_WARNING, "A level script may not run \"%s\"; skipped\n", name);
}

void RunLevelScript(const std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    bool cut;
    const size_t len = FindLineEnd(text.data() + start, text.size() - start, start == 0, &cut);
    if (cut) return;
    RunLevelScriptLine(text.data() + start, len);
    start += len + 1;
  }
}

}  // namespace

void COM_QueueLevelScript(const char *text, size_t length) {
  const void *nul = std::memchr(text, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const char *>(nul) - text);
  if (length) com_levelscripts.emplace_back(text, length);
}

void COM_RunLevelScripts() {
  // A script's commands cannot queue more scripts, but take the queue
  // first all the same so that the loop never runs over a changing list.
  std::vector<std::string> scripts;
  scripts.swap(com_levelscripts);
  for (const std::string &text : scripts) RunLevelScript(text);
}

void COM_ClearLevelScripts() { com_levelscripts.clear(); }
