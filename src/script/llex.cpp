// Lexical analyser of the script language.
//
// Besides the usual Lua 5.1 tokens it knows the reserved word "continue",
// the operators "<<", ">>", "^^", "!" (same as "~") and "!=" (same as "~="),
// C-style comments, the escapes \x and \u, string interpolation with \$ and
// the pseudo-variable token "$" followed by an optional number.

#include "llex.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstring>

#include "ldo.h"
#include "lparser.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"

namespace {

// Turns the character stream into tokens for the parser. luaX_setinput primes a single current
// character; luaX_next then asks read_token, and through it llex, for each token, unless a
// look-ahead is waiting. Readers gather text in the shared buffer ls->buff, which llex empties at
// the start of a token, and hand strings and numbers back through SemInfo. Interpolated strings
// are split into several tokens joined by "..", using the queued token and the interpolations
// counter. Errors leave through luaX_lexerror, which throws and does not return.
constexpr size_t MAX_BUFFER_SIZE = ~size_t(0) / 2;
constexpr int MIN_BUFFER = 32;
constexpr int MAX_LINES = 0x7ffffffe;
// Lexical messages show at most this many bytes of the chunk name.
constexpr size_t MAX_SOURCE_SHOWN = 80;

} // namespace

// The order is part of the contract: a token's text is found at token - FIRST_RESERVED, and the
// first NUM_RESERVED entries are registered as reserved words. A new token must take the same
// position here and in the token numbering.
const char *const luaX_tokens[] = {
  "and", "break", "continue", "do", "else", "elseif",
  "end", "false", "for", "function", "if", "in", "local", "nil",
  "not", "or", "repeat", "return", "then", "true", "until", "while",
  "..", "...", "==", ">=", "<=", "~=", "<number>", "<name>",
  "<string>", "<eof>", "<<", ">>", "^^",
  nullptr
};

// The 2 covers the inclusive end of the range and the closing nullptr. It catches a missing or
// extra entry, but not two entries in the wrong order.
static_assert(sizeof(luaX_tokens) / sizeof(luaX_tokens[0]) == TK_XOR - FIRST_RESERVED + 2);

namespace {

void next(LexState *ls) { ls->current = zgetc(ls->z); }

bool currIsNewline(const LexState *ls) { return ls->current == '\n' || ls->current == '\r'; }

// Appends one character to the token buffer, doubling it when full: with 32 bytes used of 32, the
// next character makes it 64. Doubling relies on a nonzero size, which luaX_setinput establishes.
// Resizing may move the storage, so pointers into the buffer must not be held across a call.
void save(LexState *ls, int c) {
  Mbuffer *b = ls->buff;
  if (luaZ_bufflen(b) + 1 > luaZ_sizebuffer(b)) {
    // Checked before doubling, so that the multiplication by 2 cannot wrap around size_t.
    if (luaZ_sizebuffer(b) >= MAX_BUFFER_SIZE)
      luaX_lexerror(ls, "lexical element too long", 0);
    size_t newsize = luaZ_sizebuffer(b) * 2;
    luaZ_resizebuffer(ls->L, b, newsize);
  }
  b->buffer[b->n++] = static_cast<char>(c);
}

void save_and_next(LexState *ls) {
  save(ls, ls->current);
  next(ls);
}

// Names, strings and numbers are shown as the raw text gathered so far, so this depends on the
// buffer still holding the token. The added '\0' ends the text for "%s" and stays counted in the
// buffer.
const char *txtToken(LexState *ls, int token) {
  switch (token) {
    case TK_NAME:
    case TK_STRING:
    case TK_NUMBER:
      save(ls, '\0');
      return luaZ_buffer(ls->buff);
    default:
      return luaX_token2str(ls, token);
  }
}

// Skips one line break; "\n\r" and "\r\n" count as one.
void inclinenumber(LexState *ls) {
  int old = ls->current;
  next(ls);
  // Only a different second character belongs to the same break: "\r\n" adds one line, while
  // "\n\n" is left to add two.
  if (currIsNewline(ls) && ls->current != old) next(ls);
  if (++ls->linenumber >= MAX_LINES) luaX_syntaxerror(ls, "chunk has too many lines");
}

// Consumes the current character into the buffer if it is one of set, otherwise leaves the input
// untouched. The end of input is ruled out first because it is not a character to search for.
bool check_next(LexState *ls, const char *set) {
  if (ls->current == EOZ || !std::strchr(set, ls->current)) return false;
  save_and_next(ls);
  return true;
}

void buffreplace(LexState *ls, char from, char to) {
  size_t n = luaZ_bufflen(ls->buff);
  char *p = luaZ_buffer(ls->buff);
  while (n--)
    if (p[n] == from) p[n] = to;
}

// Second attempt at a numeral, with the decimal point of the current locale. If that is a comma,
// "3.14" is retried as "3,14". The new point stays in ls->decpoint, so later numerals use it on
// their first attempt.
void trydecpoint(LexState *ls, SemInfo *seminfo) {
  // The numeral did not convert; the locale may use another decimal point.
  char old = ls->decpoint;
  const lconv *cv = std::localeconv();
  ls->decpoint = (cv && cv->decimal_point[0]) ? cv->decimal_point[0] : '.';
  buffreplace(ls, old, ls->decpoint);
  if (!luaO_str2d(luaZ_buffer(ls->buff), &seminfo->r)) {
    // Put the '.' back so that the error message shows the numeral as it was written.
    buffreplace(ls, ls->decpoint, '.');
    luaX_lexerror(ls, "malformed number", TK_NUMBER);
  }
}

// Gathers generously and lets luaO_str2d judge the result: "3..2" or "12ab" is taken whole and
// then rejected as one malformed number, not split into tokens. The caller guarantees that the
// current character is a digit; a leading '.' may already be in the buffer.
void read_numeral(LexState *ls, SemInfo *seminfo) {
  do {
    save_and_next(ls);
  } while (std::isdigit(ls->current) || ls->current == '.');
  // A sign belongs to the numeral only directly after the exponent letter, so "3e-2" is one number
  // but "3-2" is three tokens.
  if (check_next(ls, "Ee")) check_next(ls, "+-");
  while (std::isalnum(ls->current) || ls->current == '_') save_and_next(ls);
  save(ls, '\0');
  buffreplace(ls, '.', ls->decpoint);
  if (!luaO_str2d(luaZ_buffer(ls->buff), &seminfo->r)) trydecpoint(ls, seminfo);
}

// After a '[' or ']': counts the '=' signs that follow. Returns the count
// when the same bracket closes them, else -count - 1.
int skip_sep(LexState *ls) {
  int count = 0;
  int s = ls->current;
  save_and_next(ls);
  while (ls->current == '=') {
    save_and_next(ls);
    count++;
  }
  // The negative form keeps failures distinct from level 0: "[[" gives 0, "[==[" gives 2, a lone
  // "[" gives -1 and "[=x" gives -2. The second bracket is not consumed.
  return (ls->current == s) ? count : (-count) - 1;
}

// Shared by long strings and long comments; a null seminfo means a comment, whose text is dropped.
// sep is the number of '=' signs, which the closing bracket must match. On entry the current
// character is the second '['.
void read_long_string(LexState *ls, SemInfo *seminfo, int sep) {
  save_and_next(ls);  // second '['
  if (currIsNewline(ls)) inclinenumber(ls);  // a first line break is skipped
  for (;;) {
    switch (ls->current) {
      case EOZ:
        luaX_lexerror(ls, seminfo ? "unfinished long string" : "unfinished long comment", TK_EOS);
      case '[':
        if (skip_sep(ls) == sep) {
          save_and_next(ls);
          // Only level 0 refuses a nested opening; with "[=[" and higher levels the inner bracket
          // is ordinary text.
          if (sep == 0) luaX_lexerror(ls, "nesting of [[...]] is deprecated", '[');
        }
        break;
      case ']':
        // On a mismatch the character that stopped skip_sep is still current and is examined
        // afresh. In "]=]]" the first ']' starts a level 1 closer, and the second can still begin
        // the "]]" that ends a level 0 string.
        if (skip_sep(ls) == sep) {
          save_and_next(ls);
          // The buffer holds both delimiters, each 2 + sep long. For "[==[abc]==]" that is 11
          // characters, so the text starts at 4 and has 11 - 8 = 3.
          if (seminfo)
            seminfo->ts = luaX_newstring(ls, luaZ_buffer(ls->buff) + (2 + sep),
                                         luaZ_bufflen(ls->buff) - 2 * (2 + sep));
          return;
        }
        break;
      case '\n':
      case '\r':
        // Every line break form is stored as a single '\n', so the string does not depend on the
        // line endings of the source.
        save(ls, '\n');
        inclinenumber(ls);
        if (!seminfo) luaZ_resetbuffer(ls->buff);  // comments need no text
        break;
      default:
        if (seminfo)
          save_and_next(ls);
        else
          next(ls);
    }
  }
}

// Skips a /* ... */ comment; the "/*" is already consumed.
void skip_block_comment(LexState *ls) {
  for (;;) {
    switch (ls->current) {
      case EOZ:
        luaX_lexerror(ls, "unterminated long comment", TK_EOS);
      case '\n':
      case '\r':
        inclinenumber(ls);
        break;
      case '*':
        next(ls);
        if (ls->current == '/') {
          next(ls);
          return;
        }
        break;
      default:
        next(ls);
    }
  }
}

// Expects a character already accepted by isxdigit; others give meaningless values.
int hexvalue(int c) {
  if (std::isdigit(c)) return c - '0';
  return (std::tolower(c) - 'a') + 10;
}

// \x followed by two digits (one byte) or four digits (two bytes, high first).
void read_hex_escape(LexState *ls) {
  next(ls);  // skip 'x'
  unsigned value = 0;
  int digits = 0;
  while (std::isxdigit(ls->current)) {
    // All hex digits that follow are taken, so "\x41" directly followed by a letter such as 'b'
    // counts as three digits and fails instead of ending after two.
    if (++digits > 4) luaX_lexerror(ls, "escape sequence wrong size (2 or 4 digits)", TK_STRING);
    value = value * 16 + static_cast<unsigned>(hexvalue(ls->current));
    next(ls);
  }
  if (digits == 2) {
    save(ls, static_cast<int>(value));
  } else if (digits == 4) {
    // For "\x4142" the bytes stored are 0x41, then 0x42.
    save(ls, static_cast<int>(value >> 8));
    save(ls, static_cast<int>(value & 0xff));
  } else {
    luaX_lexerror(ls, "escape sequence wrong size (2 or 4 digits)", TK_STRING);
  }
}

// \u followed by four or six digits: the code point stored as UTF-8.
void read_unicode_escape(LexState *ls) {
  next(ls);  // skip 'u'
  uint32_t c = 0;
  int digits = 0;
  // Reading up to seven digits lets an overlong escape be noticed and rejected, while c still fits
  // in 32 bits.
  while (digits < 7 && std::isxdigit(ls->current)) {
    c = c * 16 + static_cast<uint32_t>(hexvalue(ls->current));
    digits++;
    next(ls);
  }
  if (digits != 4 && digits != 6)
    luaX_lexerror(ls, "escape sequence wrong size (4 or 6 digits)", TK_STRING);
  if (c <= 0x7f) {
    save(ls, static_cast<int>(c));
  } else if (c <= 0x7ff) {
    save(ls, static_cast<int>(0xc0 | (c >> 6)));
    save(ls, static_cast<int>(0x80 | (c & 0x3f)));
  } else if (c <= 0xffff) {
    save(ls, static_cast<int>(0xe0 | (c >> 12)));
    save(ls, static_cast<int>(0x80 | ((c >> 6) & 0x3f)));
    save(ls, static_cast<int>(0x80 | (c & 0x3f)));
  } else if (c <= 0x1fffff) {
    save(ls, static_cast<int>(0xf0 | (c >> 18)));
    save(ls, static_cast<int>(0x80 | ((c >> 12) & 0x3f)));
    save(ls, static_cast<int>(0x80 | ((c >> 6) & 0x3f)));
    save(ls, static_cast<int>(0x80 | (c & 0x3f)));
  } else {
    // Reached by six-digit values above 0x1fffff, which do not fit the 21 bits of the four-byte
    // form.
    luaX_lexerror(ls, "escape sequence too large", TK_STRING);
  }
}

// Takes one to three digits: "\65" and "\065" both store 65, and in "\1234" the '4' stays ordinary
// text. The caller has checked the first digit.
void read_decimal_escape(LexState *ls) {
  int c = 0;
  int i = 0;
  do {
    c = 10 * c + (ls->current - '0');
    next(ls);
  } while (++i < 3 && std::isdigit(ls->current));
  if (c > UCHAR_MAX) luaX_lexerror(ls, "escape sequence too large", TK_STRING);
  save(ls, c);
}

// Reads a quoted string. Inside double quotes, \$ ends the piece read so
// far and opens an interpolation: the text after it is read as ordinary
// tokens, preceded by a queued "..".
void read_string(LexState *ls, int del, SemInfo *seminfo) {
  save_and_next(ls);  // opening delimiter
  while (ls->current != del) {
    switch (ls->current) {
      case EOZ:
        luaX_lexerror(ls, "unfinished string", TK_EOS);
      case '\n':
      case '\r':
        luaX_lexerror(ls, "unfinished string", TK_STRING);
      case '\\': {
        next(ls);  // skip the backslash
        int c;
        switch (ls->current) {
          case 'a': c = '\a'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'v': c = '\v'; break;
          case '\n':
          case '\r':
            save(ls, '\n');
            inclinenumber(ls);
            continue;
          case EOZ:
            // Here and in the cases below, continue restarts the while loop, skipping the shared
            // save and next at the end, because those cases have dealt with their own input.
            continue;  // the loop then reports the unfinished string
          case 'x':
            read_hex_escape(ls);
            continue;
          case 'u':
            read_unicode_escape(ls);
            continue;
          case '$':
            if (del == '"') {
              next(ls);
              // Only the opening quote is in the buffer to be dropped, since no closing one was
              // read. For "a\$b\c" in double quotes the tokens are the string a, "..", the name b,
              // ".." and the string c.
              seminfo->ts = luaX_newstring(ls, luaZ_buffer(ls->buff) + 1, luaZ_bufflen(ls->buff) - 1);
              ls->interpolations++;
              ls->queued.token = TK_CONCAT;
              return;
            }
            save_and_next(ls);
            continue;
          default:
            if (std::isdigit(ls->current))
              read_decimal_escape(ls);
            else
              save_and_next(ls);  // \\, \", \' and any other character
            continue;
        }
        save(ls, c);
        next(ls);
        continue;
      }
      default:
        save_and_next(ls);
    }
  }
  // The delimiter is saved too, so the length below drops two characters; an empty string gives
  // length 0.
  save_and_next(ls);  // closing delimiter
  seminfo->ts = luaX_newstring(ls, luaZ_buffer(ls->buff) + 1, luaZ_bufflen(ls->buff) - 2);
}

// "$" followed by decimal digits, accumulated with wrap-around.
void read_pseudo_variable(LexState *ls, SemInfo *seminfo) {
  // A bare "$" yields 0. Unsigned arithmetic keeps the value modulo 2^32, so 4294967296 also
  // yields 0.
  uint32_t value = 0;
  next(ls);
  while (std::isdigit(ls->current)) {
    value = value * 10u + static_cast<uint32_t>(ls->current - '0');
    next(ls);
  }
  seminfo->r = static_cast<lua_Number>(value);
}

// Loops over blanks and comments until it has a token, leaving the character after it in
// ls->current. Single-character tokens are returned as their own character code.
int llex(LexState *ls, SemInfo *seminfo) {
  luaZ_resetbuffer(ls->buff);
  for (;;) {
    switch (ls->current) {
      case '\n':
      case '\r':
        inclinenumber(ls);
        continue;
      case '-':
        next(ls);
        if (ls->current != '-') return '-';
        next(ls);
        if (ls->current == '[') {
          int sep = skip_sep(ls);
          // skip_sep saved the bracket and any '=' signs; they are comment text and must not leak
          // into the next token. If no long bracket was found, the rest of the line is skipped as
          // a plain comment.
          luaZ_resetbuffer(ls->buff);
          if (sep >= 0) {
            read_long_string(ls, nullptr, sep);
            luaZ_resetbuffer(ls->buff);
            continue;
          }
        }
        while (!currIsNewline(ls) && ls->current != EOZ) next(ls);
        continue;
      case '/':
        next(ls);
        if (ls->current == '/') {
          while (!currIsNewline(ls) && ls->current != EOZ) next(ls);
          continue;
        }
        if (ls->current == '*') {
          next(ls);
          skip_block_comment(ls);
          continue;
        }
        return '/';
      case '[': {
        int sep = skip_sep(ls);
        if (sep >= 0) {
          read_long_string(ls, seminfo, sep);
          return TK_STRING;
        }
        // -1 means a '[' with no '=' after it, which is a token of its own; "[=" without a second
        // '[' is an error.
        if (sep == -1) return '[';
        luaX_lexerror(ls, "invalid long string delimiter", TK_STRING);
      }
      case '=':
        next(ls);
        if (ls->current != '=') return '=';
        next(ls);
        return TK_EQ;
      case '<':
        next(ls);
        if (ls->current == '<') { next(ls); return TK_SHL; }
        if (ls->current == '=') { next(ls); return TK_LE; }
        return '<';
      case '>':
        next(ls);
        if (ls->current == '>') { next(ls); return TK_SHR; }
        if (ls->current == '=') { next(ls); return TK_GE; }
        return '>';
      case '^':
        next(ls);
        if (ls->current == '^') { next(ls); return TK_XOR; }
        return '^';
      case '~':
      case '!':
        next(ls);
        if (ls->current != '=') return '~';
        next(ls);
        return TK_NE;
      case '"':
      case '\'':
        read_string(ls, ls->current, seminfo);
        return TK_STRING;
      case '$':
        read_pseudo_variable(ls, seminfo);
        return '$';
      case '\\':
        if (ls->interpolations > 0) {
          // Closes an interpolation: the backslash acts as the opening
          // quote of the string that continues after it.
          ls->interpolations--;
          // Replaces the character without reading on, so the next call enters read_string with a
          // double quote as delimiter. That piece may in turn open another interpolation.
          ls->current = '"';
          return TK_CONCAT;
        }
        next(ls);
        return '\\';
      case '.':
        // Saved because the dot may begin a numeral such as ".5", which read_numeral continues in
        // the same buffer.
        save_and_next(ls);
        if (check_next(ls, ".")) {
          if (check_next(ls, ".")) return TK_DOTS;
          return TK_CONCAT;
        }
        if (!std::isdigit(ls->current)) return '.';
        read_numeral(ls, seminfo);
        return TK_NUMBER;
      case EOZ:
        return TK_EOS;
      default:
        if (std::isspace(ls->current)) {
          next(ls);
          continue;
        }
        if (std::isdigit(ls->current)) {
          read_numeral(ls, seminfo);
          return TK_NUMBER;
        }
        if (std::isalpha(ls->current) || ls->current == '_') {
          do {
            save_and_next(ls);
          } while (std::isalnum(ls->current) || ls->current == '_');
          TString *ts = luaX_newstring(ls, luaZ_buffer(ls->buff), luaZ_bufflen(ls->buff));
          // reserved holds the word's index plus one, leaving 0 for ordinary names: "and", index
          // 0, is stored as 1 and comes back as FIRST_RESERVED.
          if (ts->reserved > 0) return ts->reserved - 1 + FIRST_RESERVED;
          seminfo->ts = ts;
          return TK_NAME;
        }
        {
          int c = ls->current;
          next(ls);
          return c;  // single-character token
        }
    }
  }
}

// The next token: a pending look-ahead, then a queued "..", then new input.
int read_token(LexState *ls, SemInfo *seminfo) {
  if (ls->queued.token != TK_EOS) {
    // Cleared before returning so the ".." is delivered once; the input itself has not moved.
    ls->queued.token = TK_EOS;
    return TK_CONCAT;
  }
  return llex(ls, seminfo);
}

} // namespace

// Must run before any source is read: llex recognises reserved words solely by the mark set here
// on the string, which works because equal short strings share one TString.
void luaX_init(lua_State *L) {
  for (int i = 0; i < NUM_RESERVED; i++) {
    TString *ts = luaS_new(L, luaX_tokens[i]);
    luaS_fix(ts);  // reserved words are never collected
    ts->reserved = static_cast<lu_byte>(i + 1);
  }
}

const char *luaX_token2str(LexState *ls, int token) {
  if (token < FIRST_RESERVED) {
    // Control characters are given by number, as they would be unreadable in a message.
    if (std::iscntrl(token)) return luaO_pushfstring(ls->L, "char(%d)", token);
    return luaO_pushfstring(ls->L, "%c", token);
  }
  return luaX_tokens[token - FIRST_RESERVED];
}

// Builds the message on the Lua stack and throws LUA_ERRSYNTAX. A token of 0 leaves out the "near"
// part, as save does when the buffer can grow no further.
void luaX_lexerror(LexState *ls, const char *msg, int token) {
  char buff[MAX_SOURCE_SHOWN];
  luaO_chunkid(buff, getstr(ls->source), MAX_SOURCE_SHOWN);
  msg = luaO_pushfstring(ls->L, "%s:%d: %s", buff, ls->linenumber, msg);
  if (token) luaO_pushfstring(ls->L, "%s near '%s'", msg, txtToken(ls, token));
  luaD_throw(ls->L, LUA_ERRSYNTAX);
}

void luaX_syntaxerror(LexState *ls, const char *msg) { luaX_lexerror(ls, msg, ls->t.token); }

// Needs ls->fs to be set, although luaX_setinput leaves it null: the parser must install a
// function state before the first token is read.
TString *luaX_newstring(LexState *ls, const char *str, size_t l) {
  lua_State *L = ls->L;
  TString *ts = luaS_newlstr(L, str, l);
  // Anchor the string in the function's constant map so that the collector
  // keeps it while the compiler still refers to it.
  TValue *o = luaH_setstr(L, ls->fs->h, ts);
  // The value is only a marker making the key live; an entry already present is left as it is.
  if (ttisnil(o)) setbvalue(o, 1);
  return ts;
}

void luaX_setinput(lua_State *L, LexState *ls, ZIO *z, TString *source) {
  ls->decpoint = '.';
  ls->L = L;
  ls->lookahead.token = TK_EOS;
  ls->queued.token = TK_EOS;
  ls->z = z;
  ls->fs = nullptr;
  ls->linenumber = 1;
  ls->lastline = 1;
  ls->source = source;
  ls->interpolations = 0;
  // Must precede any save, as the buffer's growth starts from this size.
  luaZ_resizebuffer(ls->L, ls->buff, MIN_BUFFER);
  next(ls);
}

void luaX_next(LexState *ls) {
  // Taken before reading on, so lastline is the line where the previous token ended, even if the
  // new one lies further down.
  ls->lastline = ls->linenumber;
  if (ls->lookahead.token != TK_EOS) {
    ls->t = ls->lookahead;
    ls->lookahead.token = TK_EOS;
  } else {
    ls->t.token = read_token(ls, &ls->t.seminfo);
  }
}

// Reads one token ahead without changing ls->t. There is room for just one, so luaX_next must
// consume it before another look-ahead. Line counting does advance, so linenumber may already be
// that of the token ahead.
void luaX_lookahead(LexState *ls) {
  lua_assert(ls->lookahead.token == TK_EOS);
  ls->lookahead.token = read_token(ls, &ls->lookahead.seminfo);
}
