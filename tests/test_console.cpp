// The console: text ring layout, output functions, HUD line timing, the
// input line driven through CON_Responder, and key bindings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_main.h"
#include "g_game.h"
#include "g_input.h"
#include "g_metal.h"
#include "hu_stuff.h"
#include "i_video.h"
#include "m_menu.h"
#include "screen.h"
#include "w_wad.h"
#include "wadwriter.h"
#include "z_zone.h"

namespace {

// The tests do not rely on a default binding for this key: SetUp binds it to gc_console before
// each test.
constexpr INT32 CONSOLE_KEY = 96;
constexpr INT32 SHIFT = 182, CTRL = 157;
constexpr INT32 TAB = 9, ENTER = 13, BACKSPACE = 8, ESCAPE = 27;
constexpr INT32 UP = 230, DOWN = 238, PG_UP = 231, PG_DN = 239, HOME = 229, END = 237;

// Only the vid fields change here. The console's column count follows when CON_Init or
// CON_RecalcSize runs afterwards, so a test that changes the width must call CON_RecalcSize
// itself.
void SetScreen(INT32 width, INT32 height) {
  vid.width = width;
  vid.height = height;
  // With all scales at 1 a character cell stays 8 pixels wide: 320 / 8 is 40, less 2 gives the 38
  // columns used below, and a width of 640 gives 78.
  vid.dupx = vid.dupy = 1;
  vid.smalldupx = vid.smalldupy = 1;
  vid.meddupx = vid.meddupy = 1;
  vid.fdupx = vid.fdupy = FRACUNIT;
}

// The engine parts the console sits on, started once for the program.
class ConsoleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The zone allocator comes first because the other parts build on it, and the screen size is
    // set before CON_Init so that the ring is laid out for 38 columns.
    Z_Init();
    COM_Init();
    SetScreen(320, 200);  // 38 text columns
    CON_Init();
    con_startup = false;
  }
};
// The initializer registers the environment before main runs. GoogleTest takes ownership of the
// object and calls its SetUp once ahead of the first test.
const auto *const env = ::testing::AddGlobalTestEnvironment(new ConsoleEnvironment);

// The result is the responder's own: true when the console consumed the event, false when it is
// left for the rest of the game.
boolean Send(INT32 type, INT32 key) {
  event_t ev{type, key, 0, 0};
  return CON_Responder(&ev);
}
boolean KeyDown(INT32 key) { return Send(ev_keydown, key); }
boolean KeyUp(INT32 key) { return Send(ev_keyup, key); }
// Sends key-down events without releases, one per byte up to the terminator. Shift and Ctrl keep
// whatever state earlier events gave them.
void Type(const char *text) {
  for (const char *p = text; *p; p++) KeyDown(static_cast<UINT8>(*p));
}

// Column 0 of an input line holds the '>' prompt, so the typed text starts at index 1.
std::string InputText() { return inputlines[inputline] + 1; }

// Copies by length, so the result does not depend on a terminator in the buffer. It shows commands
// that are queued but not yet run.
std::string BufferedCommands() { return std::string(com_text.data, com_text.cursize); }

// The raw bytes of text line `line` (relative to the current line).
std::string Stored(INT64 offset) {
  // The sum is made in signed arithmetic because offsets are usually negative. It must not fall
  // below zero, or the modulo would pick an unrelated row; after "cls" con_cy is con_totallines -
  // 1, which leaves room to look back.
  UINT64 line = static_cast<UINT64>(static_cast<INT64>(con_cy) + offset);
  return std::string(&con_buffer[(line % con_totallines) * con_width], con_width);
}

// What a line shows: without colour codes and trailing blanks.
std::string Visible(INT64 offset) {
  std::string shown;
  for (char c : Stored(offset))
    if (!(static_cast<UINT8>(c) & 0x80)) shown += c;
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\0')) shown.pop_back();
  return shown;
}

// The `count` finished lines above the current one, oldest first.
std::vector<std::string> Finished(int count) {
  std::vector<std::string> lines;
  for (int i = count; i >= 1; i--) lines.push_back(Visible(-i));
  return lines;
}

// Puts the shared console globals into a known closed state before each test. State that SetUp
// does not touch, such as cons_speed, cons_height, shiftxform, graphics_started and bindtable, has
// to be restored by the test that changes it.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Returns to 38 columns if the previous test ended at another width, since the expected line
    // breaks depend on it.
    if (vid.width != 320) {
      SetScreen(320, 200);
      CON_RecalcSize();
    }
    COM_ImmedExecute("cls");
    con_startup = false;
    con_curlines = con_destlines = 0;
    consoleready = false;
    consoletoggle = false;
    menuactive = false;
    chat_on = false;
    modeattacking = 0;
    metalrecording = false;
    gamestate = GS_NONE;
    cv_debug = 0;
    // Bound before the key releases below, so that the release of CONSOLE_KEY is seen as that of
    // the console key.
    gamecontrol[gc_console][0] = CONSOLE_KEY;
    gamecontrol[gc_console][1] = 0;
    // Release the keys the console tracks.
    KeyUp(SHIFT);
    KeyUp(CTRL);
    KeyUp(CONSOLE_KEY);
    for (auto &line : inputlines) {
      std::memset(line, 0, sizeof line);
      // The prompt has to be put back after the memset, and input_cx starts at 1 to stand just
      // behind it.
      line[0] = '>';
    }
    inputline = inputhist = 0;
    input_cx = 1;
    // A changed line count is announced with a printed line, which starts a HUD timer. That is why
    // CON_ClearHUD comes after the settings and not before them.
    CV_Set(&cons_hudlines, "5");
    CV_Set(&cons_msgtimeout, "5");
    CON_ClearHUD();
    VS_Clear(&com_text);
  }

  // Skips the slide by setting the state that CON_Ticker would reach at the default height: 100 of
  // 200 rows, with the console ready for input.
  void OpenReady() {
    con_curlines = con_destlines = 100;
    consoleready = true;
  }
};

// ---------------------------------------------------------------------------
// Laying text into the ring (38 visible columns)

struct LayoutCase {
  // The name appears in the failure trace, message is printed as it stands, and lines holds the
  // expected visible rows, oldest first.
  const char *name;
  std::string message;
  std::vector<std::string> lines;
};

TEST_F(ConsoleTest, PrintedTextIsLaidOutInLines) {
  const std::string a30(30, 'a'), b10(10, 'b'), x38(38, 'x');
  // Tab stops lie 4 columns apart, so a tab in column 4 advances a full 4 blanks. In the wrapping
  // case 30 + 1 + 10 is 41 columns, too many for 38. Literals such as "\x82" "cd" are split
  // because a hex escape would otherwise swallow the hex digits after it.
  const LayoutCase cases[] = {
      {"plain line", "hello world\n", {"hello world"}},
      {"two lines", "one\ntwo\n", {"one", "two"}},
      {"tab after two letters reaches column 4", "ab\tc\n", {"ab  c"}},
      {"tab at column 3 adds one blank", "abc\td\n", {"abc d"}},
      {"tab at column 4 goes on to 8", "abcd\te\n", {"abcd    e"}},
      {"carriage return rewrites the line", "abc\rxy\n", {"xy"}},
      {"colour codes take no column", "ab\x82" "cd\x85 ef\n", {"abcd ef"}},
      {"control bytes are skipped", "a\x01\x02" "b\n", {"ab"}},
      {"radio code is not shown", "\x03radio\n", {"radio"}},
      {"word that does not fit moves down", a30 + " " + b10 + "\n", {a30, b10}},
      {"blank at the edge ends the line", x38 + " y\n", {x38, "y"}},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    COM_ImmedExecute("cls");
    CONS_Printf("%s", c.message.c_str());
    EXPECT_EQ(Finished(static_cast<int>(c.lines.size())), c.lines);
    // Each message ends in a newline, so the cursor must be back at the start of a fresh line.
    EXPECT_EQ(con_cx, 0u);
  }
}

TEST_F(ConsoleTest, LongWordIsSplitIntoLineWidthPieces) {
  // Lines are counted as a difference of con_cy, which grows by one for each line begun, so the
  // starting position does not matter.
  const UINT32 before = con_cy;
  CONS_Printf("%s\n", std::string(300, 'w').c_str());
  // 300 = 7 x 38 + 34: eight lines.
  EXPECT_EQ(con_cy - before, 8u);
  std::vector<std::string> lines = Finished(8);
  for (int i = 0; i < 7; i++) EXPECT_EQ(lines[i], std::string(38, 'w'));
  EXPECT_EQ(lines[7], std::string(34, 'w'));
}

// The first stored byte of a line is its colour code. A message that brings its own code keeps it,
// and one without gets \x80 put in front.
TEST_F(ConsoleTest, MessagesStartWhiteUnlessTheyCarryAColour) {
  const struct {
    const char *message;
    char first;
  } cases[] = {
      {"plain\n", '\x80'},
      {"\x85red\n", '\x85'},
      {"\x04radio call\n", '\x82'},  // shown in yellow
      {"\x03radio call\n", '\x80'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    CONS_Printf("%s", c.message);
    EXPECT_EQ(Stored(-1)[0], c.first);
  }
  // A message continuing a line gets its own white code.
  CONS_Printf("\x85red ");
  CONS_Printf("white\n");
  // Eleven bytes cover both messages: a code, "red", a blank, the second code and "white", or 1 +
  // 3 + 1 + 1 + 5.
  EXPECT_EQ(Stored(-1).substr(0, 11), "\x85red \x80white");
}

TEST_F(ConsoleTest, ManyColourCodesOnOneLineStayInsideTheRing) {
  // More colour codes than a line has spare bytes: the text continues on the
  // next line instead of running into it.
  std::string msg;
  // Forty pairs make 80 bytes, while a row holds 38 + 11 = 49. The row therefore fills up in bytes
  // before it does in visible columns.
  for (int i = 0; i < 40; i++) msg += "\x82x";
  CONS_Printf("%s\n", msg.c_str());
  std::string shown;
  // The two rows are joined before comparing, so the test requires that no letter is lost but
  // leaves the exact break position open.
  for (int i = 2; i >= 1; i--) shown += Visible(-i);
  EXPECT_EQ(shown, std::string(40, 'x'));
}

TEST_F(ConsoleTest, OverlongMessagesAreCutAtTheBufferSize) {
  CONS_Printf("%s", std::string(20000, 'z').c_str());
  size_t count = 0;
  // The explicit length makes the scan cover the whole ring even across zero bytes. Counting
  // letters avoids depending on how they wrap, and 8191 is what fits in 8192 bytes with a
  // terminator.
  for (char c : std::string(con_buffer, CON_BUFFERSIZE)) count += (c == 'z');
  EXPECT_EQ(count, 8191u);
}

TEST_F(ConsoleTest, ClearEmptiesTheRing) {
  CONS_Printf("some text\nmore\n");
  COM_ImmedExecute("cls");
  // Clearing parks the current line on the last row of the ring and not on row 0, so the rows
  // above it can be addressed with negative offsets.
  EXPECT_EQ(con_cy, con_totallines - 1);
  EXPECT_EQ(con_cx, 0u);
  EXPECT_EQ(Visible(-1), "");
  EXPECT_EQ(Visible(-2), "");
}

TEST_F(ConsoleTest, WidthChangeRewrapsFinishedLines) {
  CONS_Printf("\x85%s\n", "red words here");
  CONS_Printf("%s\n", std::string(50, 'q').c_str());  // wraps at 38
  CONS_Printf("unfinished");

  // Twice the width gives 640 / 8 - 2 = 78 columns, enough for all 50 letters, yet the earlier
  // break into 38 and 12 remains because the ring keeps no record of which breaks were wraps.
  SetScreen(320 * 2, 200);  // 78 columns
  CON_RecalcSize();
  EXPECT_EQ(con_width, 78u + 11u);
  // The colour survives, the wrapped halves stay separate lines, and the
  // unfinished line is not carried over.
  EXPECT_EQ(Finished(3), (std::vector<std::string>{"red words here", std::string(38, 'q'),
                                                     std::string(12, 'q')}));
  EXPECT_EQ(Stored(-3)[0], '\x85');
  EXPECT_EQ(Visible(0), "");

  // Narrowing again changes nothing, as the longest row is exactly 38 wide. It also leaves the
  // normal screen behind for later tests.
  SetScreen(320, 200);
  CON_RecalcSize();
  EXPECT_EQ(Finished(3), (std::vector<std::string>{"red words here", std::string(38, 'q'),
                                                     std::string(12, 'q')}));
}

TEST_F(ConsoleTest, LogGetsOnlyPrintableText) {
  // Colour codes, the tab and the control byte are all dropped, so "b" and "c" end up adjacent.
  // The newline is kept.
  EXPECT_EQ(consolecapture::CaptureStderr([&] {
              CON_LogMessage(
                  "a\x85"
                  "b\tc\x01\n");
            }),
            "abc\n");

  // Long texts reach the log whole, in pieces.
  const std::string big(20000, 'L');
  EXPECT_EQ(consolecapture::CaptureStderr([&] { CON_LogMessage(big.c_str()); }), big);
}

// Each map changes two font shades, index 3 to the light and index 9 to the dark colour. The
// sampled neighbours 2, 4, 8 and 10 and the ends 0 and 255 must map to themselves.
TEST_F(ConsoleTest, TextColourMapsRecolourTheFontShades) {
  const struct {
    const char *name;
    const UINT8 *map;
    UINT8 light, dark;
  } cases[] = {
      {"purple", purplemap, 195, 198}, {"yellow", yellowmap, 103, 115},
      {"green", lgreenmap, 162, 170},  {"blue", bluemap, 228, 238},
      {"red", redmap, 124, 127},       {"gray", graymap, 10, 15},
      {"orange", orangemap, 85, 90},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.map, nullptr);
    EXPECT_EQ(c.map[3], c.light);
    EXPECT_EQ(c.map[9], c.dark);
    for (int i : {0, 2, 4, 8, 10, 255}) EXPECT_EQ(c.map[i], i);
  }
}

TEST_F(ConsoleTest, BackgroundTintsFollowThePaletteBrightness) {
  // Colours 0..2: black, white, and a dark red whose brightness step is 1.
  std::vector<std::uint8_t> palette(768, 0);
  palette[3] = palette[4] = palette[5] = 255;
  palette[6] = 64;
  wadwriter::WadWriter wad;
  wad.add("PLAYPAL", palette);
  // A writable array is needed, since mkstemp replaces the X characters in place. The descriptor
  // is closed at once because the wad is written by path.
  char path[] = "/tmp/qvr2-contest-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(wad.write(path));
  ASSERT_NE(W_LoadWadFile(path), LUMP_ABSENT);

  CON_ReSetupBackColormap(65535);  // the level has no palette of its own
  // Each tint is a ramp whose darkest entry stands for black, and brighter colours step down from
  // it. White lies 11 steps away and the dark red 1: for the first map 15 - 11 = 4 and 15 - 1 =
  // 14.
  const struct {
    const char *name;
    const UINT8 *map;
    UINT8 black, white, darkred;
  } cases[] = {
      {"white", cwhitemap, 15, 4, 14},    {"orange", corangemap, 95, 84, 94},
      {"blue", cbluemap, 239, 228, 238},  {"green", cgreenmap, 175, 164, 174},
      {"gray", cgraymap, 31, 20, 30},     {"red", credmap, 143, 132, 142},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.map[0], c.black);
    EXPECT_EQ(c.map[1], c.white);
    EXPECT_EQ(c.map[2], c.darkred);
  }
  // The wad is unloaded before its file is deleted, and later tests no longer find this palette.
  W_Shutdown();
  std::remove(path);
}

// ---------------------------------------------------------------------------
// Alerts, debug output and errors

TEST_F(ConsoleTest, AlertsCarryTheirColouredPrefix) {
  // The prefix switches back to white with \x80, and the text then adds a \x80 of its own because
  // it is printed as a separate message. Levels outside the three known ones, here 3 and -1, print
  // the text without a prefix.
  const struct {
    INT32 level;
    std::string stored;
    std::string logged;
  } cases[] = {
      {CONS_NOTICE, "\x83NOTICE:\x80 \x80text", "NOTICE: text\n"},
      {CONS_WARNING, "\x82WARNING:\x80 \x80text", "WARNING: text\n"},
      {CONS_ERROR, "\x85" "ERROR:\x80 \x80text", "ERROR: text\n"},
      {3, "\x80text", "text\n"},
      {-1, "\x80text", "text\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(consolecapture::CaptureStderr([&] { CONS_Alert(static_cast<alerttype_t>(c.level), "%s\n", "text"); }),
              c.logged);
    EXPECT_EQ(Stored(-1).substr(0, c.stored.size()), c.stored);
  }
}

TEST_F(ConsoleTest, DebugPrintsOnlyWhenAllItsFlagsAreSet) {
  // A message passes when all bits of its flags are present in cv_debug; extra debug bits do no
  // harm. Flags of 0 ask for nothing and so print even with debugging off, while DBG_SETUP alone
  // does not satisfy DBG_SETUP | DBG_ACTIONS.
  const struct {
    INT32 debug, flags;
    bool printed;
  } cases[] = {
      {0, 0, true},
      {0, DBG_SETUP, false},
      {DBG_SETUP, DBG_SETUP, true},
      {DBG_SETUP | DBG_SCREENSHOTS, DBG_SETUP, true},
      {DBG_SETUP, DBG_SETUP | DBG_ACTIONS, false},
      {DBG_ACTIONS, DBG_SETUP, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "debug " << c.debug << " flags " << c.flags);
    cv_debug = c.debug;
    const UINT32 before = con_cy;
    CONS_Debug(c.flags, "debug %d\n", 7);
    EXPECT_EQ(con_cy != before, c.printed);
    if (c.printed) {
      EXPECT_EQ(Visible(-1), "debug 7");
    }
  }
}

TEST_F(ConsoleTest, ErrorWithoutAScreenPrintsAndReturns) {
  // No video window is up: there is no key to wait for.
  CONS_Error("disk on fire\n");
  EXPECT_EQ(Finished(2), (std::vector<std::string>{"disk on fire", "Press ENTER to continue"}));
  // The error text is stored with the colour code \x82, the one warnings use for their prefix.
  EXPECT_EQ(Stored(-2)[0], '\x82');
}

// ---------------------------------------------------------------------------
// HUD lines

TEST_F(ConsoleTest, FinishedLinesShowForTheHudTime) {
  CV_Set(&cons_msgtimeout, "2");
  CONS_Printf("shown\n");
  // HUD timers are indexed by line number modulo con_hudlines. The newline has already moved
  // con_cy on, so the finished line is con_cy - 1.
  const INT32 slot = static_cast<INT32>((con_cy - 1) % con_hudlines);
  EXPECT_EQ(con_hudtime[slot], 2 * TICRATE);

  // Stops one tick short of the full time, to show that the timer loses exactly one per tick. The
  // later extra tick shows that it rests at 0 and does not go negative.
  for (int i = 0; i < 2 * TICRATE - 1; i++) CON_Ticker();
  EXPECT_EQ(con_hudtime[slot], 1);
  CON_Ticker();
  EXPECT_EQ(con_hudtime[slot], 0);
  CON_Ticker();
  EXPECT_EQ(con_hudtime[slot], 0);

  CONS_Printf("again\n");
  CON_ClearHUD();
  for (INT32 i = 0; i < con_hudlines; i++) EXPECT_EQ(con_hudtime[i], 0);
}

TEST_F(ConsoleTest, HudTimeOfLargeSettingsDoesNotOverflow) {
  // Multiplied by any tick rate of 3 or more, this passes the INT32 limit of 2147483647. A wrapped
  // product could turn negative and hide the line at once.
  CV_Set(&cons_msgtimeout, "999999999");
  CONS_Printf("forever\n");
  EXPECT_GT(con_hudtime[(con_cy - 1) % con_hudlines], 0);
}

TEST_F(ConsoleTest, HudLineCountIsClampedAndAnnounced) {
  const struct {
    const char *setting;
    INT32 lines;
  } cases[] = {{"25", 20}, {"0", 1}, {"7", 7}};
  // SetUp leaves the count at 5 and each case differs from the one before, so each setting is a
  // real change and prints its announcement.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting);
    CV_Set(&cons_hudlines, c.setting);
    EXPECT_EQ(con_hudlines, c.lines);
    EXPECT_EQ(Visible(-1), "Number of console HUD lines is now " + std::to_string(c.lines));
  }
}

TEST_F(ConsoleTest, HudLinesAreDrawnOnlyWhileTheirTimeRuns) {
  // SetUp does not reset this flag, so the test clears it again at its end.
  graphics_started = true;
  gamestate = GS_LEVEL;
  CONS_Printf("one\ntwo\nthree\n");
  CON_Drawer();
  // con_clearlines is measured in pixel rows, and each text row is 8 high: three lines give 24,
  // and the chat row makes it 32.
  EXPECT_EQ(con_clearlines, 3 * 8);

  chat_on = true;  // the chat line takes the first row
  CON_Drawer();
  EXPECT_EQ(con_clearlines, 4 * 8);
  chat_on = false;

  CON_ClearHUD();
  CON_Drawer();
  EXPECT_EQ(con_clearlines, 0);

  gamestate = GS_TITLESCREEN;  // not over the title screen
  // The -1 is a marker. It survives only if the drawer leaves the value alone, which a check
  // against 0 could not tell from drawing no lines.
  con_clearlines = -1;
  CONS_Printf("four\n");
  CON_Drawer();
  EXPECT_EQ(con_clearlines, -1);
  graphics_started = false;
}

// ---------------------------------------------------------------------------
// Opening, closing and sliding

TEST_F(ConsoleTest, ConsoleSlidesOpenAndClosed) {
  // The toggle is a request that CON_Ticker takes up and clears. The target and the ready state
  // change in that same tick, while the visible height follows by 8 rows a tick.
  consoletoggle = true;
  CON_Ticker();
  EXPECT_EQ(con_destlines, 100);  // half of 200 rows
  EXPECT_TRUE(CON_Ready());
  EXPECT_EQ(con_curlines, 8);
  // The remaining 92 rows need 12 more ticks, with the last step cut to 4. The surplus ticks show
  // that the height stops at 100.
  for (int i = 0; i < 20; i++) CON_Ticker();
  EXPECT_EQ(con_curlines, 100);

  consoletoggle = true;
  CON_Ticker();
  EXPECT_EQ(con_destlines, 0);
  EXPECT_FALSE(CON_Ready());
  EXPECT_EQ(con_curlines, 92);

  CV_Set(&cons_speed, "0");  // jumps
  CON_Ticker();
  EXPECT_EQ(con_curlines, 0);
  // Restores the speed used by the sliding checks, since SetUp does not set it.
  CV_Set(&cons_speed, "8");
}

TEST_F(ConsoleTest, OpenHeightIsBoundedAndAMultipleOfFour) {
  // Heights are percentages of the 200 rows. 1 gives 2 rows and is raised to 20, 300 gives 600 and
  // is cut to 200, and 51 gives 102, which rounds down to 100.
  const struct {
    const char *height;
    INT32 lines;
  } cases[] = {{"50", 100}, {"1", 20}, {"300", 200}, {"51", 100}};
  CV_Set(&cons_speed, "0");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.height);
    CV_Set(&cons_height, c.height);
    // Each case starts from a closed console; with a non-zero con_destlines the toggle would close
    // it.
    con_destlines = con_curlines = 0;
    consoletoggle = true;
    CON_Ticker();
    EXPECT_EQ(con_destlines, c.lines);
  }
  CV_Set(&cons_height, "50");
  CV_Set(&cons_speed, "8");
}

TEST_F(ConsoleTest, MenuAndToggleOffCloseTheConsole) {
  OpenReady();
  menuactive = true;
  CON_Ticker();
  EXPECT_EQ(con_destlines, 0);
  EXPECT_FALSE(CON_Ready());
  menuactive = false;

  OpenReady();
  con_forcepic = true;
  // Unlike a toggle, this closes at once without a slide, so con_curlines is already 0 with no
  // tick in between.
  CON_ToggleOff();
  EXPECT_EQ(con_curlines, 0);
  EXPECT_EQ(con_destlines, 0);
  EXPECT_FALSE(con_forcepic);
  EXPECT_EQ(con_clipviewtop, -1);
}

// ---------------------------------------------------------------------------
// Events

TEST_F(ConsoleTest, HeldConsoleKeyTogglesOnce) {
  EXPECT_TRUE(KeyDown(CONSOLE_KEY));
  EXPECT_TRUE(consoletoggle);
  // Clearing the request by hand makes a second one visible. The repeat is still consumed, but a
  // new toggle needs a release first, and that release is passed on.
  consoletoggle = false;
  EXPECT_TRUE(KeyDown(CONSOLE_KEY));  // key repeat
  EXPECT_FALSE(consoletoggle);
  EXPECT_FALSE(KeyUp(CONSOLE_KEY));
  EXPECT_TRUE(KeyDown(CONSOLE_KEY));
  EXPECT_TRUE(consoletoggle);
}

TEST_F(ConsoleTest, EscapeClosesAReadyConsole) {
  OpenReady();
  EXPECT_TRUE(KeyDown(ESCAPE));
  // Escape only makes the request; the console starts to close at the next CON_Ticker.
  EXPECT_TRUE(consoletoggle);
}

TEST_F(ConsoleTest, EventsAreIgnoredWhileChatting) {
  OpenReady();
  chat_on = true;
  EXPECT_FALSE(KeyDown('a'));
  EXPECT_FALSE(KeyDown(CONSOLE_KEY));
  EXPECT_EQ(InputText(), "");
}

TEST_F(ConsoleTest, BoundKeysRunWhileTheConsoleIsClosed) {
  COM_ImmedExecute("bind k \"echo bound\"");
  EXPECT_TRUE(KeyDown('k'));
  // The binding is put in the command buffer with a newline added and does not run inside the
  // responder.
  EXPECT_EQ(BufferedCommands(), "echo bound\n");
  EXPECT_FALSE(KeyDown('j'));  // unbound: passed on to the game

  VS_Clear(&com_text);
  modeattacking = 1;  // record attack: no bindings, no console key
  EXPECT_FALSE(KeyDown('k'));
  EXPECT_FALSE(KeyDown(CONSOLE_KEY));
  EXPECT_FALSE(consoletoggle);
  EXPECT_EQ(BufferedCommands(), "");
  modeattacking = 0;

  OpenReady();  // an open console types the key instead
  EXPECT_TRUE(KeyDown('k'));
  EXPECT_EQ(BufferedCommands(), "");
  EXPECT_EQ(InputText(), "k");
  // Bindings outlive a test, and BindRejectsUnknownKeys expects the whole table to be empty.
  COM_ImmedExecute("bind k");
}

TEST_F(ConsoleTest, EnterQueuesAndEchoesTheLine) {
  OpenReady();
  Type("echo hi");
  // Seven characters follow the prompt, so the cursor stands at 1 + 7.
  EXPECT_EQ(input_cx, 8);
  EXPECT_TRUE(KeyDown(ENTER));
  EXPECT_EQ(BufferedCommands(), "echo hi\n");
  EXPECT_EQ(Visible(-1), ">echo hi");
  EXPECT_EQ(InputText(), "");
  EXPECT_EQ(input_cx, 1);
  // Enter moves on to the next input line and leaves the finished one behind as history. An empty
  // line does not advance, so it takes up no history slot.
  EXPECT_EQ(inputline, 1);

  // An empty line runs nothing.
  VS_Clear(&com_text);
  EXPECT_TRUE(KeyDown(ENTER));
  EXPECT_EQ(BufferedCommands(), "");
  EXPECT_EQ(inputline, 1);
}

// A line that carries a password runs as typed, but what is shown and kept
// in the history has the password masked.
TEST_F(ConsoleTest, PasswordsAreMaskedInTheEchoAndTheHistory) {
  OpenReady();
  // Each non-blank character after the command word becomes one star and blanks stay, so the
  // length is still visible. The word must match as a whole: "loginx" is left alone.
  const struct {
    const char *typed, *shown;
  } cases[] = {
      {"login hunter2", ">login *******"},
      {"password new one", ">password *** ***"},
      {"loginx abc", ">loginx abc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    VS_Clear(&com_text);
    Type(c.typed);
    KeyDown(ENTER);
    EXPECT_EQ(BufferedCommands(), std::string(c.typed) + "\n");
    EXPECT_EQ(Visible(-1), c.shown);
    KeyDown(UP);
    EXPECT_EQ(">" + InputText(), c.shown);
    // Goes back to the empty newest line, so that the next case does not type onto the recalled
    // one.
    KeyDown(DOWN);
  }
  VS_Clear(&com_text);
}

TEST_F(ConsoleTest, TypedCharacters) {
  OpenReady();
  Type("Ab");
  EXPECT_EQ(InputText(), "ab");  // capitals typed without shift are lowered
  EXPECT_TRUE(KeyDown(BACKSPACE));
  EXPECT_EQ(InputText(), "a");
  KeyDown(BACKSPACE);
  EXPECT_TRUE(KeyDown(BACKSPACE));  // nothing left to erase
  EXPECT_EQ(input_cx, 1);

  // These 13 keypad codes and 228 give the 14 expected characters in order: 199 types '7', 211
  // types '.' and 228 types '/'.
  for (INT32 key = 199; key <= 211; key++) KeyDown(key);
  KeyDown(228);
  EXPECT_EQ(InputText(), "789-456+1230./");

  EXPECT_FALSE(KeyDown(300));  // a joystick button types nothing
  EXPECT_FALSE(KeyDown(130));
  EXPECT_FALSE(KeyDown(5));

  // Console character events edit even a closed console.
  consoleready = false;
  EXPECT_TRUE(Send(ev_console, 'z'));
  EXPECT_EQ(InputText().back(), 'z');
}

TEST_F(ConsoleTest, ShiftTypesThroughTheShiftTable) {
  OpenReady();
  static char upper[128];
  // An identity table with three changed entries makes the shifted results independent of the
  // keymap in use.
  for (int i = 0; i < 128; i++) upper[i] = static_cast<char>(i);
  upper['a'] = 'A';
  upper['1'] = '!';
  upper['2'] = '\x01';  // not a character
  const char *saved = shiftxform;
  shiftxform = upper;

  EXPECT_TRUE(KeyDown(SHIFT));
  Type("a1");
  // A shifted key whose table entry is not printable is neither typed nor consumed.
  EXPECT_FALSE(KeyDown('2'));
  EXPECT_FALSE(KeyUp(SHIFT));
  Type("a");
  EXPECT_EQ(InputText(), "A!a");

  // Shift let go while the chat line had the keys.
  KeyDown(SHIFT);
  chat_on = true;
  // The release is not consumed, but it must still be noted during chat; otherwise the next "a"
  // would come out as a capital.
  EXPECT_FALSE(KeyUp(SHIFT));
  chat_on = false;
  Type("a");
  EXPECT_EQ(InputText(), "A!aa");
  shiftxform = saved;
}

TEST_F(ConsoleTest, FullInputLineEatsButIgnoresCharacters) {
  OpenReady();
  for (int i = 0; i < 300; i++) EXPECT_TRUE(KeyDown('x'));
  // The prompt takes index 0, so 254 characters put the cursor at 255. Further keys are still
  // consumed, which keeps them from reaching the game.
  EXPECT_EQ(InputText(), std::string(254, 'x'));
  EXPECT_EQ(input_cx, 255);
}

TEST_F(ConsoleTest, HistoryRecallsEarlierLines) {
  OpenReady();
  KeyDown(UP);  // no history: an empty prompt
  EXPECT_EQ(InputText(), "");
  EXPECT_EQ(input_cx, 1);

  Type("one");
  KeyDown(ENTER);
  Type("two");
  KeyDown(ENTER);

  KeyDown(UP);
  EXPECT_EQ(InputText(), "two");
  EXPECT_EQ(input_cx, 4);
  KeyDown(UP);
  EXPECT_EQ(InputText(), "one");
  KeyDown(DOWN);
  EXPECT_EQ(InputText(), "two");
  KeyDown(DOWN);
  EXPECT_EQ(InputText(), "");
  EXPECT_EQ(input_cx, 1);
  KeyDown(DOWN);  // already at the newest
  EXPECT_EQ(InputText(), "");

  // A recalled line is edited and run like a typed one.
  KeyDown(UP);
  Type("s");
  VS_Clear(&com_text);
  KeyDown(ENTER);
  EXPECT_EQ(BufferedCommands(), "twos\n");
}

TEST_F(ConsoleTest, ScrollKeysMoveTheView) {
  OpenReady();
  // The view can go back by the ring size less the text rows on screen: (100 - 16) >> 3 is 10.
  // HOME jumps to this limit and PG_UP stops at it.
  const UINT32 limit = con_totallines - ((100 - 16) >> 3);
  KeyDown(PG_UP);
  KeyDown(PG_UP);
  EXPECT_EQ(con_scrollup, 2u);
  KeyDown(PG_DN);
  EXPECT_EQ(con_scrollup, 1u);
  KeyDown(HOME);
  EXPECT_EQ(con_scrollup, limit);
  KeyDown(PG_UP);
  EXPECT_EQ(con_scrollup, limit);
  KeyDown(END);
  EXPECT_EQ(con_scrollup, 0u);
  KeyDown(PG_DN);
  EXPECT_EQ(con_scrollup, 0u);

  KeyDown(PG_UP);
  CONS_Printf("news\n");  // printing returns to the bottom
  EXPECT_EQ(con_scrollup, 0u);
}

// ---------------------------------------------------------------------------
// Completion

void Zqa_f() {}
// The first two fields are the name and the default value; the fields left out are
// zero-initialized.
consvar_t zqa_var1 = {"zqa_var1", "1"};
consvar_t zqa_var2 = {"zqa_var2", "2"};

class CompletionTest : public ConsoleTest {
 protected:
  static void SetUpTestSuite() {
    // GoogleTest can run the suite setup again when tests are repeated in one process, while the
    // commands and variables stay registered.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Lists are newest first: zqa_two, zqa_one; zqa_var2, zqa_var1.
    COM_AddCommand("zqa_one", Zqa_f);
    COM_AddCommand("zqa_two", Zqa_f);
    CV_RegisterVar(&zqa_var1);
    CV_RegisterVar(&zqa_var2);
  }
  // Shift is held just around the key press, so a backward step does not affect the typing after
  // it.
  void Tab(bool backwards = false) {
    if (backwards) KeyDown(SHIFT);
    KeyDown(TAB);
    if (backwards) KeyUp(SHIFT);
  }
};

TEST_F(CompletionTest, TabCyclesCommandsThenVariables) {
  OpenReady();
  Type("zqa");
  // Matching commands come before matching variables, and at either end the cycle stays on the
  // last match without wrapping. Each completion adds a blank, so "zqa_two " has 8 characters and
  // puts the cursor at 9.
  const char *forward[] = {"zqa_two ", "zqa_one ", "zqa_var2 ", "zqa_var1 ", "zqa_var1 "};
  for (const char *expected : forward) {
    Tab();
    EXPECT_EQ(InputText(), expected);
    EXPECT_EQ(input_cx, static_cast<INT32>(std::strlen(expected)) + 1);
  }
  const char *backward[] = {"zqa_var2 ", "zqa_one ", "zqa_two ", "zqa_two "};
  for (const char *expected : backward) {
    Tab(true);
    EXPECT_EQ(InputText(), expected);
  }
  Tab();
  EXPECT_EQ(InputText(), "zqa_one ");
}

TEST_F(CompletionTest, TypingStartsANewCompletion) {
  OpenReady();
  Type("zqa_v");
  Tab();
  EXPECT_EQ(InputText(), "zqa_var2 ");
  KeyDown(BACKSPACE);
  KeyDown(BACKSPACE);  // "zqa_var"
  Tab();
  // Continuing the old cycle would have given zqa_var1. Editing the line makes the next Tab search
  // afresh from the first match.
  EXPECT_EQ(InputText(), "zqa_var2 ");

  // No match leaves the line alone.
  COM_ImmedExecute("cls");
  // One more than the 9 characters of "zqa_var2 ", so the line is certainly empty.
  for (int i = 0; i < 10; i++) KeyDown(BACKSPACE);
  Type("zqq");
  Tab();
  EXPECT_EQ(InputText(), "zqq");
}

TEST_F(CompletionTest, CtrlTabListsTheMatches) {
  OpenReady();
  Type("zqa_");
  KeyDown(CTRL);
  KeyDown(TAB);
  KeyUp(CTRL);
  EXPECT_EQ(InputText(), "zqa_");  // listing does not change the line
  EXPECT_EQ(Finished(7), (std::vector<std::string>{"", "Commands:", "  zqa_two", "  zqa_one",
                                                     "Variables:", "  zqa_var2", "  zqa_var1"}));
  // Five rows up is "  zqa_two". Its first five bytes are the white code, two blanks, the green
  // code and the first letter of the name.
  EXPECT_EQ(Stored(-5).substr(0, 5), "\x80  \x83z");  // the typed prefix is green

  KeyDown(BACKSPACE);
  Type("q");  // "zqaq": nothing
  KeyDown(CTRL);
  KeyDown(TAB);
  KeyUp(CTRL);
  EXPECT_EQ(Finished(4), (std::vector<std::string>{"Commands:", "  (none)", "Variables:",
                                                     "  (none)"}));
}

// ---------------------------------------------------------------------------
// The bind command

TEST_F(ConsoleTest, BindSetsReplacesAndClearsBindings) {
  COM_ImmedExecute("bind k \"say hello\"");
  ASSERT_NE(bindtable['k'], nullptr);
  EXPECT_STREQ(bindtable['k'], "say hello");
  COM_ImmedExecute("bind k \"say bye\"");
  EXPECT_STREQ(bindtable['k'], "say bye");
  // Without a command the binding is removed, and the entry becomes null, not an empty string.
  COM_ImmedExecute("bind k");
  EXPECT_EQ(bindtable['k'], nullptr);
}

TEST_F(ConsoleTest, BindRejectsUnknownKeys) {
  // The first is no key name at all; the others use the numbered form with 0, 484 and -5, which
  // lie outside the accepted range.
  const char *names[] = {"qq", "KEY0", "KEY484", "KEY-5"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    COM_ImmedExecute((std::string("bind ") + name + " \"echo x\"").c_str());
    EXPECT_EQ(Visible(-1), "NOTICE: Invalid key name");
  }
  for (char *binding : bindtable) EXPECT_EQ(binding, nullptr);
}

TEST_F(ConsoleTest, BindWithoutArgumentsListsTheTable) {
  COM_ImmedExecute("bind");
  // The usage line wraps on the 38-column console.
  EXPECT_EQ(Finished(4), (std::vector<std::string>{"bind <keyname> [<command>]: create",
                                                     "shortcut keys to command(s)", "Bind table :",
                                                     "(empty)"}));
  EXPECT_EQ(Stored(-2)[0], '\x82');

  COM_ImmedExecute("bind z \"echo zed\"");
  COM_ImmedExecute("bind a jump");
  // The extra argument leaves the binding of a unchanged. The list follows key order and not the
  // order of binding, so a comes before z although it was bound later.
  COM_ImmedExecute("bind a b c");  // too many arguments: the list again
  EXPECT_EQ(Finished(5), (std::vector<std::string>{"bind <keyname> [<command>]: create",
                                                     "shortcut keys to command(s)", "Bind table :",
                                                     "a : \"jump\"", "z : \"echo zed\""}));
  COM_ImmedExecute("bind a");
  COM_ImmedExecute("bind z");
}

TEST_F(ConsoleTest, EnglishSelectsTheEnglishShiftTable) {
  const char *saved = shiftxform;
  // Starting from null shows that the command itself selects the table, even if it was already in
  // use before.
  shiftxform = nullptr;
  COM_ImmedExecute("english");
  EXPECT_EQ(shiftxform, english_shiftxform);
  EXPECT_EQ(Visible(-1), "English keymap.");
  shiftxform = saved;
}

}  // namespace
