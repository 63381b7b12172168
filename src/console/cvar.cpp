// Console variables: registration, setting by text with value tables and
// ranges, stepping, network sharing and the configuration lines.
#include "cvar.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "command.h"
#include "console.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_gametype.h"
#include "i_system.h"
#include "lua_script.h"
#include "m_bytes.h"
#include "m_menu.h"
#include "z_zone.h"

// Keeps the registered variables in one linked list and turns text into a stored string and a
// matching number. Text changes end in Setvalue, which checks the value table, stores the result
// and runs the callback; the steppers for cv_nextmap and cv_chooseskin write the number
// themselves. In a net game a shared variable isn't set on the spot: CV_SetCVar sends a record,
// and Got_NetVar applies it on arrival. A variable must be registered before it can be set,
// because a null string makes CV_SetCVar ignore it. One created with CV_HIDEN stays off the list,
// so lookups, net records and the configuration file pass it by.
const CV_PossibleValue_t CV_OnOff[] = {{0, "Off"}, {1, "On"}, {0, nullptr}};
const CV_PossibleValue_t CV_YesNo[] = {{0, "No"}, {1, "Yes"}, {0, nullptr}};
const CV_PossibleValue_t CV_Unsigned[] = {{0, "MIN"}, {999999999, "MAX"}, {0, nullptr}};
const CV_PossibleValue_t CV_Natural[] = {{1, "MIN"}, {999999999, "MAX"}, {0, nullptr}};

consvar_t *consvar_vars = nullptr;

namespace {

// Stands for "the text is no number" in Setvalue.
constexpr INT32 NO_NUMBER = INT32_MIN;

// The largest net command 4 record: id, text with its NUL, stealth byte.
constexpr size_t MAX_NETVAR_RECORD = 2 + MAX_NETVAR_TEXT + 1 + 1;

// The first row must carry a label, since it is read without a null test.
bool IsRange(const CV_PossibleValue_t *pv) { return !strcasecmp(pv[0].strvalue, "MIN"); }

// The row labelled "MAX" (searched from the second row on), else the last row.
size_t MaxRow(const CV_PossibleValue_t *pv) {
  // A table whose first row is its sole row gives 0, which makes the lower and upper bound the
  // same.
  size_t row = 0;
  for (size_t i = 1; pv[i].strvalue; i++) {
    row = i;
    if (!strcasecmp(pv[i].strvalue, "MAX")) break;
  }
  return row;
}

// The closing null row is not counted, so CV_OnOff gives 2.
size_t RowCount(const CV_PossibleValue_t *pv) {
  size_t n = 0;
  while (pv[n].strvalue) n++;
  return n;
}

// Each character is weighted by its position, so order matters: "ab" gives 97*2 + 98*3 = 488 and
// "ba" gives 98*2 + 97*3 = 487. Letter case counts too, although CV_FindVar ignores it. The sum
// wraps at 16 bits, so two names can share an id; CV_RegisterVar checks for that.
UINT16 NetIdOf(const char *name) {
  static constexpr UINT16 premiers[16] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53};
  UINT16 id = 0;
  for (size_t i = 0; name[i]; i++)
    id = static_cast<UINT16>(id + static_cast<UINT32>(static_cast<signed char>(name[i])) * premiers[i % 16]);
  return id;
}

// The text read as a decimal number times 65536, the fraction cut toward
// zero; held to the 32-bit range.
INT32 FloatValue(const char *text) {
  // "1.5" becomes 98304 and "-0.5" becomes -32768. The NaN test has to come before the cast,
  // because NaN fails both range comparisons and converting it to an integer is undefined.
  const double d = std::strtod(text, nullptr) * 65536.0;
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<INT32>(d);
}

void StoreText(consvar_t *var, const char *text) {
  char *copy = Z_StrDup(text);  // before freeing: the text may be the old copy
  if (var->zstring) Z_Free(var->zstring);
  var->zstring = copy;
  // Both fields point to the same block here. After a list match, string points to a table label
  // instead, and zstring keeps the older copy until the next StoreText frees it.
  var->string = copy;
}

// A table row that the text names: by label, then by number, then the
// on/off and yes/no words of the two shared tables.
const CV_PossibleValue_t *FindListRow(const CV_PossibleValue_t *pv, const char *text, INT32 v) {
  // Labels win over numbers: if a row is labelled "1" but has the value 0, the text "1" picks that
  // row.
  for (size_t i = 0; pv[i].strvalue; i++)
    if (!strcasecmp(pv[i].strvalue, text)) return &pv[i];
  if (v != NO_NUMBER)
    for (size_t i = 0; pv[i].strvalue; i++)
      if (pv[i].value == v) return &pv[i];
  // The tables are compared by address, so another table with the same rows doesn't get these
  // extra words. With CV_OnOff, "yes" matches no label and no number, and ends on the row "On".
  if (pv == CV_OnOff || pv == CV_YesNo) {
    INT32 want;
    if (!strcasecmp(text, "on") || !strcasecmp(text, "yes"))
      want = 1;
    else if (!strcasecmp(text, "off") || !strcasecmp(text, "no"))
      want = 0;
    else
      return nullptr;
    for (size_t i = 0; pv[i].strvalue; i++)
      if (pv[i].value == want) return &pv[i];
  }
  return nullptr;
}

// Applies a text without asking who may change the variable or whether it must be sent; callers
// such as CV_SetCVar decide that first. A refused text leaves value and string as they were.
void Setvalue(consvar_t *var, const char *valstr, boolean stealth) {
  const char *text = valstr;
  bool clamped = false;
  INT32 clampvalue = 0;

  if (const CV_PossibleValue_t *pv = var->PossibleValue) {
    INT32 v = std::atoi(valstr);
    // atoi gives 0 both for "0" and for words, so the first character tells them apart. "abc"
    // becomes NO_NUMBER, "0" stays 0 and "12abc" counts as 12.
    if (!v && valstr[0] != '0') v = NO_NUMBER;

    if (IsRange(pv)) {
      const CV_PossibleValue_t &maxrow = pv[MaxRow(pv)];
      if ((v != NO_NUMBER && v < pv[0].value) || !strcasecmp(valstr, "MIN")) {
        // An out-of-range number is clamped, and the stored text becomes the row's label. With
        // CV_Natural, "0" is stored as "MIN"; clampvalue carries the 1 along for integer
        // variables, since atoi on the label would give 0.
        text = pv[0].strvalue;
        clamped = true;
        clampvalue = pv[0].value;
      } else if ((v != NO_NUMBER && v > maxrow.value) || !strcasecmp(valstr, "MAX")) {
        text = maxrow.strvalue;
        clamped = true;
        clampvalue = maxrow.value;
      } else if (v == NO_NUMBER) {
        goto badinput;
      }
    } else {
      const CV_PossibleValue_t *row = FindListRow(pv, valstr, v);
      if (!row) goto badinput;
      // The text stored is the table's own label, whatever was typed: "1" on CV_OnOff leaves
      // string at "On". Nothing is allocated, so the table must live as long as the variable.
      var->value = row->value;
      var->string = row->strvalue;
      goto finish;
    }
  }

  StoreText(var, text);
  if (var->flags & CV_FLOAT)
    var->value = FloatValue(var->string);
  else if (clamped)
    var->value = clampvalue;
  else
    var->value = std::atoi(var->string);

finish:
  if (var->flags & (CV_SHOWMODIFONETIME | CV_SHOWMODIF)) {
    CONS_Printf("%s set to %s\n", var->name, var->string);
    var->flags &= ~CV_SHOWMODIFONETIME;
  }
  if (debugfile) {
    std::fprintf(debugfile, "%s set to %s\n", var->name, var->string);
    std::fflush(debugfile);
  }
  // The callback comes last so that it sees the new string, value and flags. A stealth change
  // skips func, but LUA_CVarChanged still runs.
  var->flags |= CV_MODIFIED;
  LUA_CVarChanged(var->name);
  if ((var->flags & CV_CALL) && !stealth && var->func) var->func();
  return;

badinput:
  if (var != &cv_nextmap) CONS_Printf("\"%s\" is not a possible value for \"%s\"\n", valstr, var->name);
  // This compares pointers, not text: it is true when the caller passed the variable's own
  // default, as registration and the resets do. The same bad text typed by a user gets just the
  // message above.
  if (valstr == var->defaultvalue)
    I_Error("Variable %s default value \"%s\" is not a possible value\n", var->name, var->defaultvalue);
}

// One net command 4 record read from [*p, end). False when it is cut short.
bool ReadNetVarRecord(const UINT8 **p, const UINT8 *end, UINT16 *netid, const char **text, boolean *stealth) {
  // Works on a copy of the read position and moves *p after a complete record, so a failed read
  // leaves the caller where the record began. The shortest record has 4 bytes: id, an empty text's
  // NUL and the stealth byte. The returned text points into the buffer and is valid no longer than
  // it.
  const UINT8 *q = *p;
  if (end - q < 2) return false;
  *netid = M_ReadU16(q);
  q += 2;
  const void *nul = std::memchr(q, '\0', static_cast<size_t>(end - q));
  if (!nul) return false;
  *text = reinterpret_cast<const char *>(q);
  q = static_cast<const UINT8 *>(nul) + 1;
  if (q >= end) return false;
  *stealth = *q++ != 0;
  *p = q;
  return true;
}

void ApplyNetVar(UINT16 netid, const char *text, boolean stealth) {
  consvar_t *cvar = CV_FindNetVar(netid);
  if (!cvar) {
    CONS_Alert(CONS_WARNING, "Netvar not found with netid %hu\n", netid);
    return;
  }
  if (debugfile) {
    std::fprintf(debugfile, "Netvar received: %s [netid=%d] value %s\n", cvar->name, netid, text);
    std::fflush(debugfile);
  }
  // Goes straight to Setvalue; going through CV_SetCVar would send the change out again.
  Setvalue(cvar, text, stealth);
}

void SendNetVar(consvar_t *var, const char *value, boolean stealth) {
  const size_t len = std::strlen(value);
  if (len > MAX_NETVAR_TEXT) {
    CONS_Alert(CONS_WARNING, "Value for %s is too long to send (at most %zu characters)\n", var->name,
               MAX_NETVAR_TEXT);
    return;
  }
  // The longest text allowed, 124 characters, fills the buffer exactly: 2 + 124 + 1 + 1 = 128
  // bytes. The length test above must stay in front of the copy.
  UINT8 buf[MAX_NETVAR_RECORD];
  buf[0] = static_cast<UINT8>(var->netid & 0xFF);
  buf[1] = static_cast<UINT8>(var->netid >> 8);
  std::memcpy(buf + 2, value, len + 1);
  buf[3 + len] = stealth ? 1 : 0;
  SendNetXCmd(XD_NETVAR, buf, 4 + len);
}

// Which way and by how much INT32 arithmetic of the value goes, without
// signed overflow.
INT32 WrapAdd(INT32 a, INT32 b) {
  return static_cast<INT32>(static_cast<UINT32>(a) + static_cast<UINT32>(b));
}

// Gives a result from 0 to n - 1 for negative a as well, where % alone would be negative:
// Modulo(-1, 1035) is 1034. n must be positive.
INT64 Modulo(INT64 a, INT64 n) { return ((a % n) + n) % n; }

// Uses just the sign of increment and walks zero-based indexes, while value counts from 1. From
// value 1 a step back goes to index 1034, value 1035. Reaching the start again ends the search
// when no other map can be shown. func runs here whether or not CV_CALL is set.
void StepNextMap(consvar_t *var, INT32 increment) {
  constexpr INT32 nummaps = 1035;
  const INT32 dir = increment > 0 ? 1 : -1;
  const INT32 start = static_cast<INT32>(Modulo(static_cast<INT64>(var->value) - 1, nummaps));
  INT32 index = start;
  do {
    index = static_cast<INT32>(Modulo(index + dir, nummaps));
  } while (index != start && !M_CanShowLevelInList(index, cv_newgametype.value));
  var->value = index + 1;
  if (var->func) var->func();
}

// Reads rows 0 to 31 by index, so the table needs all 32 entries; rows with a null label are gaps
// to skip. With skins in rows 0 and 1, a step back from value 1 wraps to row 31 and passes the
// gaps down to row 1, giving value 2.
void StepChooseSkin(consvar_t *var, INT32 increment) {
  constexpr INT32 rows = 32;
  const INT32 dir = increment > 0 ? 1 : -1;
  const INT32 start = static_cast<INT32>(Modulo(static_cast<INT64>(var->value) - 1, rows));
  INT32 index = start;
  do {
    index = static_cast<INT32>(Modulo(index + dir, rows));
  } while (index != start && !var->PossibleValue[index].strvalue);
  if (!var->PossibleValue[index].strvalue) return;  // no skin at all
  var->value = index + 1;
  var->string = var->PossibleValue[index].strvalue;
  if (var->func) var->func();
}

}  // namespace

void CV_RegisterVar(consvar_t *variable) {
  if (consvar_t *same = CV_FindVar(variable->name); same && !LUA_GiveWayToEngine(same)) {
    CONS_Printf("Variable %s is already defined\n", variable->name);
    return;
  }
  if (COM_Exists(variable->name) && !COM_GiveWayToVariable(variable->name)) {
    CONS_Printf("%s is a command name\n", variable->name);
    return;
  }

  if (variable->flags & CV_NETVAR) {
    variable->netid = NetIdOf(variable->name);
    // This search must come before the variable is linked, or it would find the variable itself.
    if (consvar_t *other = CV_FindNetVar(variable->netid); other && !LUA_GiveWayToEngine(other))
      I_Error("Variables %s and %s have same netid\n", variable->name, other->name);
  }

  if (!(variable->flags & CV_HIDEN)) {
    variable->next = consvar_vars;
    consvar_vars = variable;
  }
  variable->string = nullptr;
  // Setvalue frees any zstring that isn't null, so the field has to be cleared before the default
  // goes in.
  variable->zstring = nullptr;
  variable->changed = 0;

  if (variable->flags & CV_NOINIT) {
    const bool call = variable->flags & CV_CALL;
    // Setvalue calls func when CV_CALL is set, so the bit is taken out while the default is
    // applied and put back afterwards.
    variable->flags &= ~CV_CALL;
    Setvalue(variable, variable->defaultvalue, false);
    if (call) variable->flags |= CV_CALL;
  } else {
    Setvalue(variable, variable->defaultvalue, false);
  }

  // Applying the default went through Setvalue, which set this flag; registration doesn't count as
  // a change.
  variable->flags &= ~CV_MODIFIED;
}

std::string CV_RegisterRefusal(const consvar_t *variable) {
  const char *name = variable->name;
  if (CV_FindVar(name)) return std::string("Variable ") + name + " is already defined";
  if (COM_Exists(name)) return std::string(name) + " is a command name";
  if (variable->flags & CV_NETVAR)
    if (const consvar_t *other = CV_FindNetVar(NetIdOf(name)))
      return std::string("Variables ") + name + " and " + other->name + " have same netid";
  if (const CV_PossibleValue_t *pv = variable->PossibleValue) {
    const char *text = variable->defaultvalue;
    INT32 v = std::atoi(text);
    if (!v && text[0] != '0') v = NO_NUMBER;
    // A number outside a range is no reason to refuse, because Setvalue clamps it: "-5" fits
    // CV_Unsigned. A list has no clamping, so there a row must match.
    const bool fits = IsRange(pv) ? v != NO_NUMBER || !strcasecmp(text, "MIN") || !strcasecmp(text, "MAX")
                                  : FindListRow(pv, text, v) != nullptr;
    if (!fits) return std::string("Variable ") + name + " default value \"" + text + "\" is not a possible value";
  }
  return {};
}

consvar_t *CV_FindVar(const char *name) {
  for (consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if (!strcasecmp(name, cvar->name)) return cvar;
  return nullptr;
}

const char *CV_StringValue(const char *var_name) {
  const consvar_t *var = CV_FindVar(var_name);
  // The result is the variable's own text, not a copy; a later change may free it.
  return var ? var->string : "";
}

consvar_t *CV_FindNetVar(UINT16 netid) {
  for (consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if ((cvar->flags & CV_NETVAR) && cvar->netid == netid) return cvar;
  return nullptr;
}

void CV_SetCVar(consvar_t *var, const char *value, boolean stealth) {
  // Setting the text it already has, ignoring case, does nothing: no callback, no net command. "1"
  // on a variable showing "On" is a different text and does go through.
  if (!var || !var->string || !value || !strcasecmp(var->string, value)) return;

  if ((var == &cv_skin || var == &cv_playercolor) && !(cv_debug || devparm || multiplayer || netgame) &&
      (gamestate == GS_LEVEL || gamestate == GS_INTERMISSION))
    return;

  // Tested before CV_NOTINNET, so a variable with both flags takes the network path and never
  // reaches that check.
  if (var->flags & CV_NETVAR) {
    if (!server && adminplayer != consoleplayer) {
      CONS_Printf("Only the server or admin can change: %s %s\n", var->name, var->string);
      return;
    }
    if (netgame || multiplayer)
      SendNetVar(var, value, stealth);  // applied when it comes back, like everywhere
    else
      Setvalue(var, value, stealth);
    return;
  }

  if ((var->flags & CV_NOTINNET) && netgame) {
    CONS_Printf("This variable can't be changed while in netgame: %s %s\n", var->name, var->string);
    return;
  }

  Setvalue(var, value, stealth);
}

void CV_Set(consvar_t *var, const char *value) { CV_SetCVar(var, value, false); }

void CV_StealthSet(consvar_t *var, const char *value) { CV_SetCVar(var, value, true); }

void CV_SetValue(consvar_t *var, INT32 value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  CV_SetCVar(var, buf, false);
}

void CV_StealthSetValue(consvar_t *var, INT32 value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  CV_SetCVar(var, buf, true);
}

void CV_AddValue(consvar_t *var, INT32 increment) {
  // In this game type one step counts as 50. The product is taken unsigned because signed overflow
  // would be undefined.
  if (var == &cv_pointlimit && gametype == 3) increment = static_cast<INT32>(static_cast<UINT32>(increment) * 50u);

  const CV_PossibleValue_t *pv = var->PossibleValue;
  if (!pv) {
    CV_SetValue(var, WrapAdd(var->value, increment));
    var->changed = 1;
    return;
  }

  if (var == &cv_nextmap) {
    if (increment) StepNextMap(var, increment);
    else var->changed = 1;
    return;
  }

  if (!std::strcmp(pv[0].strvalue, "MIN")) {
    const INT64 min = pv[0].value;
    const INT64 max = pv[RowCount(pv) - 1].value;
    const INT64 span = max - min + 1;
    const INT64 next = static_cast<INT64>(var->value) + increment;
    // Steps wrap around the range: on CV_Natural, 1 - 1 = 0 lies one below the minimum and becomes
    // 999999999. The 64-bit sum can't overflow, and a range with its bounds reversed falls back to
    // min.
    CV_SetValue(var, span > 0 ? static_cast<INT32>(min + Modulo(next - min, span)) : static_cast<INT32>(min));
    var->changed = 1;
    return;
  }

  if (var == &cv_chooseskin && increment) {
    StepChooseSkin(var, increment);
    return;
  }

  const INT64 n = static_cast<INT64>(RowCount(pv));
  // If no row has the current value, current stays -1 and a step of 1 lands on row 0. If several
  // rows share the value, the last one counts. On CV_OnOff, a step of 1 from "On" gives Modulo(2,
  // 2) = 0, "Off".
  INT64 current = -1;
  for (INT64 i = 0; i < n; i++)
    if (pv[i].value == var->value) current = i;
  CV_Set(var, pv[Modulo(current + increment, n)].strvalue);
  var->changed = 1;
}

const char *CV_CompleteVar(const char *partial, INT32 skips) {
  const size_t len = std::strlen(partial);
  if (!len) return nullptr;
  // skips drops by one per match, so 0 returns the first match and 1 the second, newest variable
  // first. Unlike CV_FindVar, the prefix test respects case.
  for (const consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if (!std::strncmp(partial, cvar->name, len) && !skips--) return cvar->name;
  return nullptr;
}

void CV_ClearChangedFlags() {
  for (consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next) cvar->changed = 0;
}

boolean CV_IsSetToDefault(const consvar_t *v) { return !std::strcmp(v->string, v->defaultvalue); }

boolean CV_CheatsEnabled() {
  for (const consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if ((cvar->flags & CV_CHEAT) && std::strcmp(cvar->string, cvar->defaultvalue)) return true;
  return false;
}

// Stealth calls to Setvalue mean that no callback runs and nothing is sent.
void CV_ResetCheatNetVars() {
  for (consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if (cvar->flags & CV_CHEAT) Setvalue(cvar, cvar->defaultvalue, true);
}

// ---- Network ----

size_t CV_NetVarsSize() {
  // Starts with the 2 bytes of the count; a changed variable holding "On" adds 6. The filter and
  // sizes must match CV_SaveNetVars, which writes without checking for space.
  size_t size = 2;
  for (const consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if ((cvar->flags & CV_NETVAR) && std::strcmp(cvar->string, cvar->defaultvalue))
      size += 2 + std::strlen(cvar->string) + 1 + 1;
  return size;
}

void CV_SaveNetVars(UINT8 **p) {
  // The count is known after the loop, so its two bytes are left free and filled in at the end.
  // Variables at their default are left out, which works because CV_LoadNetVars resets them first.
  UINT8 *countpos = *p;
  UINT8 *q = countpos + 2;
  UINT16 count = 0;
  for (const consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next) {
    if (!(cvar->flags & CV_NETVAR) || !std::strcmp(cvar->string, cvar->defaultvalue)) continue;
    *q++ = static_cast<UINT8>(cvar->netid & 0xFF);
    *q++ = static_cast<UINT8>(cvar->netid >> 8);
    const size_t len = std::strlen(cvar->string) + 1;
    std::memcpy(q, cvar->string, len);
    q += len;
    *q++ = 0;
    count++;
  }
  countpos[0] = static_cast<UINT8>(count & 0xFF);
  countpos[1] = static_cast<UINT8>(count >> 8);
  *p = q;
}

boolean CV_LoadNetVars(UINT8 **p, const UINT8 *end) {
  serverloading = true;

  for (consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next)
    if (cvar->flags & CV_NETVAR) Setvalue(cvar, cvar->defaultvalue, true);

  const UINT8 *q = *p;
  bool ok = end - q >= 2;
  if (ok) {
    const UINT16 count = M_ReadU16(q);
    q += 2;
    for (UINT16 i = 0; i < count; i++) {
      UINT16 netid;
      const char *text;
      boolean stealth;
      // Records applied before a bad one keep their effect, and *p ends at the start of the bad
      // one.
      if (!ReadNetVarRecord(&q, end, &netid, &text, &stealth)) {
        ok = false;
        break;
      }
      ApplyNetVar(netid, text, stealth);
    }
  }
  if (!ok) CONS_Alert(CONS_WARNING, "The network variable block is cut short or malformed\n");

  *p = const_cast<UINT8 *>(q);
  serverloading = false;
  return ok;
}

void Got_NetVar(UINT8 **p, const UINT8 *end, INT32 playernum) {
  // The command carries no length: a record is never longer than the
  // largest one a sender can build, nor than what is left of its area. It
  // is read whole even when refused, so that the next command starts after
  // it and not inside it.
  const UINT8 *q = *p;
  const UINT8 *limit = static_cast<size_t>(end - q) < MAX_NETVAR_RECORD ? end : q + MAX_NETVAR_RECORD;
  UINT16 netid;
  const char *text;
  boolean stealth;
  if (!ReadNetVarRecord(&q, limit, &netid, &text, &stealth)) {
    CONS_Alert(CONS_WARNING, "Malformed netvar command received\n");
    NetXCmd_Malformed();
    return;
  }
  *p = const_cast<UINT8 *>(q);

  if (playernum != serverplayer && playernum != adminplayer && !serverloading) {
    // The number is checked before it is used as an index into player_names; a sender outside the
    // range is shown as "?" and not kicked.
    const bool known = playernum >= 0 && playernum < MAXPLAYERS;
    CONS_Alert(CONS_WARNING, "Illegal netvar command received from %s\n", known ? player_names[playernum] : "?");
    if (server && known) {
      const UINT8 kick[2] = {static_cast<UINT8>(playernum), KICK_SYNCHFAILURE};
      SendNetXCmd(XD_KICK, kick, sizeof kick);
    }
    return;
  }
  ApplyNetVar(netid, text, stealth);
}

// ---- Configuration lines ----

void CV_SaveVariables(FILE *f) {
  for (const consvar_t *cvar = consvar_vars; cvar; cvar = cvar->next) {
    if (!(cvar->flags & CV_SAVE)) continue;

    std::string text;
    // Setvalue stores a clamped value as its label, so the number is written instead: an integer
    // variable on CV_Unsigned set to "-3" is saved as "0".
    if (!std::strcmp(cvar->string, "MIN") || !std::strcmp(cvar->string, "MAX")) {
      text = std::to_string(cvar->value);
    } else {
      // A double quote or a line break inside the value would end the
      // quoted text when the file is run, and the rest would run as
      // commands: drop quotes, turn line breaks into blanks.
      for (const char *s = cvar->string; *s; s++) {
        if (*s == '"') continue;
        text += (*s == '\n' || *s == '\r') ? ' ' : *s;
      }
    }
    std::fprintf(f, "%s \"%s\"\n", cvar->name, text.c_str());
  }
}
