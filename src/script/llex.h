// Lexical analyser of the script language: turns source text into tokens.
#pragma once

#include "lobject.h"
#include "lzio.h"

inline constexpr int FIRST_RESERVED = 257;

// Token codes above the single characters, in the order of luaX_tokens.
enum RESERVED : int {
  // reserved words
  TK_AND = FIRST_RESERVED, TK_BREAK, TK_CONTINUE, TK_DO, TK_ELSE, TK_ELSEIF,
  TK_END, TK_FALSE, TK_FOR, TK_FUNCTION, TK_IF, TK_IN, TK_LOCAL, TK_NIL,
  TK_NOT, TK_OR, TK_REPEAT, TK_RETURN, TK_THEN, TK_TRUE, TK_UNTIL, TK_WHILE,
  // other multi-character tokens
  TK_CONCAT, TK_DOTS, TK_EQ, TK_GE, TK_LE, TK_NE, TK_NUMBER, TK_NAME,
  TK_STRING, TK_EOS, TK_SHL, TK_SHR, TK_XOR
};

inline constexpr int NUM_RESERVED = TK_WHILE - FIRST_RESERVED + 1;

// Names of the multi-character tokens (for messages), then a null entry.
extern const char *const luaX_tokens[];

union SemInfo {
  lua_Number r;
  TString *ts;
};

struct Token {
  int token;
  SemInfo seminfo;
};

struct FuncState;

struct LexState {
  int current;           // current character
  int linenumber;        // input line counter
  int lastline;          // line of the last token consumed
  Token t;               // current token
  Token lookahead;       // look-ahead token
  Token queued;          // ".." queued by a string interpolation
  FuncState *fs;         // function being compiled
  lua_State *L;
  ZIO *z;                // input stream
  Mbuffer *buff;         // buffer for token text
  TString *source;       // current source name
  char decpoint;         // locale decimal point
  int interpolations;    // open string interpolations
};

void luaX_init(lua_State *L);
void luaX_setinput(lua_State *L, LexState *ls, ZIO *z, TString *source);
TString *luaX_newstring(LexState *ls, const char *str, size_t l);
void luaX_next(LexState *ls);
void luaX_lookahead(LexState *ls);
[[noreturn]] void luaX_lexerror(LexState *ls, const char *msg, int token);
[[noreturn]] void luaX_syntaxerror(LexState *ls, const char *s);
const char *luaX_token2str(LexState *ls, int token);
