#include "m_argv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "command.h"
#include "console.h"
#include "i_system.h"

INT32 myargc = 0;
char **myargv = nullptr;

namespace {

// Position of the option last found by M_CheckParm, 0 after a failed lookup.
INT32 found = 0;

bool IsOptionWord(const char *arg) { return arg[0] == '-' || arg[0] == '+'; }

// The response file's text and the argument vector built from it live for
// the rest of the run: the arguments point into the text.
char *responsetext = nullptr;
char **responseargv = nullptr;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Splits text[0..size) into words in place: a word is a run of bytes above
// the blank, or everything between a pair of double quotes. Each word is
// ended by a NUL written over the byte that ended it; text[size] must be
// NUL. Returns the number of words stored in words.
INT32 SplitWords(char *text, size_t size, char **words) {
  INT32 count = 0;
  size_t pos = 0;
  while (pos < size && IsBlank(text[pos])) pos++;
  while (pos < size) {
    if (text[pos] == '"') {
      words[count++] = &text[++pos];
      while (pos < size && text[pos] != '"') pos++;
    } else {
      words[count++] = &text[pos];
      while (pos < size && !IsBlank(text[pos])) pos++;
    }
    text[pos++] = '\0';  // at the end of the text this is the spare byte
    while (pos < size && IsBlank(text[pos])) pos++;
  }
  return count;
}

// Lists the arguments; the value that follows -password is not shown.
void PrintArguments() {
  CONS_Printf("%d command-line args:\n", myargc);
  for (INT32 i = 1; i < myargc; i++) {
    const bool secret = i > 1 && strcasecmp(myargv[i - 1], "-password") == 0;
    CONS_Printf("%s\n", secret ? "********" : myargv[i]);
  }
}

}  // namespace

INT32 M_CheckParm(const char *check) {
  found = 0;
  if (myargc < 2) return 0;
  for (INT32 i = 1; i < myargc; i++) {
    if (strcasecmp(check, myargv[i]) == 0) {
      found = i;
      return i;
    }
  }
  return 0;
}

boolean M_IsNextParm() { return found > 0 && found + 1 < myargc && !IsOptionWord(myargv[found + 1]); }

char *M_GetNextParm() {
  if (!M_IsNextParm()) return nullptr;
  return myargv[++found];
}

void M_FindResponseFile() {
  if (myargc < 2) return;
  INT32 at = 1;
  while (at < myargc && myargv[at][0] != '@') at++;
  if (at == myargc) return;

  const char *name = myargv[at] + 1;
  FILE *handle = std::fopen(name, "rb");
  if (!handle) I_Error("Response file %s not found", name);
  CONS_Printf("Found response file %s\n", name);

  long size = -1;
  if (std::fseek(handle, 0, SEEK_END) == 0) size = std::ftell(handle);
  if (size < 0 || std::fseek(handle, 0, SEEK_SET) != 0) {
    const int err = errno;
    std::fclose(handle);
    I_Error("Couldn't read response file because %s", std::strerror(err));
  }

  // One byte more than the file, so that the last word can be ended in it.
  char *text = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
  if (!text) {
    std::fclose(handle);
    I_Error("No more free memory for the response file");
  }
  errno = 0;
  const size_t got = std::fread(text, 1, static_cast<size_t>(size), handle);
  const int err = errno;
  std::fclose(handle);
  if (got != static_cast<size_t>(size)) {
    std::free(text);
    I_Error("Couldn't read response file because %s", std::strerror(err ? err : EIO));
  }
  text[size] = '\0';

  // Every word takes at least one byte and its end, so the file holds at
  // most size / 2 + 1 of them. Room also for argument 0, the arguments that
  // follow the response file and a closing NULL.
  const INT32 kept = myargc - at - 1;
  const size_t room = static_cast<size_t>(size) / 2 + 1 + static_cast<size_t>(kept) + 2;
  char **argv = static_cast<char **>(std::calloc(room, sizeof(char *)));
  if (!argv) {
    std::free(text);
    I_Error("Not enough memory to read response file");
  }

  INT32 count = 0;
  argv[count++] = myargv[0];
  count += SplitWords(text, static_cast<size_t>(size), argv + count);
  for (INT32 i = at + 1; i < myargc; i++) argv[count++] = myargv[i];
  argv[count] = nullptr;

  // A second response file (never read by the start-up) replaces the first.
  std::free(responseargv);
  std::free(responsetext);
  responseargv = argv;
  responsetext = text;

  myargv = argv;
  myargc = count;
  found = 0;
  PrintArguments();
}

void M_PushSpecialParameters() {
  if (myargc < 2) return;
  INT32 i = 1;
  while (i < myargc) {
    if (myargv[i][0] != '+') {
      i++;
      continue;
    }
    // +name word word... becomes: name "word word..."
    std::string line = myargv[i] + 1;
    i++;
    if (i < myargc && !IsOptionWord(myargv[i])) {
      line += " \"";
      line += myargv[i++];
      while (i < myargc && !IsOptionWord(myargv[i])) {
        line += ' ';
        line += myargv[i++];
      }
      line += '"';
    }
    line += '\n';
    COM_BufAddText(line.c_str());
  }
}
