#include "lobject.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ldo.h"
#include "lstate.h"
#include "lstring.h"
#include "lvm.h"

const TValue luaO_nilobject_ = {}; // all zero: nil

// "^": computed in double precision, rounded to single precision, then
// truncated; results that are not finite or do not fit give INT32_MIN.
lua_Number luai_numpow(lua_Number a, lua_Number b) {
  double d = std::pow(static_cast<double>(a), static_cast<double>(b));
  if (!(std::fabs(d) < 3.0e38)) return INT32_MIN; // infinite, NaN or beyond float
  float f = static_cast<float>(d);
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<lua_Number>(f);
}

// Converts an integer into a "floating point byte": (eeeeexxx) meaning
// (1xxx) * 2^(eeeee - 1) when eeeee != 0, else xxx.
int luaO_int2fb(unsigned int x) {
  int e = 0; // exponent
  while (x >= 16) {
    x = (x + 1) >> 1;
    e++;
  }
  if (x < 8) return static_cast<int>(x);
  return ((e + 1) << 3) | (static_cast<int>(x) - 8);
}

int luaO_fb2int(int x) {
  int e = (x >> 3) & 31;
  if (e == 0) return x;
  uint64_t v = static_cast<uint64_t>((x & 7) + 8) << (e - 1);
  return v > static_cast<uint64_t>(MAX_INT) ? MAX_INT : static_cast<int>(v); // sizes beyond reach fail later
}

int luaO_log2(unsigned int x) {
  int l = -1;
  while (x >= 256) {
    l += 8;
    x >>= 8;
  }
  while (x) {
    l++;
    x >>= 1;
  }
  return l;
}

namespace {

// Hexadecimal reading as a 32-bit strtoul would do it: magnitudes beyond
// 32 bits clamp to 0xFFFFFFFF, a minus sign negates modulo 2^32.
uint32_t read_hex32(const char *s, char **endptr) {
  const char *p = s;
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = (*p++ == '-');
  errno = 0;
  unsigned long long v = std::strtoull(p, endptr, 16);
  if (*endptr == p) {
    *endptr = const_cast<char *>(s);
    return 0;
  }
  if (errno == ERANGE || v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  uint32_t r = static_cast<uint32_t>(v);
  return neg ? 0u - r : r;
}

} // namespace

int luaO_str2d(const char *s, lua_Number *result) {
  char *endptr;
  long v = std::strtol(s, &endptr, 10);
  if (endptr == s) return 0; // no digit: not a number
  // strtol is wider than 32 bits here: clamp explicitly.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *result = static_cast<lua_Number>(v);
  if (*endptr == 'x' || *endptr == 'X') {
    uint32_t h = read_hex32(s, &endptr);
    *result = static_cast<lua_Number>(h);
  }
  if (*endptr == '\0') return 1;
  while (std::isspace(static_cast<unsigned char>(*endptr))) endptr++;
  return *endptr == '\0';
}

namespace {

void format_into(std::string &out, const char *fmt, va_list argp);

void pushstr(lua_State *L, const char *str, size_t len) {
  setsvalue2s(L, L->top, luaS_newlstr(L, str, len));
  incr_top(L);
}

} // namespace

// Formats with %d, %f (both take an integer), %c, %s, %p and %%, and pushes
// the result as a string.
const char *luaO_pushvfstring(lua_State *L, const char *fmt, va_list argp) {
  std::string out;
  try {
    format_into(out, fmt, argp);
  } catch (const std::bad_alloc &) {
    luaD_throw(L, LUA_ERRMEM); // never let a C++ exception reach the host
  }
  pushstr(L, out.data(), out.size());
  return svalue(L->top - 1);
}

namespace {

void format_into(std::string &out, const char *fmt, va_list argp) {
  for (;;) {
    const char *e = std::strchr(fmt, '%');
    if (e == nullptr) break;
    out.append(fmt, static_cast<size_t>(e - fmt));
    switch (e[1]) {
    case 's': {
      const char *s = va_arg(argp, char *);
      out += s ? s : "(null)";
      break;
    }
    case 'c': out += static_cast<char>(va_arg(argp, int)); break;
    case 'd':
    case 'f': {
      char buff[LUAI_MAXNUMBER2STR];
      lua_number2str(buff, static_cast<lua_Number>(va_arg(argp, int)));
      out += buff;
      break;
    }
    case 'p': {
      char buff[4 * sizeof(void *) + 8];
      std::snprintf(buff, sizeof(buff), "%p", va_arg(argp, void *));
      out += buff;
      break;
    }
    case '%': out += '%'; break;
    default:
      out += '%';
      if (e[1] != '\0') out += e[1];
      break;
    }
    if (e[1] == '\0') {
      fmt = e + 1;
      break;
    }
    fmt = e + 2;
  }
  out += fmt;
}

} // namespace

const char *luaO_pushfstring(lua_State *L, const char *fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char *msg = luaO_pushvfstring(L, fmt, argp);
  va_end(argp);
  return msg;
}

// The printable name of a chunk: "=name" as is, "@file" shortened from the
// left, other text as [string "first line..."].
void luaO_chunkid(char *out, const char *source, size_t bufflen) {
  if (*source == '=') {
    std::strncpy(out, source + 1, bufflen);
    out[bufflen - 1] = '\0';
  } else if (*source == '@') {
    source++;
    bufflen -= sizeof(" '...' ");
    size_t l = std::strlen(source);
    std::strcpy(out, "");
    if (l > bufflen) {
      source += (l - bufflen); // get last part of file name
      std::strcat(out, "...");
    }
    std::strcat(out, source);
  } else {
    size_t len = std::strcspn(source, "\n\r"); // stop at first newline
    bufflen -= sizeof(" [string \"...\"] ");
    if (len > bufflen) len = bufflen;
    std::strcpy(out, "[string \"");
    if (source[len] != '\0') { // must truncate?
      std::strncat(out, source, len);
      std::strcat(out, "...");
    } else {
      std::strcat(out, source);
    }
    std::strcat(out, "\"]");
  }
}
