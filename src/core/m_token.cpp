// Tokenizer of the texture and animation definition texts: blanks and
// C-style comments separate tokens; ',', '{' and '}' are tokens of their own.
#include <cstring>

#include "m_misc.h"
#include "z_zone.h"

namespace {

enum commentstate_t { NOCOMMENT, LINECOMMENT, BLOCKCOMMENT };

// The walk through the current text, kept between calls.
const char *text = nullptr;
size_t textlength = 0;
size_t tokenstart = 0;
size_t tokenend = 0;
commentstate_t comment = NOCOMMENT;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
bool IsDelimiter(char c) { return c == ',' || c == '{' || c == '}'; }

// Opens a comment when "//" or "/*" starts at pos; returns the position past
// the opener, or pos when there is none.
size_t OpenComment(size_t pos) {
  if (comment != NOCOMMENT || pos + 1 >= textlength || text[pos] != '/') return pos;
  if (text[pos + 1] == '/')
    comment = LINECOMMENT;
  else if (text[pos + 1] == '*')
    comment = BLOCKCOMMENT;
  else
    return pos;
  return pos + 2;
}

// Steps over blanks and comments from pos; returns the first token character
// or textlength.
size_t SkipToToken(size_t pos) {
  pos = OpenComment(pos);
  while (pos < textlength && (comment != NOCOMMENT || IsBlank(text[pos]))) {
    if (comment == LINECOMMENT && text[pos] == '\n') {
      comment = NOCOMMENT;
      pos++;
    } else if (comment == BLOCKCOMMENT && text[pos] == '*' && pos + 1 < textlength && text[pos + 1] == '/') {
      comment = NOCOMMENT;
      pos += 2;
    } else {
      pos++;
    }
    pos = OpenComment(pos);
  }
  return pos;
}

char *ZoneCopy(size_t start, size_t length) {
  auto *token = static_cast<char *>(Z_Malloc(length + 1, ZT_STATIC, nullptr));
  std::memcpy(token, text + start, length);
  token[length] = '\0';
  return token;
}

}  // namespace

char *M_GetToken(const char *inputString) {
  if (inputString != nullptr) {
    text = inputString;
    textlength = std::strlen(inputString);
    tokenstart = tokenend = 0;
    comment = NOCOMMENT;
  } else {
    if (text == nullptr) return nullptr;
    tokenstart = tokenend;
  }

  tokenstart = SkipToToken(tokenstart);
  if (tokenstart >= textlength) {
    tokenend = textlength;
    return nullptr;
  }

  if (IsDelimiter(text[tokenstart])) {
    tokenend = tokenstart + 1;
    return ZoneCopy(tokenstart, 1);
  }

  // A "//" or "/*" ends the token only from its third character on, so that
  // names such as "a/b" keep their slash.
  size_t end = tokenstart + 1;
  size_t resume = 0;
  for (; end < textlength; end++) {
    const char c = text[end];
    if (IsBlank(c) || IsDelimiter(c)) break;
    if (end - tokenstart >= 2 && (resume = OpenComment(end)) != end) break;
  }
  char *token = ZoneCopy(tokenstart, end - tokenstart);
  tokenend = comment != NOCOMMENT ? resume : end;
  return token;
}
