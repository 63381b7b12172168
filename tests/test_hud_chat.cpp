// Chat as every host receives it: the printed forms of XD_SAY, the
// refusals of forged or malformed payloads, the centred echo and the typed
// chat line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_event.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_input.h"
#include "hu_cecho.h"
#include "hu_chat.h"
#include "hu_stuff.h"
#include "v_video.h"
#include "z_zone.h"

namespace {

using Bytes = std::vector<UINT8>;

class ChatEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Z_Init();
    COM_Init();
    CON_Init();
    con_startup = false;
    CV_RegisterVar(&cv_mute);
    HU_RegisterChatCommands();
  }
};
// The initialiser registers the environment before main runs. Googletest takes ownership of the
// object and calls its SetUp once, ahead of the first test, so nothing here deletes it.
const auto *const env = ::testing::AddGlobalTestEnvironment(new ChatEnvironment);

// Builds a payload in the order the handler reads it: target, flags, text, zero byte. Say(3, 0,
// "psst") gives 3, 0, the four letters and 0, seven bytes in all. In these tests target 0 is
// everybody, 255 the sender's team, and a single player is his number plus one, so 3 reaches Bob,
// who is player 2.
Bytes Say(UINT8 target, UINT8 flags, const std::string &text) {
  Bytes b{target, flags};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

class Chat : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are written again before each test, which also undoes the name that
    // PeerTextIsNeverAFormat puts in slot 1.
    std::strcpy(player_names[0], "Host");
    std::strcpy(player_names[1], "Alice");
    std::strcpy(player_names[2], "Bob");
    for (int i = 0; i < 3; i++) playeringame[i] = true;
    consoleplayer = 0;
    serverplayer = 0;
    // -1 matches no player number, so nobody is admin until a test says so.
    adminplayer = -1;
    server = true;
    gametype = GT_COOP;
    cechotimer = 0;
    CV_SetValue(&cv_mute, 0);
  }
  // Puts back the globals the tests change. The team numbers are cleared here and not in SetUp, so
  // without this a team from one test would colour the names in the next.
  void TearDown() override {
    for (int i = 0; i < 3; i++) playeringame[i] = false;
    consoleplayer = 0;
    server = true;
    adminplayer = -1;
    gametype = GT_COOP;
    players[1].ctfteam = players[2].ctfteam = 0;
    CV_SetValue(&cv_mute, 0);
  }
  // What the console prints for the payload from `sender`, and the bytes
  // the handler took.
  std::string Receive(const Bytes &payload, INT32 sender, size_t *used = nullptr) {
    // Capture hands back the printed text, so the byte count leaves the lambda through this local.
    // That also lets callers leave out `used`.
    size_t n = 0;
    const std::string out = consolecapture::Capture([&] { n = HU_ReceiveSay(payload, sender); });
    if (used) *used = n;
    return out;
  }
};

// Each case gives the receiving host, the sender and the exact console text. The first byte of the
// output is part of the form: 0x03 before ordinary lines, 0x04 before actions.
TEST_F(Chat, MessagesPrintInTheFormOfTheirTarget) {
  struct Case {
    const char *what;
    INT32 receiver;
    INT32 sender;
    Bytes payload;
    std::string printed;
  };
  // "/me " with nothing after it stays ordinary text, and a private message keeps "/me" as typed.
  // The private cases send one payload to three hosts: the target sees the sender's name, the
  // sender sees an arrow and the target's name, and the third host sees nothing.
  const std::vector<Case> cases = {
      {"to everybody", 0, 1, Say(0, 0, "hello"), "\x03<Alice> hello\n"},
      {"action", 0, 1, Say(0, 0, "/me waves"), "\x04* Alice \x82waves\n"},
      {"action, any case", 0, 1, Say(0, 0, "/ME waves"), "\x04* Alice \x82waves\n"},
      {"too short for an action", 0, 1, Say(0, 0, "/me "), "\x03<Alice> /me \n"},
      {"private to an action-like text", 2, 1, Say(3, 0, "/me waves"), "\x03*Alice* /me waves\n"},
      {"private to its target", 2, 1, Say(3, 0, "psst"), "\x03*Alice* psst\n"},
      {"private, the sender's copy", 1, 1, Say(3, 0, "psst"), "\x03->*Bob* psst\n"},
      {"private, another host", 0, 1, Say(3, 0, "psst"), ""},
      {"from the server's player", 1, 0, Say(0, 0, "hi"), "\x03<~Host> hi\n"},
      {"from a dedicated server", 1, 0, Say(0, 1, "hi"), "\x03<~SERVER> hi\n"},
      {"carriage returns become blanks", 0, 1, Say(0, 0, "a\rb"), "\x03<Alice> a b\n"},
      {"team, outside team games everybody", 0, 1, Say(255, 0, "go"), "\x03>>Alice<< (team) go\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The handler decides what to show from consoleplayer, so changing it lets one process stand
    // in for each host in turn.
    consoleplayer = c.receiver;
    size_t used = 0;
    EXPECT_EQ(Receive(c.payload, c.sender, &used), c.printed);
    // The whole payload counts as taken even when this host shows nothing, as with a private
    // message meant for another.
    EXPECT_EQ(used, c.payload.size());
  }
}

TEST_F(Chat, TheAdminAndTeamsMarkTheName) {
  adminplayer = 2;
  EXPECT_EQ(Receive(Say(0, 0, "hi"), 2), "\x03<@Bob> hi\n");
  gametype = GT_TEAMMATCH;
  players[1].ctfteam = 1;
  players[2].ctfteam = 2;
  // The literal is split after \x85 because a hex escape runs on through every hex digit, and the
  // A of Alice is one. Team 1 gives code 0x85 and team 2 gives 0x84. The code comes before the
  // admin's @, and 0x80 ends the colour after the name.
  EXPECT_EQ(Receive(Say(0, 0, "hi"), 1), "\x03<\x85" "Alice\x80> hi\n");
  EXPECT_EQ(Receive(Say(0, 0, "hi"), 2), "\x03<\x84@Bob\x80> hi\n");
  // A team message reaches the sender's team only.
  consoleplayer = 2;
  EXPECT_EQ(Receive(Say(255, 0, "go"), 1), "");
  // Bob is still the receiver. Moving him to Alice's team is the single change that makes the same
  // payload visible.
  players[2].ctfteam = 1;
  EXPECT_EQ(Receive(Say(255, 0, "go"), 1), "\x03>>\x85" "Alice\x80<< (team) go\n");
}

// All the payloads come from Alice, who is neither server nor admin. Bad characters, flags and
// targets are refused with a warning, while payloads without a full header and terminator are
// refused without a word.
TEST_F(Chat, ForgedOrMalformedMessagesAreRefused) {
  struct Case {
    const char *what;
    Bytes payload;
    std::string warning;  // empty: refused silently (cut short)
  };
  const std::vector<Case> cases = {
      {"a byte of 0x80", Say(0, 0, "hi \x80 there"),
       "Illegal say command received from Alice containing invalid characters\n"},
      {"a colour code", Say(0, 0, "\x85red"), "Illegal say command received from Alice containing invalid characters\n"},
      {"a forged line break", Say(0, 0, "hi\n<Host> lies"),
       "Illegal say command received from Alice containing invalid characters\n"},
      {"a console sound byte", Say(0, 0, "\x03hi"),
       "Illegal say command received from Alice containing invalid characters\n"},
      {"csay from a player", Say(0, 2, "big"), "Illegal csay command received from non-admin Alice\n"},
      {"server flag from a player", Say(0, 1, "big"), "Illegal csay command received from non-admin Alice\n"},
      {"target past the players", Say(33, 0, "hi"), "Illegal say command received from Alice with an invalid target\n"},
      {"target 200", Say(200, 0, "hi"), "Illegal say command received from Alice with an invalid target\n"},
      {"no terminator", Bytes{0, 0, 'h', 'i'}, ""},
      {"no text", Bytes{0, 0}, ""},
      {"only a target", Bytes{0}, ""},
      {"empty", Bytes{}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at 1 so that the 0 expected below has to be written by Receive.
    size_t used = 1;
    const std::string out = Receive(c.payload, 1, &used);
    if (c.warning.empty()) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(used, 0u);
    } else {
      EXPECT_NE(out.find(c.warning), std::string::npos) << out;
      // A normal chat line holds "Alice>", which no warning does, so its absence shows that the
      // refused text was not printed beside the warning.
      EXPECT_EQ(out.find("Alice>"), std::string::npos) << out;
    }
    // Covers the csay case above all: its flag would start the centred echo if the refusal came
    // too late.
    EXPECT_EQ(cechotimer, 0);
  }
}

TEST_F(Chat, MutedChatRefusesPlayersButNotTheServer) {
  CV_SetValue(&cv_mute, 1);
  EXPECT_NE(Receive(Say(0, 0, "hi"), 1).find("Illegal say command received from Alice while muted\n"),
            std::string::npos);
  EXPECT_EQ(Receive(Say(0, 0, "hi"), 0), "\x03<~Host> hi\n");
}

// Name and text both carry conversions. If either reached a printf-style call as its format, %s
// and %n would use arguments that were never passed, so both must come out letter for letter.
TEST_F(Chat, PeerTextIsNeverAFormat) {
  std::strcpy(player_names[1], "%s%n%s");
  EXPECT_EQ(Receive(Say(0, 0, "%d %s %n"), 1), "\x03<%s%n%s> %d %s %n\n");
}

TEST_F(Chat, TheLongestTextIsReadAndNoMore) {
  const std::string longest(HU_MAXMSGLEN, 'x');
  EXPECT_EQ(Receive(Say(0, 0, longest), 1), "\x03<Alice> " + longest + "\n");
  // One character over the limit refuses the whole message; it is not shortened to fit.
  Bytes toolong = Say(0, 0, longest + "y");
  EXPECT_EQ(Receive(toolong, 1), "");
  // The registered handler steps over the command it read.
  Bytes payload = Say(0, 0, "hello");
  // Pads the command to its greatest size with bytes that are not zero. The handler must stop at
  // the terminator after "hello", so p ends at 2 + 5 + 1 = 8 and not at the end of the padding.
  payload.resize(2 + HU_MAXMSGLEN + 1, 0xEE);
  UINT8 *p = payload.data();
  consolecapture::Capture([&] { Got_Saycmd(&p, payload.data() + payload.size(), 1); });
  EXPECT_EQ(p, payload.data() + 8);
  // A command cut short by the end of the sender's area prints nothing and
  // leaves the reader at that end, never past it.
  Bytes cut = Say(0, 0, "hello");
  // Without its zero the command is seven bytes long, and the search for the terminator has to end
  // there.
  cut.pop_back();
  p = cut.data();
  EXPECT_EQ(consolecapture::Capture([&] { Got_Saycmd(&p, cut.data() + cut.size(), 1); }), "");
  EXPECT_EQ(p, cut.data() + cut.size());
}

TEST_F(Chat, CsayFromTheServerBecomesTheCentredEcho) {
  // A duration other than the one expected below, so the five seconds must come from the message
  // and not from an earlier setting.
  cechoduration = 2;
  EXPECT_EQ(Receive(Say(0, 2, "Welcome\\to the server"), 0), "");
  // A backslash separates echo lines, and the stored text gets one more to close its last line.
  EXPECT_STREQ(cechotext, "Welcome\\to the server\\");
  EXPECT_EQ(cechotimer, 5 * TICRATE);
}

TEST_F(Chat, SayCommandsCheckTheirWords) {
  struct Case {
    const char *line;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"say", "say <message>: send a message\n"},
      {"sayto Alice", "sayto <playername|playernum> <message>: send a message to a player\n"},
      {"sayteam", "sayteam <message>: send a message to your team\n"},
      {"csay", "csay <message>: send a message to be shown in the middle of the screen\n"},
      {"sayto Nobody hi", "No player with that name!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const std::string out = consolecapture::Capture([&] { COM_ImmedExecute(c.line); });
    // Searches for the message instead of comparing everything, as the console may print other
    // text around it.
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
  }
  server = false;
  EXPECT_NE(consolecapture::Capture([] { COM_ImmedExecute("csay hi"); }).find("Only servers and admins can use csay.\n"),
            std::string::npos);
  // "mute" is the server's to change; a client only sees its value.
  cv_mute.value = 1;
  EXPECT_NE(consolecapture::Capture([] { COM_ImmedExecute("say hi"); })
                .find("The chat is muted. You can't say anything at the moment.\n"),
            std::string::npos);
  cv_mute.value = 0;
}

// ---- The centred echo ----

TEST_F(Chat, EchoLinesStartHighEnoughToFitOrAreRefused) {
  struct Case {
    int lines;
    INT32 flags;
    bool shown;
  };
  for (const Case &c : {Case{20, static_cast<INT32>(V_RETURN8), true}, Case{17, 0, true}, Case{18, 0, false}, Case{1, 0, true}}) {
    SCOPED_TRACE(c.lines);
    std::string text = "line";
    for (int i = 1; i < c.lines; i++) text += "\\line";
    // The low byte is filled on purpose; the setter must drop it and keep the rest.
    HU_SetCEchoFlags(c.flags | 0xFF);
    EXPECT_EQ(cechoflags, c.flags);
    HU_SetCEchoDuration(1);
    consolecapture::Capture([&] { HU_DoCEcho(text.c_str()); });
    EXPECT_EQ(cechotimer, TICRATE);
    const std::string out = consolecapture::Capture(HU_DrawCEcho);
    const bool refused = out.find("CEcho contained too many lines, not displaying\n") != std::string::npos;
    EXPECT_EQ(refused, !c.shown) << out;
    // A draw that succeeds uses up one tic of the echo's time.
    EXPECT_EQ(cechotimer, c.shown ? TICRATE - 1 : 0);
  }
  // The fixture does not reset the echo flags, so the test does.
  HU_SetCEchoFlags(0);
}

TEST_F(Chat, CechoCommandWithTooManyLinesPrintsItsRefusal) {
  std::string line = "cecho a";
  for (int i = 0; i < 20; i++) line += "\\\\a";
  consolecapture::Capture([&] { COM_ImmedExecute(line.c_str()); });
  // The command itself accepts the text and starts the timer. Without a running echo the draw
  // below would prove nothing.
  ASSERT_GT(cechotimer, 0);
  EXPECT_NE(consolecapture::Capture(HU_DrawCEcho).find("CEcho contained too many lines, not displaying\n"),
            std::string::npos);
}

TEST_F(Chat, AnEchoTooLongForItsBufferIsCutWithItsClosingBackslash) {
  const std::string huge(3000, 'z');
  consolecapture::Capture([&] { HU_DoCEcho(huge.c_str()); });
  // The last place holds the terminating zero and the one before it the closing backslash, so the
  // text loses letters and not its line end.
  EXPECT_EQ(std::strlen(cechotext), HU_CECHOSIZE - 1);
  EXPECT_EQ(cechotext[HU_CECHOSIZE - 2], '\\');
}

// ---- The typed chat line ----

TEST_F(Chat, TheChatLineOpensOnlyInANetGameAndTakesEveryKey) {
  // Binds t to the control that opens the chat. The same key is tried outside and inside a net
  // game, so netgame alone decides.
  gamecontrol[31][0] = 't';
  event_t t{ev_keydown, 't', 0, 0};
  netgame = false;
  EXPECT_FALSE(HU_Responder(&t));
  netgame = true;
  EXPECT_TRUE(HU_Responder(&t));
  EXPECT_TRUE(chat_on);
  // Key codes past the shift table (function keys, mouse buttons) with
  // shift held type nothing and do not crash.
  event_t shift{ev_keydown, 182, 0, 0};
  EXPECT_TRUE(HU_Responder(&shift));
  event_t far{ev_keydown, 400, 0, 0};
  EXPECT_TRUE(HU_Responder(&far));
  event_t escape{ev_keydown, 27, 0, 0};
  EXPECT_TRUE(HU_Responder(&escape));
  EXPECT_FALSE(chat_on);
  // Releases shift, so that the held state does not leak into later tests.
  event_t unshift{ev_keyup, 182, 0, 0};
  HU_Responder(&unshift);
  netgame = false;
  gamecontrol[31][0] = 0;
  HU_clearChatChars();
}

TEST_F(Chat, AFullRingDropsTheCharacter) {
  // The queue outlives a test, so it is emptied before the count starts and again afterwards. It
  // takes 255 characters; the next one is dropped with a message.
  HU_clearChatChars();
  for (int i = 0; i < 255; i++) HU_queueChatChar('a');
  EXPECT_EQ(consolecapture::Capture([] { HU_queueChatChar('b'); }), "[Message unsent]\n");
  HU_clearChatChars();
}

TEST(ShiftTable, AUsKeyboardShiftsLettersDigitsAndSigns) {
  // The two strings pair up by position: 0 gives ), 9 gives ( and the apostrophe gives the double
  // quote. Both must keep the same length.
  const std::string from = "az09',-./;=[\\]`^", to = "AZ)(\"<_>?:+{|}~\"";
  for (size_t i = 0; i < from.size(); i++) EXPECT_EQ(english_shiftxform[static_cast<UINT8>(from[i])], to[i]) << from[i];
  // Codes that have no shifted form, such as a capital letter or 13, map to themselves.
  EXPECT_EQ(english_shiftxform['A'], 'A');
  EXPECT_EQ(english_shiftxform[13], 13);
}

}  // namespace
