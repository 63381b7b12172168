// Internals shared by the KDF reader's modules: the text being read, the
// line reader, the warning channel and the three line forms of the blocks.
#pragma once

#include <cstddef>

#include "kdf_main.h"
#include "qtypes.h"

// The text being read. text has a NUL after its last byte.
struct kdffile_t {
  char *text;
  char *curpos;  // the next unread byte
  size_t size;
  UINT16 wad;    // the lump file the text came from
};

// Every block reader reads into a line buffer of this size.
inline constexpr size_t MAXLINELEN = 1024;

// Lines read in the current text minus one; -1 outside a text.
extern INT32 dbg_line;
// Warnings given in the current text.
extern INT32 kdf_num_warning;
// Set once the first text has been read completely.
extern boolean kdf_loaded;
// Set by a MAINCFG block that names a custom game data file; one text long.
extern boolean gamedataadded;

// Reads one line (with its newline) into buf, turning the ^ and \ escapes
// into bytes and dropping carriage returns; null at the end of the data.
char *myfgets(char *buf, size_t bufsize, kdffile_t *f);
// The same across newlines, up to and including the next '#'.
char *myhashfgets(char *buf, size_t bufsize, kdffile_t *f);

// A warning about the text, with the current line number; counted.
void kdf_warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Bounded copy; warns when the source had to be cut.
void kdf_strlcpy(char *dst, const char *src, size_t size, const char *what);
// The integer after the first '=' of the line; warns and gives 0 without one.
INT32 searchvalue(const char *line);
// Skips the lines of a refused block, up to a blank line.
void ignorelines(kdffile_t *f);

// A decimal number the way atoi reads one (leading blanks, a sign, digits,
// anything after them ignored), but saturated to the 32-bit range instead
// of overflowing; a text without digits is 0.
INT32 kdf_atoi(const char *s);
// Yes/no values: a non-zero number or a word starting with T or Y.
bool kdf_bool(const char *value);
// The first token of s delimited by any of delims (leading delimiters
// skipped, the token cut with a NUL); *rest is left just after it. Null when
// s holds no token.
char *kdf_token(char *s, const char *delims, char **rest);
// A map number written as a two-character map code (A0, ZZ) or a number.
INT32 kdf_mapnumber(const char *value);

// True while the files given at start-up are read. A broken definition the
// program cannot do without ends the program then; in a file added later
// (perhaps sent by a server) it is a warning and the definition is dropped.
bool kdf_at_startup();

// The texture the current text defined last (its number), or -1: a PATCH
// block only ever fills a texture of its own text.
extern INT32 kdf_lasttexture;

// The line forms of the block readers. Each takes the raw line (in place)
// and gives pointers into it; false when the line ends the block. A comment
// line (starting with '#') sets *skip so the caller reads on.
struct kdfline_t {
  char *key;
  char *value;
  bool skip;
};
// Key and value are the first two words, the value delimited by blanks or
// '='; both upper-cased (the value only when upper is set).
bool kdf_wordform(char *line, kdfline_t *out, bool upper = true);
// Key before '=' (less the character in front of it), value two characters
// after it. The key is upper-cased. A line without '=' warns and is skipped.
bool kdf_equalsform(char *line, kdfline_t *out);
// Key is the first word, upper-cased; the caller takes the value with
// searchvalue on the whole line (copied before the key is cut).
bool kdf_keyform(char *line, kdfline_t *out);
// For blocks whose text may hold any character (no comments): the key is
// the first word, upper-cased, or null when the line ends the block; the
// value, taken only when the key wants one, is the next word delimited by
// blanks or '=', upper-cased, or null when there is none.
char *kdf_plainkey(char *line, char **rest);
char *kdf_plainvalue(char **rest);

// Reads a whole text and applies its blocks, then prints the summary.
void KDF_LoadFile(kdffile_t *f, UINT16 wad);

// Block readers of the dispatcher.
void readfreeslots(kdffile_t *f);
void readthing(kdffile_t *f, INT32 num);
void readframe(kdffile_t *f, INT32 num);
void readsprite(kdffile_t *f, INT32 num);
void readsound(kdffile_t *f, INT32 num);
void readlight(kdffile_t *f, INT32 num);
void readlevelheader(kdffile_t *f, INT32 num);
void readmaincfg(kdffile_t *f);
void readwipes(kdffile_t *f);

// Textures, patches, cutscenes, characters, HUD items, emblems, extra
// emblems, unlockables and condition sets.
void readtexture(kdffile_t *f, const char *name);
void readpatch(kdffile_t *f, const char *name, UINT16 wad);
void readcutscene(kdffile_t *f, INT32 num);
void readhuditem(kdffile_t *f, INT32 num);
void readPlayer(kdffile_t *f, INT32 num);
void reademblemdata(kdffile_t *f, INT32 num);
void readextraemblemdata(kdffile_t *f, INT32 num);
void readunlockable(kdffile_t *f, INT32 num);
void readconditionset(kdffile_t *f, UINT8 num);
// Clearing of the game data records by CLEAR (unlockables, emblems, extra
// emblems, condition sets).
void clear_unlockables();
void clear_extraemblems();
void clear_conditionsets();
