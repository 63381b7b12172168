// Small helpers used all over the program: formatting into static buffers,
// the block copy, string and bit helpers, map codes and the text tokenizer.
#pragma once

#include <cstddef>
#include <string>

#include "m_aatree.h"
#include "m_queue.h"
#include "qtypes.h"

// Formats into a static 1024-byte buffer that the next call overwrites;
// output beyond 1023 characters is cut.
char *va(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A size as unsigned decimal text, each in its own static buffer, so up to
// five sizes can appear in one print.
const char *sizeu1(size_t num);
const char *sizeu2(size_t num);
const char *sizeu3(size_t num);
const char *sizeu4(size_t num);
const char *sizeu5(size_t num);

// The program's bulk copy: (destination, source, length) -> destination.
// The areas must not overlap.
using memcpy_fn = void *(*)(void *dest, const void *src, size_t n);
extern memcpy_fn M_Memcpy;
// The plain copy; a null source or destination copies nothing and is reported.
void *cpu_cpy(void *dest, const void *src, size_t n);
// Chooses M_Memcpy from the processor's features; called once at screen start-up.
void M_SetupMemcpy();

// Upper- or lower-cases the ASCII letters in place; returns 1.
int strupr(char *s);
int strlwr(char *s);
// The value of up to 8 leading hexadecimal digits; 0 when there are none.
int axtoi(const char *hexstg);
// Reads the whole text as a decimal number with an optional sign (or, with
// allowhex, hexadecimal after "0x"); false for empty text, any other
// character, or a value outside lo..hi. Typed command arguments go through
// it so that "12abc" or a huge value is refused instead of half-read.
bool M_ParseWhole(const char *text, INT64 lo, INT64 hi, INT64 *out, bool allowhex = false);
// s becomes a, then b, then the old s (of which at most 1023 characters are kept).
void strcatbf(char *s, const char *a, const char *b);

// Map number (0..1035) of a two-character map code: 01..99, then A0..ZZ from 100.
INT32 M_MapNumber(char first, char second);
// Number of set bits among bits 0..size-1 of num.
INT32 M_CountBits(UINT32 num, UINT8 size);
// Index of the highest set bit; 0 for 0 and 1.
UINT8 M_HighestBit(UINT32 num);

// "r<number>" of the build's revision text, or "rNULL"; made on first use.
const char *GetRevisionString();

// Tokenizer of the texture and animation definition texts. A text starts a
// new walk, NULL continues it. Returns a zone copy (ZT_STATIC) of the next
// token that the caller frees, or NULL at the end.
char *M_GetToken(const char *inputString);

// Prints the ENDTEXT lump to standard output in terminal colours.
void ShowEndTxt();
// The terminal text for end-text cells (a character byte, then an attribute
// byte, 80 cells a row); only whole cells of the first 4000 bytes are used.
std::string M_EndTextToTerminal(const UINT8 *cells, size_t length);

