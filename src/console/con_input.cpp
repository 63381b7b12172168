// The console's event handling: opening and closing, key bindings while it
// is closed, and the input line with its history and name completion.
#include <algorithm>
#include <strings.h>

#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_event.h"
#include "g_game.h"
#include "g_input.h"
#include "g_metal.h"
#include "hu_stuff.h"

char inputlines[CON_INPUTLINES][CON_MAXPROMPTCHARS];
INT32 inputline = 0;
INT32 inputhist = 0;
INT32 input_cx = 1;

namespace {

// Key codes the console handles itself.
constexpr INT32 BACKSPACE = 8;
constexpr INT32 TAB = 9;
constexpr INT32 ENTER = 13;
constexpr INT32 ESCAPE = 27;
constexpr INT32 L_CTRL = 157, R_CTRL = 158;
constexpr INT32 L_SHIFT = 182, R_SHIFT = 183;
constexpr INT32 KEYPAD_FIRST = 199, KEYPAD_LAST = 211;
constexpr INT32 KEYPAD_DIVIDE = 228;
constexpr INT32 HOME = 229, UP_ARROW = 230, PAGE_UP = 231;
constexpr INT32 END = 237, DOWN_ARROW = 238, PAGE_DOWN = 239;

// Characters of the keypad keys 199..211, in code order.
constexpr char KEYPAD_CHARS[] = "789-456+1230.";

// The longest text a typed line holds (the prompt and a terminator fill the
// rest of the 256 bytes).
constexpr INT32 MAX_INPUT_CHARS = CON_MAXPROMPTCHARS - 2;

boolean shiftdown = false;
boolean ctrldown = false;
boolean consdown = false;

char completion[CON_COMPLETIONSIZE];
INT32 comskips = 0;
INT32 varskips = 0;

char *EditedLine() { return inputlines[inputline]; }

void ResetLine(char *line) {
  std::memset(line, 0, CON_MAXPROMPTCHARS);
  line[0] = '>';
}

boolean IsShift(INT32 key) { return key == L_SHIFT || key == R_SHIFT; }
boolean IsCtrl(INT32 key) { return key == L_CTRL || key == R_CTRL; }

boolean IsConsoleKey(INT32 key) {
  // A slot of 0 is an unbound control, not a key.
  return key != 0 && (key == gamecontrol[gc_console][0] || key == gamecontrol[gc_console][1]);
}

// Lines the open console shows, as used by the scroll keys.
INT64 ScrollLimit() {
  return static_cast<INT64>(con_totallines) - ((static_cast<INT64>(con_curlines) - 16) >> 3);
}

// ---------------------------------------------------------------------------
// Executing and history

// A line that carries a password ("login", "password") keeps its command
// word; the rest is masked before it is shown, logged or kept in the
// history.
void MaskSecret(char *line) {
  char *word = line;
  while (*word == ' ') word++;
  size_t length = 0;
  while (word[length] && word[length] != ' ') length++;
  const bool secret = (length == 5 && !strncasecmp(word, "login", 5)) ||
                      (length == 8 && !strncasecmp(word, "password", 8));
  if (!secret) return;
  for (char *c = word + length; *c; c++)
    if (*c != ' ') *c = '*';
}

void ExecuteInputLine() {
  char *line = EditedLine();
  COM_BufAddText(line + 1);
  COM_BufAddText("\n");
  MaskSecret(line + 1);
  CONS_Printf("%s\n", line);

  inputline = (inputline + 1) & (CON_INPUTLINES - 1);
  inputhist = inputline;
  ResetLine(EditedLine());
  input_cx = 1;
}

void RecallLine(INT32 hist) {
  std::memcpy(EditedLine(), inputlines[hist], CON_MAXPROMPTCHARS);
  char *line = EditedLine();
  line[0] = '>';
  line[CON_MAXPROMPTCHARS - 1] = '\0';
  input_cx = static_cast<INT32>(std::strlen(line));
}

boolean HistoryLineEmpty(INT32 hist) { return inputlines[hist][1] == '\0'; }

void HistoryBack() {
  do {
    inputhist = (inputhist - 1) & (CON_INPUTLINES - 1);
  } while (inputhist != inputline && HistoryLineEmpty(inputhist));
  if (inputhist == inputline) inputhist = (inputline + 1) & (CON_INPUTLINES - 1);
  RecallLine(inputhist);
}

void HistoryForward() {
  if (inputhist == inputline) return;
  do {
    inputhist = (inputhist + 1) & (CON_INPUTLINES - 1);
  } while (inputhist != inputline && HistoryLineEmpty(inputhist));

  ResetLine(EditedLine());
  if (inputhist == inputline)
    input_cx = 1;
  else
    RecallLine(inputhist);
}

// ---------------------------------------------------------------------------
// Completion

void ListCompletions() {
  const char *text = EditedLine() + 1;
  size_t len = std::strlen(text);
  if (len == 0 || len >= CON_COMPLETIONSIZE) return;

  std::memcpy(completion, text, len + 1);
  if (char *blank = std::strchr(completion, ' ')) *blank = '\0';
  const size_t prefixlen = std::strlen(completion);

  CONS_Printf("\nCommands:\n");
  INT32 i = 0;
  for (const char *name; (name = COM_CompleteCommand(completion, i)) != nullptr; i++)
    CONS_Printf("  \x83%s\x80%s\n", completion, name + prefixlen);
  if (i == 0) CONS_Printf("  (none)\n");

  CONS_Printf("Variables:\n");
  i = 0;
  for (const char *name; (name = CV_CompleteVar(completion, i)) != nullptr; i++)
    CONS_Printf("  \x83%s\x80%s\n", completion, name + prefixlen);
  if (i == 0) CONS_Printf("  (none)\n");
}

void StepCompletion(boolean backwards) {
  if (!backwards) {
    if (comskips >= 0)
      comskips++;
    else
      varskips++;
    return;
  }
  if (comskips > 0) {
    comskips--;
  } else if (comskips < 0) {
    if (--varskips < 0) {
      // Out of the variables: back to the last command.
      varskips = 0;
      comskips = -comskips - 2;
    }
  }
}

void CompleteInput() {
  char *line = EditedLine();
  if (line[input_cx - 1] != ' ') {
    // A new completion of what was typed.
    const char *text = line + 1;
    if (std::strlen(text) >= CON_COMPLETIONSIZE)
      completion[0] = '\0';
    else
      std::strcpy(completion, text);
    comskips = varskips = 0;
  } else {
    // The line holds the last candidate: cycle.
    StepCompletion(shiftdown);
  }

  const char *candidate = nullptr;
  if (comskips >= 0) {
    candidate = COM_CompleteCommand(completion, comskips);
    if (!candidate) comskips = ~comskips;
  }
  if (comskips < 0) candidate = CV_CompleteVar(completion, varskips);

  if (!candidate) {
    // Stay on the last match.
    if (comskips > 0)
      comskips--;
    else if (varskips > 0)
      varskips--;
    return;
  }

  std::memset(line + 1, 0, CON_MAXPROMPTCHARS - 1);
  size_t len = std::strlen(candidate);
  if (len > static_cast<size_t>(MAX_INPUT_CHARS) - 1) len = MAX_INPUT_CHARS - 1;
  std::memcpy(line + 1, candidate, len);
  line[1 + len] = ' ';
  input_cx = static_cast<INT32>(len) + 2;
}

// ---------------------------------------------------------------------------
// Key handling

boolean HandleEditingKey(INT32 key) {
  if (IsShift(key)) {
    shiftdown = true;
    return true;
  }
  if (IsCtrl(key)) {
    ctrldown = true;
    return true;
  }

  char *line = EditedLine();
  switch (key) {
    case TAB:
      if (ctrldown)
        ListCompletions();
      else
        CompleteInput();
      return true;
    case PAGE_UP:
      if (static_cast<INT64>(con_scrollup) < ScrollLimit()) con_scrollup++;
      return true;
    case PAGE_DOWN:
      if (con_scrollup > 0) con_scrollup--;
      return true;
    case HOME:
      con_scrollup = static_cast<UINT32>(std::max<INT64>(ScrollLimit(), 0));
      return true;
    case END:
      con_scrollup = 0;
      return true;
    case ENTER:
      if (input_cx > 1) ExecuteInputLine();
      return true;
    case BACKSPACE:
      if (input_cx > 1) line[--input_cx] = '\0';
      return true;
    case UP_ARROW:
      HistoryBack();
      return true;
    case DOWN_ARROW:
      HistoryForward();
      return true;
    default:
      return false;
  }
}

// Turns a key code into the character it types, or -1.
INT32 KeyToCharacter(INT32 key) {
  INT32 c = key;
  if (c >= KEYPAD_FIRST && c <= KEYPAD_LAST)
    c = KEYPAD_CHARS[c - KEYPAD_FIRST];
  else if (c == KEYPAD_DIVIDE)
    c = '/';
  if (c < 0 || c >= 128) return -1;
  if (shiftdown && shiftxform) c = static_cast<UINT8>(shiftxform[c]);
  if (c < 32 || c > 127) return -1;
  return c;
}

boolean HandleCharacter(INT32 key) {
  INT32 c = KeyToCharacter(key);
  if (c < 0) return false;
  if (input_cx <= MAX_INPUT_CHARS) {
    if (!shiftdown && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    char *line = EditedLine();
    line[input_cx] = static_cast<char>(c);
    line[input_cx + 1] = '\0';
    input_cx++;
  }
  return true;  // a full line ignores the character but still eats it
}

}  // namespace

boolean CON_Responder(event_t *ev) {
  const INT32 key = ev->data1;
  if (ev->type != ev_keydown && ev->type != ev_console) {
    // Releases are noted even while chatting, so that a key let go during
    // chat does not stay held for the console.
    if (IsShift(key)) shiftdown = false;
    if (IsCtrl(key)) ctrldown = false;
    if (IsConsoleKey(key)) consdown = false;
    return false;
  }
  if (chat_on) return false;

  if (ev->type == ev_keydown) {
    if (modeattacking || metalrecording) return false;

    if (IsConsoleKey(key)) {
      // Holding the key toggles once.
      if (!consdown) {
        consoletoggle = true;
        consdown = true;
      }
      return true;
    }

    if (!consoleready) {
      if (key >= 0 && key < NUMBINDKEYS && bindtable[key]) {
        COM_BufAddText(bindtable[key]);
        COM_BufAddText("\n");
        return true;
      }
      return false;
    }

    if (key == ESCAPE) {
      consoletoggle = true;
      return true;
    }
  }

  if (HandleEditingKey(key)) return true;
  return HandleCharacter(key);
}
