// String library: byte and case operations, patterns, and formatting.

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// Functions called from Lua scripts: they read strings from the interpreter's stack, build results
// there and return how many values they pushed. The pattern functions share one recursive
// backtracking matcher: init_match prepares a MatchState once per library call, then match is
// tried at successive start positions, with level and matchdepth cleared before each try while
// steps keeps adding up. Captures recorded during a successful try are pushed afterwards by
// push_captures. Formatting is separate: str_format cuts its format string into items and either
// appends them directly or runs them through snprintf. luaopen_string registers the functions and
// makes them reachable as methods of string values.
inline unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

// Relative string position: negative means from the end.
ptrdiff_t posrelat(ptrdiff_t pos, size_t len) {
  // With len 5, -1 becomes 5, while -7 becomes -1 and is raised to 0 below. Positions past the end
  // are not cut here, so callers clamp those themselves.
  if (pos < 0) pos += static_cast<ptrdiff_t>(len) + 1;
  return (pos >= 0) ? pos : 0;
}

int str_len(lua_State *L) {
  size_t l;
  luaL_checklstring(L, 1, &l);
  lua_pushinteger(L, static_cast<lua_Integer>(l));
  return 1;
}

// Positions are 1-based and inclusive, and out-of-range ones are clamped instead of raising an
// error. For "hello" with start -3 and the default end -1, posrelat gives 3 and 5, so three bytes
// from s + 2 are pushed: "llo".
int str_sub(lua_State *L) {
  size_t l;
  const char *s = luaL_checklstring(L, 1, &l);
  ptrdiff_t start = posrelat(luaL_checkinteger(L, 2), l);
  ptrdiff_t end = posrelat(luaL_optinteger(L, 3, -1), l);
  if (start < 1) start = 1;
  if (end > static_cast<ptrdiff_t>(l)) end = static_cast<ptrdiff_t>(l);
  if (start <= end)
    lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
  else
    lua_pushliteral(L, "");
  return 1;
}

// Reverses bytes, not characters, so a multibyte sequence comes out with its bytes in the opposite
// order.
int str_reverse(lua_State *L) {
  size_t l;
  luaL_Buffer b;
  const char *s = luaL_checklstring(L, 1, &l);
  luaL_buffinit(L, &b);
  while (l--) luaL_addchar(&b, s[l]);
  luaL_pushresult(&b);
  return 1;
}

int str_lower(lua_State *L) {
  size_t l;
  luaL_Buffer b;
  const char *s = luaL_checklstring(L, 1, &l);
  luaL_buffinit(L, &b);
  // The uchar step matters: std::tolower is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  for (size_t i = 0; i < l; i++) luaL_addchar(&b, static_cast<char>(std::tolower(uchar(s[i]))));
  luaL_pushresult(&b);
  return 1;
}

int str_upper(lua_State *L) {
  size_t l;
  luaL_Buffer b;
  const char *s = luaL_checklstring(L, 1, &l);
  luaL_buffinit(L, &b);
  for (size_t i = 0; i < l; i++) luaL_addchar(&b, static_cast<char>(std::toupper(uchar(s[i]))));
  luaL_pushresult(&b);
  return 1;
}

int str_rep(lua_State *L) {
  size_t l;
  luaL_Buffer b;
  const char *s = luaL_checklstring(L, 1, &l);
  int n = luaL_checkint(L, 2);
  if (l == 0) n = 0;  // nothing to repeat: skip the empty rounds
  luaL_buffinit(L, &b);
  for (; n > 0; n--) luaL_addlstring(&b, s, l);
  luaL_pushresult(&b);
  return 1;
}

// The default end is the already resolved start, so a call without a third argument yields at most
// one byte.
int str_byte(lua_State *L) {
  size_t l;
  const char *s = luaL_checklstring(L, 1, &l);
  ptrdiff_t posi = posrelat(luaL_optinteger(L, 2, 1), l);
  ptrdiff_t pose = posrelat(luaL_optinteger(L, 3, posi), l);
  if (posi <= 0) posi = 1;
  // posrelat never returns a negative number, so the cast to size_t keeps the value of pose.
  if (static_cast<size_t>(pose) > l) pose = static_cast<ptrdiff_t>(l);
  if (posi > pose) return 0;  // empty interval: return no values
  ptrdiff_t n = pose - posi + 1;
  // Must come before the cast to int below, which would otherwise narrow a count that does not
  // fit.
  if (n >= INT_MAX) luaL_error(L, "string slice too long");
  luaL_checkstack(L, static_cast<int>(n), "string slice too long");
  for (ptrdiff_t i = 0; i < n; i++) lua_pushinteger(L, uchar(s[posi + i - 1]));
  return static_cast<int>(n);
}

int str_char(lua_State *L) {
  // Counted before the buffer is used, because a luaL_Buffer may keep partial results on the stack
  // and so raise the top.
  int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; i++) {
    int c = luaL_checkint(L, i);
    // The round trip through unsigned char changes a value outside 0 to 255: 256 becomes 0 and -1
    // becomes 255, so both are rejected.
    luaL_argcheck(L, uchar(static_cast<char>(c)) == c, i, "invalid value");
    luaL_addchar(&b, static_cast<char>(uchar(static_cast<char>(c))));
  }
  luaL_pushresult(&b);
  return 1;
}

// ---------------------------------------------------------------------------
// Pattern matching

constexpr int CAP_UNFINISHED = -1;
// Stored in a capture's len. Both markers are negative, so they cannot be confused with a real
// length, which is zero or more.
constexpr int CAP_POSITION = -2;
constexpr char L_ESC = '%';
constexpr const char *SPECIALS = "^$*+?.([%-";
constexpr int LUA_MAXCAPTURES = 32;
// Nested matching calls allowed before "pattern too complex": keeps deep
// patterns from exhausting the native stack.
constexpr int MAX_MATCH_DEPTH = 200;
// The count hook cannot interrupt a library function, and a pattern with a
// few repetition items backtracks exponentially: one call may do this much
// matching work (match steps and scanned characters) before it fails.
constexpr long MAX_MATCH_STEPS = 20000000;


// Lives on the native stack for one library call. Entries of capture below level are in use; a len
// there is a length, CAP_UNFINISHED while the group is open, or CAP_POSITION for "()". The
// pointers refer to the subject string, which must stay reachable from Lua meanwhile.
struct MatchState {
  const char *src_init;  // start of the subject
  const char *src_end;   // end ('\0') of the subject
  lua_State *L;
  int level;             // total number of captures (finished or not)
  int matchdepth;        // nesting of match calls
  long steps;            // work done by this library call
  struct {
    const char *init;
    ptrdiff_t len;
  } capture[LUA_MAXCAPTURES];
};

// Declared early because the expansion and capture helpers recurse into it. It returns the end of
// the match in the subject, or null when the rest of the pattern does not match at s.
const char *match(MatchState *ms, const char *s, const char *p);

void count_steps(MatchState *ms, long n) {
  ms->steps += n;
  if (ms->steps > MAX_MATCH_STEPS) luaL_error(ms->L, "pattern too complex");
}

// Turns the digit character of a back reference into an index, '1' giving 0. "%0" gives -1 and is
// refused, as is a group that is still open, such as "(%1)".
int check_capture(MatchState *ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == CAP_UNFINISHED)
    return luaL_error(ms->L, "invalid capture index");
  return l;
}

// Searches from the newest capture down, so a ')' closes the innermost open group.
int capture_to_close(MatchState *ms) {
  int level = ms->level;
  for (level--; level >= 0; level--)
    if (ms->capture[level].len == CAP_UNFINISHED) return level;
  return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after one single-character item, which is where a repetition suffix
// would stand: for "[a-z]+" it is the '+', for "%d" the character after the 'd'.
const char *classEnd(MatchState *ms, const char *p) {
  switch (*p++) {
    case L_ESC:
      if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      // The test comes after the first step, so a ']' directly after '[' or "[^" is taken as a
      // member of the set: "[]]" matches a closing bracket.
      do {  // look for a ']'
        if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
        if (*(p++) == L_ESC && *p != '\0') p++;  // skip escapes (e.g. '%]')
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

// An upper-case class letter negates the class, so "%D" accepts every non-digit. A character that
// names no class stands for itself, which is how "%." matches a dot.
bool match_class(int c, int cl) {
  bool res;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
  }
  return std::isupper(cl) ? !res : res;
}

// Here p points at '[' and ec at the closing ']'. The result for a listed character is sig, and
// falling off the end gives the opposite, so one loop serves both "[...]" and "[^...]".
bool matchbracketclass(int c, const char *p, const char *ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;  // skip the '^'
  }
  while (++p < ec) {
    if (*p == L_ESC) {
      p++;
      if (match_class(c, uchar(*p))) return sig;
    } else if (*(p + 1) == '-' && (p + 2 < ec)) {
      // A '-' forms a range only with a character after it inside the set. In "[0-9]" p moves from
      // '0' to '9' and c is compared with both ends; in "[a-]" the '-' is an ordinary member.
      p += 2;
      if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
    } else if (uchar(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool singlematch(int c, const char *p, const char *ep) {
  switch (*p) {
    case '.': return true;  // matches any character
    case L_ESC: return match_class(c, uchar(*(p + 1)));
    case '[': return matchbracketclass(c, p, ep - 1);
    default: return uchar(*p) == c;
  }
}

// Here p points at the two delimiters of "%bxy". For "%b()" on "(a(b)c)d" the counter goes 1, 2,
// 1, 0 and the result points at the 'd'.
const char *matchbalance(MatchState *ms, const char *s, const char *p) {
  if (*p == 0 || *(p + 1) == 0) luaL_error(ms->L, "unbalanced pattern");
  if (*s != *p) return nullptr;
  int b = *p;
  int e = *(p + 1);
  int cont = 1;
  while (++s < ms->src_end) {
    // The closing delimiter is tested first, so with equal delimiters, as in "%b''", the second
    // one ends the match instead of nesting deeper.
    if (*s == e) {
      if (--cont == 0) return s + 1;
    } else if (*s == b) {
      cont++;
    }
  }
  return nullptr;  // the string ends out of balance
}

// Greedy repetition: counts how many characters fit, then gives them back one at a time until the
// rest of the pattern matches. For "a*ab" on "aaab", i starts at 3, where the rest fails, and
// succeeds at 2.
const char *max_expand(MatchState *ms, const char *s, const char *p, const char *ep) {
  ptrdiff_t i = 0;  // count of maximum expansions
  while ((s + i) < ms->src_end && singlematch(uchar(*(s + i)), p, ep)) i++;
  count_steps(ms, i);
  // try with the maximum repetitions, then fewer
  while (i >= 0) {
    const char *res = match(ms, (s + i), ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

// Lazy repetition: the rest of the pattern is tried first and one more character is taken only
// when it fails. No separate step count is needed, as each round goes through match.
const char *min_expand(MatchState *ms, const char *s, const char *p, const char *ep) {
  for (;;) {
    const char *res = match(ms, s, ep + 1);
    if (res != nullptr) return res;
    if (s < ms->src_end && singlematch(uchar(*s), p, ep))
      s++;  // try with one more repetition
    else
      return nullptr;
  }
}

// Opens a capture and matches the rest of the pattern inside this call, so that a failure can be
// undone here before the caller tries another way. The same holds for end_capture.
const char *start_capture(MatchState *ms, const char *s, const char *p, int what) {
  int level = ms->level;
  if (level >= LUA_MAXCAPTURES) luaL_error(ms->L, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char *res = match(ms, s, p);
  if (res == nullptr) ms->level--;  // undo the capture
  return res;
}

const char *end_capture(MatchState *ms, const char *s, const char *p) {
  int l = capture_to_close(ms);
  ms->capture[l].len = s - ms->capture[l].init;  // close the capture
  const char *res = match(ms, s, p);
  if (res == nullptr) ms->capture[l].len = CAP_UNFINISHED;  // undo the capture
  return res;
}

const char *match_capture(MatchState *ms, const char *s, int l) {
  l = check_capture(ms, l);
  size_t len = static_cast<size_t>(ms->capture[l].len);
  // The length check keeps memcmp within the subject. A position capture has a negative len, which
  // becomes a huge size_t, so a back reference to one does not match.
  if (static_cast<size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
    return s + len;
  return nullptr;
}

// Plain items advance s and p inside the loop; only captures, repetitions and '?' nest another
// match call. A long literal pattern therefore costs no depth, while many captures or repetitions
// in a row do.
const char *do_match(MatchState *ms, const char *s, const char *p) {
  for (;;) {
    switch (*p) {
      case '(':  // start a capture
        if (*(p + 1) == ')') return start_capture(ms, s, p + 2, CAP_POSITION);
        return start_capture(ms, s, p + 1, CAP_UNFINISHED);
      case ')':  // end a capture
        return end_capture(ms, s, p + 1);
      case L_ESC:
        switch (*(p + 1)) {
          case 'b':  // balanced string
            s = matchbalance(ms, s, p + 2);
            if (s == nullptr) return nullptr;
            p += 4;
            continue;
          case 'f': {  // frontier
            p += 2;
            if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char *ep = classEnd(ms, p);  // points to what is next
            // Before the first character a zero byte is assumed, and at the end *s reads the
            // terminating zero, so "%f[%w]" can match at the start of the subject and "%f[%W]" at
            // its end.
            char previous = (s == ms->src_init) ? '\0' : *(s - 1);
            if (matchbracketclass(uchar(previous), p, ep - 1) || !matchbracketclass(uchar(*s), p, ep - 1))
              return nullptr;
            p = ep;
            continue;
          }
          default:
            if (std::isdigit(uchar(*(p + 1)))) {  // back reference %0-9
              s = match_capture(ms, s, uchar(*(p + 1)));
              if (s == nullptr) return nullptr;
              p += 2;
              continue;
            }
            break;  // an ordinary escaped class
        }
        break;
      case '\0':  // end of the pattern
        return s;
      case '$':
        // A '$' anywhere but at the very end of the pattern falls through and is matched as an
        // ordinary character.
        if (*(p + 1) == '\0') return (s == ms->src_end) ? s : nullptr;  // anchored at the end
        break;
      default:
        break;
    }
    // a single character class, maybe followed by a repetition
    const char *ep = classEnd(ms, p);
    // The bound is tested first, so the terminating zero at src_end is not consumed as a
    // character, even by "." or "%z".
    bool m = s < ms->src_end && singlematch(uchar(*s), p, ep);
    switch (*ep) {
      case '?': {
        const char *res;
        // The version that takes the character gets a nested call, because it may fail; skipping
        // the item is the last choice and simply continues the loop.
        if (m && ((res = match(ms, s + 1, ep + 1)) != nullptr)) return res;
        p = ep + 1;
        continue;
      }
      case '*':
        return max_expand(ms, s, p, ep);
      case '+':
        // One occurrence is already matched by m, so the rest is handled like '*' from the next
        // character.
        return m ? max_expand(ms, s + 1, p, ep) : nullptr;
      case '-':
        return min_expand(ms, s, p, ep);
      default:
        if (!m) return nullptr;
        s++;
        p = ep;
        continue;
    }
  }
}

// The depth is lowered on success and failure alike. An error leaves it raised, which does no harm
// since the MatchState is abandoned with the call.
const char *match(MatchState *ms, const char *s, const char *p) {
  if (++ms->matchdepth > MAX_MATCH_DEPTH) luaL_error(ms->L, "pattern too complex");
  count_steps(ms, 1);
  const char *res = do_match(ms, s, p);
  ms->matchdepth--;
  return res;
}

const char *lmemfind(MatchState *ms, const char *s1, size_t l1, const char *s2, size_t l2) {
  if (l2 == 0) return s1;  // the empty string is everywhere
  if (l2 > l1) return nullptr;
  l2--;  // the first character is found with memchr
  // From here l1 counts the possible start positions, so a hit always leaves room for the whole of
  // s2. Searching "abc" in "ababc" gives 3 starts: the one at offset 0 fails on the rest, and the
  // one at offset 2 succeeds.
  l1 = l1 - l2;
  const char *init;
  while (l1 > 0 && (init = static_cast<const char *>(std::memchr(s1, *s2, l1))) != nullptr) {
    count_steps(ms, static_cast<long>(init - s1) + static_cast<long>(l2) + 1);
    init++;  // the first character matches
    if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
    l1 -= static_cast<size_t>(init - s1);
    s1 = init;
  }
  return nullptr;
}

// When the pattern has no captures, index 0 stands for the whole match from s to e. That lets "%1"
// in a gsub replacement, and a table lookup, work without parentheses in the pattern.
void push_onecapture(MatchState *ms, int i, const char *s, const char *e) {
  if (i >= ms->level) {
    if (i == 0)  // no captures: the whole match
      lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
    else
      luaL_error(ms->L, "invalid capture index");
    return;
  }
  ptrdiff_t l = ms->capture[i].len;
  // Reached when a pattern such as "(a" matches without closing its group; the matcher itself does
  // not complain about it.
  if (l == CAP_UNFINISHED) luaL_error(ms->L, "unfinished capture");
  if (l == CAP_POSITION)
    lua_pushinteger(ms->L, static_cast<lua_Integer>(ms->capture[i].init - ms->src_init + 1));
  else
    lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

// A null s means the whole match is not wanted as a substitute for missing captures. str_find_aux
// passes null for find, which has already pushed the start and end positions.
int push_captures(MatchState *ms, const char *s, const char *e) {
  int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
  luaL_checkstack(ms->L, nlevels, "too many captures");
  for (int i = 0; i < nlevels; i++) push_onecapture(ms, i, s, e);
  return nlevels;
}

void init_match(MatchState *ms, lua_State *L, const char *s, size_t ls) {
  ms->L = L;
  ms->src_init = s;
  ms->src_end = s + ls;
  ms->level = 0;
  ms->matchdepth = 0;
  ms->steps = 0;
}

// A start position past the end is moved to the end, so finding an empty string in "abc" from
// position 10 returns 4 and 3: an empty range after the last character.
int str_find_aux(lua_State *L, bool find) {
  size_t l1, l2;
  const char *s = luaL_checklstring(L, 1, &l1);
  const char *p = luaL_checklstring(L, 2, &l2);
  ptrdiff_t init = posrelat(luaL_optinteger(L, 3, 1), l1) - 1;
  if (init < 0)
    init = 0;
  else if (static_cast<size_t>(init) > l1)
    init = static_cast<ptrdiff_t>(l1);
  if (find && (lua_toboolean(L, 4) || std::strpbrk(p, SPECIALS) == nullptr)) {
    // a plain search
    MatchState ms;
    init_match(&ms, L, s, l1);
    const char *s2 = lmemfind(&ms, s + init, l1 - static_cast<size_t>(init), p, l2);
    if (s2) {
      lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + 1));
      lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + static_cast<ptrdiff_t>(l2)));
      return 2;
    }
  } else {
    MatchState ms;
    bool anchor = (*p == '^');
    if (anchor) p++;
    const char *s1 = s + init;
    init_match(&ms, L, s, l1);
    // The increment in the condition also allows a try at src_end itself, where an empty match or
    // "$" can still succeed. An anchored pattern gets exactly one try.
    do {
      ms.level = 0;
      ms.matchdepth = 0;
      const char *res = match(&ms, s1, p);
      if (res != nullptr) {
        if (find) {
          lua_pushinteger(L, static_cast<lua_Integer>(s1 - s + 1));  // start
          lua_pushinteger(L, static_cast<lua_Integer>(res - s));     // end
          return push_captures(&ms, nullptr, nullptr) + 2;
        }
        return push_captures(&ms, s1, res);
      }
    } while (s1++ < ms.src_end && !anchor);
  }
  lua_pushnil(L);  // not found
  return 1;
}

int str_find(lua_State *L) { return str_find_aux(L, true); }

int str_match(lua_State *L) { return str_find_aux(L, false); }

// One step of the iterator. Its closure holds the subject, the pattern and the offset where the
// next search starts; the two string upvalues keep the pointers used here valid. Each step has its
// own MatchState, so the work limit applies to a step, not to the entire iteration.
int gmatch_aux(lua_State *L) {
  MatchState ms;
  size_t ls;
  const char *s = lua_tolstring(L, lua_upvalueindex(1), &ls);
  const char *p = lua_tostring(L, lua_upvalueindex(2));
  init_match(&ms, L, s, ls);
  for (const char *src = s + lua_tointeger(L, lua_upvalueindex(3)); src <= ms.src_end; src++) {
    ms.level = 0;
    ms.matchdepth = 0;
    const char *e = match(&ms, src, p);
    if (e != nullptr) {
      lua_Integer newstart = static_cast<lua_Integer>(e - s);
      if (e == src) newstart++;  // an empty match moves on at least one position
      lua_pushinteger(L, newstart);
      lua_replace(L, lua_upvalueindex(3));
      return push_captures(&ms, src, e);
    }
  }
  return 0;  // not found
}

int gmatch(lua_State *L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  // Drops extra arguments, so that exactly the subject, the pattern and the starting offset 0
  // become the three upvalues.
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, gmatch_aux, 3);
  return 1;
}

int gfind_renamed(lua_State *L) { return luaL_error(L, "'string.gfind' was renamed to 'string.gmatch'"); }

// Expands a replacement string: "%0" is the whole match, "%1" to "%9" are captures, and '%' before
// another character yields that character. With the replacement "<%1>" and a capture "ab", "<ab>"
// is appended.
void add_s(MatchState *ms, luaL_Buffer *b, const char *s, const char *e) {
  size_t l;
  const char *news = lua_tolstring(ms->L, 3, &l);
  for (size_t i = 0; i < l; i++) {
    if (news[i] != L_ESC) {
      luaL_addchar(b, news[i]);
      continue;
    }
    i++;  // skip the escape
    if (!std::isdigit(uchar(news[i]))) {
      luaL_addchar(b, news[i]);
    } else if (news[i] == '0') {
      luaL_addlstring(b, s, static_cast<size_t>(e - s));
    } else {
      push_onecapture(ms, news[i] - '1', s, e);
      luaL_addvalue(b);  // add the capture to the result
    }
  }
}

// Appends the replacement for one match. Index 3 is absolute, so it still finds the replacement
// argument when the buffer has put pieces on the stack; the value to append is always on top.
void add_value(MatchState *ms, luaL_Buffer *b, const char *s, const char *e) {
  lua_State *L = ms->L;
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      add_s(ms, b, s, e);
      return;
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      int n = push_captures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      push_onecapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:
      break;
  }
  if (!lua_toboolean(L, -1)) {  // nil or false: keep the original text
    lua_pop(L, 1);
    lua_pushlstring(L, s, static_cast<size_t>(e - s));
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
}

int str_gsub(lua_State *L) {
  size_t srcl;
  const char *src = luaL_checklstring(L, 1, &srcl);
  const char *p = luaL_checkstring(L, 2);
  int tr = lua_type(L, 3);
  // The default limit is one more than the length, as an empty pattern can match before each
  // character and once at the end: replacing "" by "-" in "abc" gives "-a-b-c-" and 4.
  int max_s = luaL_optint(L, 4, static_cast<int>(srcl < INT_MAX ? srcl + 1 : INT_MAX));
  bool anchor = (*p == '^');
  if (anchor) p++;
  int n = 0;
  MatchState ms;
  luaL_Buffer b;
  luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                "string/function/table expected");
  luaL_buffinit(L, &b);
  init_match(&ms, L, src, srcl);
  while (n < max_s) {
    ms.level = 0;
    ms.matchdepth = 0;
    const char *e = match(&ms, src, p);
    if (e) {
      n++;
      add_value(&ms, &b, src, e);
    }
    // After an empty match or none, one character is copied so that the loop advances; at the end
    // of the subject it stops. Thus "%w*" on "abc" matches twice, first the whole word and then
    // the empty string at the end.
    if (e && e > src) {  // non-empty match: go on after it
      src = e;
    } else if (src < ms.src_end) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  // Copies what was not scanned, which is left over when the limit is reached or the pattern is
  // anchored.
  luaL_addlstring(&b, src, static_cast<size_t>(ms.src_end - src));
  luaL_pushresult(&b);
  lua_pushinteger(L, n);  // the number of substitutions
  return 2;
}

// ---------------------------------------------------------------------------
// string.format

constexpr const char FLAGS[] = "-+ #0";
// Longest item: '%' flags width '.' precision, the length letter and the
// conversion letter.
constexpr size_t MAX_FORMAT = sizeof(FLAGS) + 2 + 1 + 2 + 3;
// Largest text of one item: 99 digits of width or precision plus a number.
constexpr size_t MAX_ITEM = 512;

// Writes the string as a Lua literal that reads back to the same bytes. A newline stays a real
// newline behind a backslash.
void addquoted(lua_State *L, luaL_Buffer *b, int arg) {
  size_t l;
  const char *s = luaL_checklstring(L, arg, &l);
  luaL_addchar(b, '"');
  while (l--) {
    switch (*s) {
      case '"':
      case '\\':
      case '\n':
        luaL_addchar(b, '\\');
        luaL_addchar(b, *s);
        break;
      case '\r':
        luaL_addlstring(b, "\\r", 2);
        break;
      case '\0':
        // All three digits are written, so a digit that follows in the string is not read as part
        // of the escape.
        luaL_addlstring(b, "\\000", 4);
        break;
      default:
        luaL_addchar(b, *s);
        break;
    }
    s++;
  }
  luaL_addchar(b, '"');
}

// Copies one item into form as a C format, adding the '%' that the caller has already passed.
// Returns the address of the conversion letter, which the caller checks. The limits on flags and
// digits keep form within MAX_FORMAT.
const char *scanformat(lua_State *L, const char *strfrmt, char *form) {
  const char *p = strfrmt;
  while (*p != '\0' && std::strchr(FLAGS, *p) != nullptr) p++;  // skip the flags
  // sizeof counts the terminating zero, so the limit is 6 and up to five flags pass.
  if (static_cast<size_t>(p - strfrmt) >= sizeof(FLAGS)) luaL_error(L, "invalid format (repeated flags)");
  if (std::isdigit(uchar(*p))) p++;  // width: at most two digits
  if (std::isdigit(uchar(*p))) p++;
  if (*p == '.') {
    p++;
    if (std::isdigit(uchar(*p))) p++;  // precision: at most two digits
    if (std::isdigit(uchar(*p))) p++;
  }
  if (std::isdigit(uchar(*p))) luaL_error(L, "invalid format (width or precision too long)");
  *(form++) = '%';
  size_t n = static_cast<size_t>(p - strfrmt) + 1;
  std::memcpy(form, strfrmt, n);
  form[n] = '\0';
  return p;
}

// Puts the length letter 'l' before the conversion letter, which ends `form`.
void addintlen(char *form) {
  size_t l = std::strlen(form);
  char conversion = form[l - 1];
  form[l - 1] = 'l';
  form[l] = conversion;
  form[l + 1] = '\0';
}

// The two commonest items without flags, width or precision, written
// without the C library's formatting: "%d" (or "%i") and "%s". Returns
// false for any other conversion.
bool add_plain_item(lua_State *L, luaL_Buffer *b, char conversion, int arg) {
  // The caller passes the character right after '%', so "%5d" arrives here as '5' and is left to
  // the general path.
  if (conversion == 'd' || conversion == 'i') {
    char buff[LUAI_MAXNUMBER2STR];
    int len = lua_number2str(buff, luaL_checknumber(L, arg));
    luaL_addlstring(b, buff, static_cast<size_t>(len));
    return true;
  }
  if (conversion == 's') {
    size_t l;
    const char *s = luaL_checklstring(L, arg, &l);
    if (l >= 100) { // a long string is copied whole
      lua_pushvalue(L, arg);
      luaL_addvalue(b);
    } else { // as "%s" prints it: up to the first zero byte
      luaL_addlstring(b, s, std::strlen(s));
    }
    return true;
  }
  return false;
}

int str_format(lua_State *L) {
  // Taken before the buffer can add stack slots, so a missing argument is told apart from a buffer
  // piece.
  int top = lua_gettop(L);
  int arg = 1;
  size_t sfl;
  const char *strfrmt = luaL_checklstring(L, arg, &sfl);
  const char *strfrmt_end = strfrmt + sfl;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (strfrmt < strfrmt_end) {
    if (*strfrmt != L_ESC) {
      luaL_addchar(&b, *strfrmt++);
      continue;
    }
    if (*++strfrmt == L_ESC) {
      luaL_addchar(&b, *strfrmt++);  // %%
      continue;
    }
    // a format item
    char form[MAX_FORMAT];
    char buff[MAX_ITEM];
    int len;  // length of the item's text (a %c of 0 is one byte)
    if (++arg > top) luaL_argerror(L, arg, "no value");
    if (add_plain_item(L, &b, *strfrmt, arg)) {
      strfrmt++;
      continue;
    }
    strfrmt = scanformat(L, strfrmt, form);
    switch (*strfrmt++) {
      case 'c':
        len = std::snprintf(buff, sizeof buff, form, static_cast<int>(luaL_checknumber(L, arg)));
        break;
      case 'd':
      case 'i':
        // numbers are 32-bit: passed as a long of that value
        addintlen(form);
        len = std::snprintf(buff, sizeof buff, form, static_cast<long>(luaL_checknumber(L, arg)));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        // The value is cut to 32 bits before it is widened to match the 'l', so it has at most
        // eight hex digits even where long has 64 bits.
        addintlen(form);
        len = std::snprintf(buff, sizeof buff, form,
                            static_cast<unsigned long>(static_cast<uint32_t>(luaL_checknumber(L, arg))));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        len = std::snprintf(buff, sizeof buff, form, static_cast<double>(luaL_checknumber(L, arg)));
        break;
      case 'q':
        addquoted(L, &b, arg);
        continue;  // the text is already in the buffer
      case 's': {
        size_t l;
        const char *s = luaL_checklstring(L, arg, &l);
        // The width is at most 99, so it could not pad a string this long. Strings that go to
        // snprintf are shorter than 100 bytes or limited by a precision of at most 99, and so fit
        // in buff.
        if (!std::strchr(form, '.') && l >= 100) {
          // no precision and a long string: copy it whole
          lua_pushvalue(L, arg);
          luaL_addvalue(&b);
          continue;
        }
        len = std::snprintf(buff, sizeof buff, form, s);
        break;
      }
      default:
        return luaL_error(L, "invalid option '%%%c' to 'format'", *(strfrmt - 1));
    }
    luaL_addlstring(&b, buff, static_cast<size_t>(len));
  }
  luaL_pushresult(&b);
  return 1;
}

// luaL_register reads entries up to the null pair, which must stay last.
const luaL_Reg strlib[] = {
  {"byte", str_byte},
  {"char", str_char},
  {"find", str_find},
  {"format", str_format},
  {"gfind", gfind_renamed},
  {"gmatch", gmatch},
  {"gsub", str_gsub},
  {"len", str_len},
  {"lower", str_lower},
  {"match", str_match},
  {"rep", str_rep},
  {"reverse", str_reverse},
  {"sub", str_sub},
  {"upper", str_upper},
  {nullptr, nullptr}
};

// All strings share one metatable whose __index is the string table.
void createmetatable(lua_State *L) {
  // Expects the string table on top of the stack and leaves it there. The metatable belongs to the
  // string type, not to one value, so setting it through a single string reaches them all; s:len()
  // then finds its function through __index.
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "");
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);  // set it as the metatable of strings
  lua_pop(L, 1);
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");  // __index is the string table
  lua_pop(L, 1);
}

} // namespace

int luaopen_string(lua_State *L) {
  // Leaves the library table on the stack, which createmetatable needs and which is then the one
  // returned value.
  luaL_register(L, LUA_STRLIBNAME, strlib);
  createmetatable(L);
  return 1;
}
