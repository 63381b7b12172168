// Formatting, block copy, string, bit and map-code helpers.
#include "m_misc.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "d_main.h"
#include "m_bytes.h"

// Formats text, copies blocks and converts small pieces of text and bits. Several results live in
// static buffers: va and each sizeu function overwrite their own on the next call, while
// GetRevisionString fills its buffer once and then keeps returning it. Block copies go through the
// M_Memcpy pointer, which M_SetupMemcpy may switch to another routine. The number and map-code
// parsers take their digits from M_HexDigit or MapCodeDigit, where -1 marks a character that does
// not belong.
char *va(const char *format, ...) {
  static char string[1024];
  va_list argptr;
  va_start(argptr, format);
  std::vsnprintf(string, sizeof string, format, argptr);
  va_end(argptr);
  return string;
}

// 28 bytes hold any 64-bit size in decimal with room to spare.
using SizeText = std::array<char, 28>;

namespace {

const char *FormatSize(SizeText &buf, size_t num) {
  std::snprintf(buf.data(), buf.size(), "%zu", num);
  return buf.data();
}

}  // namespace

const char *sizeu1(size_t num) { static SizeText buf; return FormatSize(buf, num); }
const char *sizeu2(size_t num) { static SizeText buf; return FormatSize(buf, num); }
const char *sizeu3(size_t num) { static SizeText buf; return FormatSize(buf, num); }
const char *sizeu4(size_t num) { static SizeText buf; return FormatSize(buf, num); }
const char *sizeu5(size_t num) { static SizeText buf; return FormatSize(buf, num); }

void *cpu_cpy(void *dest, const void *src, size_t n) {
  if (src == nullptr) {
    CONS_Debug(0x200, "Memcpy from 0x0?!: %p %p %s\n", dest, src, sizeu1(n));
    return dest;
  }
  if (dest == nullptr) {
    CONS_Debug(0x200, "Memcpy to 0x0?!: %p %p %s\n", dest, src, sizeu1(n));
    return dest;
  }
  return std::memcpy(dest, src, n);
}

namespace {

// The library's copy already streams through the widest vector unit the
// processor has, so the SIMD choice is simply the unchecked copy.
void *sse_cpy(void *dest, const void *src, size_t n) { return std::memcpy(dest, src, n); }

}  // namespace

// Set statically, so copies work before M_SetupMemcpy has run.
memcpy_fn M_Memcpy = cpu_cpy;

void M_SetupMemcpy() {
#if defined(__x86_64__) || defined(__i386__)
  // After this switch, copies through the pointer no longer check for null, so callers must pass
  // valid pointers.
  if (__builtin_cpu_supports("sse2")) M_Memcpy = sse_cpy;
#endif
}

int strupr(char *s) {
  for (; *s != '\0'; s++)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  return 1;
}

int strlwr(char *s) {
  for (; *s != '\0'; s++)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
  return 1;
}

int axtoi(const char *hexstg) {
  UINT32 value = 0;
  // The terminating NUL is no hex digit, so a short text ends the loop before anything past it is
  // read. "1F" gives 1, then 1 * 16 + 15 = 31.
  for (int n = 0; n < 8; n++) {
    const int digit = M_HexDigit(hexstg[n]);
    if (digit < 0) break;
    value = (value << 4) | static_cast<UINT32>(digit);
  }
  // Eight digits may set the sign bit; the result is the same 32 bits.
  return static_cast<int>(value);
}

bool M_ParseWhole(const char *text, INT64 lo, INT64 hi, INT64 *out, bool allowhex) {
  if (!text) return false;
  const char *p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  int base = 10;
  if (allowhex && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // Refuses a lone sign or a bare "0x", which leave no digits to read.
  if (!*p) return false;
  // Accumulated as a negative number so that INT64_MIN fits.
  INT64 value = 0;
  for (; *p; p++) {
    const int digit = base == 16 ? M_HexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (digit < 0) return false;
    // Tests before multiplying, since signed overflow is undefined. In base 10 with value at
    // -922337203685477580, a digit 8 still passes and reaches INT64_MIN exactly; a digit 9 is
    // refused.
    if (value < (INT64_MIN + digit) / base) return false;
    value = value * base - digit;
  }
  if (!negative) {
    // INT64_MIN has no positive counterpart, so negating it would overflow.
    if (value == INT64_MIN) return false;
    value = -value;
  }
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

void strcatbf(char *s, const char *a, const char *b) {
  char tmp[1024];
  // The old text is saved first because the next copy overwrites s. The buffer behind s must hold
  // all three texts and the NUL.
  std::snprintf(tmp, sizeof tmp, "%s", s);
  std::strcpy(s, a);
  std::strcat(s, b);
  std::strcat(s, tmp);
}

namespace {

// Position of a map-code character among 0-9 then a-z, or -1.
int MapCodeDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  if (lower >= 'a' && lower <= 'z') return lower - 'a' + 10;
  return -1;
}

}  // namespace

INT32 M_MapNumber(char first, char second) {
  const bool firstdigit = first >= '0' && first <= '9';
  const bool seconddigit = second >= '0' && second <= '9';
  if (firstdigit && seconddigit) return (first - '0') * 10 + (second - '0');
  // A first character that is a digit makes this negative, so "1A" returns 0.
  const int letter = MapCodeDigit(first) - 10;
  const int rest = MapCodeDigit(second);
  if (letter < 0 || rest < 0) return 0;
  // "A0" gives 100 and "ZZ" gives 100 + 36 * 25 + 35 = 1035.
  return 100 + 36 * letter + rest;
}

INT32 M_CountBits(UINT32 num, UINT8 size) {
  INT32 sum = 0;
  // The limit of 32 keeps the shift defined when size is larger.
  for (UINT32 i = 0; i < size && i < 32; i++)
    if (num & (UINT32{1} << i)) sum++;
  return sum;
}

UINT8 M_HighestBit(UINT32 num) {
  UINT8 i = 0;
  while (num >>= 1) i++;
  return i;
}

const char *GetRevisionString() {
  static char rev[8];
  if (rev[0] != '\0') return rev;
  char digits[7] = {};
  // Skips the first character and takes at most six more; the seventh byte stays zero and ends the
  // text. With the "r" and a NUL, six characters just fill rev.
  if (comprevision != nullptr && comprevision[0] != '\0') std::strncpy(digits, comprevision + 1, 6);
  const int vcs = std::atoi(digits);
  if (vcs != 0)
    std::snprintf(rev, sizeof rev, "r%d", vcs);
  else
    std::snprintf(rev, sizeof rev, "rNULL");
  return rev;
}
