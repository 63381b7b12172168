// The game's commands and variables in one process: the "map" command's
// refusals, the map-change handler with good and hostile payloads, the
// single-player refusals of the game-control commands, the limit messages,
// game-type changes, team changes and the name, colour and skin rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "console_capture.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_netadmin.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_netplayer.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "level_harness.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "pending/calllog.h"
#include "r_things.h"
#include "kdf_maincfg.h"
#include "md5.h"

namespace {

using consolecapture::Capture;

// The tests look for a part of the output and not the whole, so other lines that a command prints
// along the way do not fail them.
bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// COM_ImmedExecute runs the line on the spot, so the command is done and its output complete when
// Capture returns the text.
std::string Console(const std::string &line) {
  return Capture([&] { COM_ImmedExecute(line.c_str()); });
}

// Sets a network variable as the network would, without a network: the
// value arrives without its on-change routine.
void Arrive(consvar_t *var, const char *value) {
  // Both flags are off only while the value is set and then put back, so a test may call this in
  // the middle of its net game. Routines that ought to run on the change must be called by hand,
  // as LimitMessages does.
  const boolean wasnet = netgame, wasmulti = multiplayer;
  netgame = multiplayer = false;
  CV_StealthSet(var, value);
  netgame = wasnet;
  multiplayer = wasmulti;
}

// Hands a payload to a handler the way the tic loop does.
// The area ends with the payload; bytes that a handler must not read follow.
using Handler = void (*)(UINT8 **, const UINT8 *, INT32);
// The payload comes by value, so the padding never reaches the caller's vector. The resize may
// move the bytes, which is why both pointers are taken after it. {1, 0} becomes 302 bytes with end
// at offset 2. The filler is not zero, so a string that lacks its terminator finds none just past
// the end either.
std::string Deliver(Handler handler, std::vector<UINT8> payload, INT32 sender) {
  const size_t size = payload.size();
  payload.resize(size + 300, 0xEE);
  UINT8 *p = payload.data();
  const UINT8 *end = payload.data() + size;
  return Capture([&] { handler(&p, end, sender); });
}

// One byte of flags, one of game type, then the lump name with its zero byte: flags 0, type 8 and
// "MAP01" make 8 bytes. Nothing is checked here, so a test can send a type or name that no game
// would.
std::vector<UINT8> MapPayload(UINT8 flags, UINT8 type, const std::string &name) {
  std::vector<UINT8> bytes = {flags, type};
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// Without the terminator the colour byte follows the last letter directly, so a handler can find
// the end of the name only by its greatest length. A name of 21 letters then makes 23 bytes,
// against 24 with the zero.
std::vector<UINT8> NamePayload(const std::string &name, bool terminated, UINT8 color, UINT8 skin) {
  std::vector<UINT8> bytes(name.begin(), name.end());
  if (terminated) bytes.push_back(0);
  bytes.push_back(color);
  bytes.push_back(skin);
  return bytes;
}

// Fixture for the commands and handlers, which work on global variables. SetUp puts the globals it
// knows of into a single-player co-op level with this host as server; a test that changes others
// has to put them back itself, as several do in their last lines.
class NetCmd : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // A skip in the base's SetUp returns only from that function, so without this check the lines
    // below would run for a skipped test.
    if (IsSkipped()) return;
    // gtest builds a new fixture for each test, but the commands and variables live as long as the
    // process. The static flag keeps the registration to the first test that gets here, with
    // COM_Init before the commands are added.
    static bool registered = false;
    if (!registered) {
      registered = true;
      COM_Init();
      D_RegisterServerCommands();
      D_RegisterClientCommands();
    }
    netgame = multiplayer = splitscreen = false;
    server = true;
    serverplayer = 0;
    adminplayer = -1;
    consoleplayer = displayplayer = secondarydisplayplayer = 0;
    gametype = GT_COOP;
    gamestate = GS_LEVEL;
    modifiedgame = savemoddata = false;
    cv_debug = 0;
    paused = false;
    modeattacking = 0;
    // The names count from 1 and the slots from 0: slot 1 is "Player 2", slot 3 is "Player 4".
    // Many expected messages below rest on this.
    for (INT32 i = 0; i < MAXPLAYERS; i++) std::snprintf(player_names[i], sizeof player_names[i], "Player %d", i + 1);
    playeringame[0] = true;
    pending_calls.clear();
    // Values set by an earlier test would otherwise last into this one. The stealth calls set them
    // without the on-change routines, and the changed marks are cleared afterwards, so nothing
    // that the calls do to them remains.
    CV_StealthSetValue(&cv_pointlimit, 0);
    CV_StealthSetValue(&cv_timelimit, 0);
    cv_pointlimit.changed = cv_timelimit.changed = 0;
    CV_StealthSetValue(&cv_allowteamchange, 1);
  }
  void TearDown() override {
    // The next test's LevelTest::SetUp runs before NetCmd::SetUp resets these flags, so a net game
    // left on here would still be in force while the level harness starts.
    netgame = multiplayer = false;
    gametype = GT_COOP;
  }
  // A multiplayer game of the given type, this host the server.
  void Multiplayer(INT16 type) {
    // Only multiplayer is turned on; netgame stays as it was, and the host is the server because
    // SetUp made it so.
    multiplayer = true;
    gametype = type;
  }
};

// ---- The "map" command ----

TEST_F(NetCmd, MapCommandRefusals) {
  struct Case {
    const char *line;
    bool multi;
    const char *message;
  };
  // The multi column decides which rule answers: with it on, "-gametype ctf" gets as far as the
  // map's own lack of CTF support, while the forced change with it off is stopped as a switch of
  // game type in single player. The message is only a part of the expected output.
  const Case cases[] = {
      {"map", false, "map <mapname> [-gametype <type> [-force]: warp to map\n"},
      {"map MAP01 a b c d e f g", false, "map <mapname> [-gametype <type> [-force]: warp to map\n"},
      {"map NOSUCHMAP", false, "Internal game level 'NOSUCHMAP' not found\n"},
      {"map MAP01", false, "Sorry, level change disabled in single player.\n"},
      {"map MAP01 -gametype ctf", true, "doesn't support CTF mode!\n(Use -force to override)\n"},
      {"map MAP01 -noresetplayers", true, "DEVMODE must be enabled.\n"},
      // A lump that exists but is no map: not sent on as a broken map name.
      {"map PLAYPAL -force", true, "Invalid level name PLAYPAL\n"},
      {"map MAP01 -gametype ctf -force", false, "You can't switch gametypes in single player!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    multiplayer = c.multi;
    const std::string out = Console(c.line);
    EXPECT_TRUE(Contains(out, c.message)) << out;
    // The message alone would not show that the command stopped there. The log is cleared in SetUp
    // and not between rows, so one stray call fails the rows after it as well.
    EXPECT_TRUE(pending_calls.empty());
  }
}

TEST_F(NetCmd, MapCommandNeedsTheServer) {
  netgame = multiplayer = true;
  // This host is neither of the two that may change the map: it is not the server, and adminplayer
  // is still -1 from SetUp while the console player is 1.
  server = false;
  consoleplayer = 1;
  EXPECT_TRUE(Contains(Console("map MAP01"), "Only the server or a remote admin can use this.\n"));
}

// ---- The map-change handler ----

TEST_F(NetCmd, MapChangeFromTheServerStartsTheLevel) {
  // A map other than the one asked for and a score other than zero, so that both changes can be
  // seen: 7 becomes 1 by way of "MAP01", and 500 becomes 0.
  gamemap = 7;
  players[0].score = 500;
  const std::string out = Deliver(Got_Mapcmd, MapPayload(0, GT_COOP, "MAP01"), 0);
  EXPECT_TRUE(Contains(out, "Speeding off to level...\n")) << out;
  EXPECT_EQ(gamemap, 1);
  EXPECT_EQ(gamestate, GS_LEVEL);
  EXPECT_EQ(players[0].score, 0u);  // the players start afresh
}

TEST_F(NetCmd, MapChangeKeepsPlayersAndSkipsTheCutsceneByItsFlags) {
  gamemap = 7;
  players[0].score = 500;
  // Both bits are set, which makes the flags byte 6. With flags 0 the test before this one loses
  // the score and prints the line that must be missing here.
  const std::string out = Deliver(Got_Mapcmd, MapPayload(2 | 4, GT_COOP, "MAP01"), 0);
  EXPECT_FALSE(Contains(out, "Speeding off to level...")) << out;
  EXPECT_EQ(gamemap, 1);
  EXPECT_EQ(players[0].score, 500u);  // kept
}

TEST_F(NetCmd, HostileMapChangesAreIgnored) {
  struct Case {
    const char *what;
    std::vector<UINT8> payload;
  };
  // Flags and game type, then 200 letters and no zero: 202 bytes in all. The filler that Deliver
  // adds has no zero either, so only the end pointer or a limit on the length can stop the read.
  std::vector<UINT8> longname = {0, 0};
  longname.insert(longname.end(), 200, 'A');
  const Case cases[] = {
      {"game type 8", MapPayload(0, 8, "MAP01")},
      {"game type 255", MapPayload(0, 255, "MAP01")},
      {"no map lump", MapPayload(0, GT_COOP, "MAPZZ")},
      {"map 0", MapPayload(0, GT_COOP, "MAP00")},
      {"not a map name", MapPayload(0, GT_COOP, "PLAYPAL")},
      // Its last letters read as a map number that spells another name.
      {"a name that is no map's", MapPayload(0, GT_COOP, "DIRT1")},
      {"an unended long name", longname},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pending_calls.clear();
    gamemap = 7;
    const INT16 typebefore = gametype;
    // The sender is 0, the server, which may change maps. What is refused here is therefore the
    // payload and not the sender.
    const std::string out = Deliver(Got_Mapcmd, c.payload, 0);
    EXPECT_FALSE(Contains(out, "Speeding off")) << out;
    EXPECT_TRUE(pending_calls.empty());
    EXPECT_EQ(gamemap, 7);
    EXPECT_EQ(gametype, typebefore);
  }
}

TEST_F(NetCmd, MapChangeFromAPlayerIsIllegal) {
  // Slot 3 is neither serverplayer, 0, nor adminplayer, -1. The payload is the one that starts a
  // level when it comes from the server, so only the sender can be the reason for the refusal.
  netgame = multiplayer = true;
  playeringame[3] = true;
  std::snprintf(player_names[3], sizeof player_names[3], "Mallory");
  const std::string out = Deliver(Got_Mapcmd, MapPayload(0, GT_COOP, "MAP01"), 3);
  EXPECT_TRUE(Contains(out, "Illegal map change received from Mallory\n")) << out;
  EXPECT_TRUE(pending_calls.empty());
}

// ---- Single-player refusals ----

TEST_F(NetCmd, GameControlCommandsInSinglePlayer) {
  struct Case {
    const char *line;
    const char *message;
  };
  // The first two rows rely on netgame and multiplayer being off, the last two on GT_COOP, all of
  // them set by SetUp.
  const Case cases[] = {
      {"suicide", "You can't use this in Single Player! Use \"retry\" instead.\n"},
      {"exitlevel", "This only works in a netgame.\n"},
      {"changeteam red", "This command cannot be used in this gametype.\n"},
      {"changeteam2 red", "This command cannot be used in this gametype.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(Contains(Console(c.line), c.message));
  }
}

TEST_F(NetCmd, PauseOutsideALevelIsRefused) {
  gamestate = GS_TITLESCREEN;
  EXPECT_TRUE(Contains(Console("pause"), "You can't pause here.\n"));
  // Back in a level, so that the second refusal can come only from modeattacking and not from the
  // game state again.
  gamestate = GS_LEVEL;
  modeattacking = 1;
  EXPECT_TRUE(Contains(Console("pause"), "You can't pause here.\n"));
}

TEST_F(NetCmd, SuicideOutsideALevelAndInMatch) {
  gamestate = GS_TITLESCREEN;
  EXPECT_TRUE(Contains(Console("suicide"), "You must be in a level to use this.\n"));
  gamestate = GS_LEVEL;
  // With multiplayer off, the single-player refusal of the test above could answer instead of the
  // one about the game type.
  Multiplayer(GT_MATCH);
  EXPECT_TRUE(Contains(Console("suicide"), "You may only use this in co-op, race, and competition!\n"));
}

// ---- Pause ----

TEST_F(NetCmd, PauseHandlerPausesAndNamesTheSender) {
  netgame = multiplayer = true;
  std::snprintf(player_names[0], sizeof player_names[0], "Host");
  // The first byte is the new pause state. The second makes the message name SERVER instead of the
  // sender: {1, 0} pauses as Host, {0, 1} unpauses as SERVER.
  std::string out = Deliver(Got_Pause, {1, 0}, 0);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(Contains(out, "Game paused by Host\n")) << out;
  out = Deliver(Got_Pause, {0, 1}, 0);
  EXPECT_FALSE(paused);
  EXPECT_TRUE(Contains(out, "Game unpaused by SERVER\n")) << out;
}

TEST_F(NetCmd, OnlyTheServerMayClaimToBeTheDedicatedServer) {
  netgame = multiplayer = true;
  Arrive(&cv_pause, "All");
  playeringame[2] = true;
  std::snprintf(player_names[2], sizeof player_names[2], "Eve");
  // The second byte claims to be the dedicated server, but the sender is player 2, so the message
  // must still name Eve. The pause itself goes through, as cv_pause lets everybody pause.
  const std::string out = Deliver(Got_Pause, {1, 1}, 2);
  EXPECT_TRUE(Contains(out, "Game paused by Eve\n")) << out;
  Arrive(&cv_pause, "Server");
  const std::string refused = Deliver(Got_Pause, {0, 0}, 2);
  EXPECT_TRUE(Contains(refused, "Illegal pause command received from Eve\n")) << refused;
  // Still paused from the first delivery: the refused {0, 0} would have ended the pause.
  EXPECT_TRUE(paused);
}

// ---- Limits and game types ----

TEST_F(NetCmd, LimitMessages) {
  struct Case {
    INT16 type;
    consvar_t *var;
    const char *value;
    void (*onchange)();
    const char *message;
  };
  // A value of 1 asks for the singular, 0 for the "disabled" text, and a team game type for "a
  // team" in place of "someone". Each row names its own routine, because the value is set without
  // it.
  const Case cases[] = {
      {GT_MATCH, &cv_pointlimit, "1", PointLimit_OnChange, "Levels will end after someone scores 1 point.\n"},
      {GT_MATCH, &cv_pointlimit, "30", PointLimit_OnChange, "Levels will end after someone scores 30 points.\n"},
      {GT_TEAMMATCH, &cv_pointlimit, "7", PointLimit_OnChange, "Levels will end after a team scores 7 points.\n"},
      {GT_MATCH, &cv_pointlimit, "0", PointLimit_OnChange, "Point limit disabled\n"},
      {GT_MATCH, &cv_timelimit, "1", TimeLimit_OnChange, "Levels will end after 1 minute.\n"},
      {GT_MATCH, &cv_timelimit, "12", TimeLimit_OnChange, "Levels will end after 12 minutes.\n"},
      {GT_MATCH, &cv_timelimit, "0", TimeLimit_OnChange, "Time limit disabled\n"},
      {GT_RACE, &cv_numlaps, "9", NumLaps_OnChange, "Number of laps set to 9\n"},
  };
  gamestate = GS_TITLESCREEN;  // no game running: the limits are taken as given
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.var->name) + " " + c.value);
    Multiplayer(c.type);
    Arrive(c.var, c.value);
    // The whole output is compared here, so a routine that printed a second line would fail.
    EXPECT_EQ(Capture(c.onchange), c.message);
  }
}

TEST_F(NetCmd, PlatformGameTypesHaveNoLimitsWhileAGameRuns) {
  gametype = GT_COMPETITION;
  // The values must read 0 after the commands although 50 and 5 were typed, which holds for the
  // platform game types while a server runs. Neither SetUp nor TearDown of this class touches
  // serverrunning, so the test turns it off again at its end.
  serverrunning = true;
  Console("pointlimit 50");
  EXPECT_EQ(cv_pointlimit.value, 0);
  Console("timelimit 5");
  EXPECT_EQ(cv_timelimit.value, 0);
  serverrunning = false;
}

TEST_F(NetCmd, TimeLimitCountsTheHidingTimeInTag) {
  gametype = GT_TAG;
  gamestate = GS_TITLESCREEN;
  hidetime = 30;
  Console("timelimit 2");
  // The limit is kept in tics, 35 to the second and 2100 to the minute: 2 minutes are 4200, the 30
  // seconds of hiding add 1050, and the sum is 5250.
  EXPECT_EQ(timelimitintics, 2u * 2100 + 30 * 35);
}

TEST_F(NetCmd, MapChangeToAnotherGameTypeAnnouncesIt) {
  netgame = multiplayer = true;
  std::vector<UINT8> payload = MapPayload(0, GT_MATCH, "MAP01");
  // The seed is added before Deliver measures the payload, so it lies inside the area that the
  // handler may read: 8 bytes of map change and 4 of seed. The single-player payloads above end
  // with the name.
  payload.insert(payload.end(), {1, 2, 3, 4});  // the net game's seed
  const std::string out = Deliver(Got_Mapcmd, payload, 0);
  EXPECT_EQ(gametype, GT_MATCH);
  EXPECT_TRUE(Contains(out, "Gametype was changed from Co-op to Match\n")) << out;
  EXPECT_TRUE(players[0].spectator);  // match has spectators: everybody starts as one
}

// ---- Team changes ----

class TeamChange : public NetCmd {
 protected:
  // NetCmd::SetUp has to come first, since it turns the net game off and sets co-op. Players 0 and
  // 1 then both start on team 1, the red one, with 100 points, so that a change of team or a lost
  // score shows.
  void SetUp() override {
    NetCmd::SetUp();
    if (IsSkipped()) return;
    Arrive(&cv_allowteamchange, "Yes");
    netgame = multiplayer = true;
    gametype = GT_TEAMMATCH;
    for (INT32 i : {0, 1}) {
      playeringame[i] = true;
      players[i].ctfteam = 1;
      players[i].spectator = false;
      players[i].score = 100;
    }
    std::snprintf(player_names[1], sizeof player_names[1], "Sonny");
  }
  static std::vector<UINT8> Word(INT32 player, INT32 state, UINT16 flags) {
    // The low five bits hold the player, the state starts at bit 5 and the flags at bit 10, sent
    // low byte first. Player 9, state 2 and flag 1 << 10 give 9 + 64 + 1024 = 1097, or 0x449, sent
    // as 0x49, 0x04. Without bit 10 the change is for the sender and the player bits do not count.
    const UINT16 w = static_cast<UINT16>(player | (state << 5) | flags);
    return {static_cast<UINT8>(w & 0xFF), static_cast<UINT8>(w >> 8)};
  }
};

TEST_F(TeamChange, PlayerSwitchesTeamAndBecomesSpectator) {
  std::string out = Deliver(Got_Teamchange, Word(0, 2, 0), 1);
  EXPECT_EQ(players[1].ctfteam, 2);
  // The literal is split after \x84 because a hex escape takes in every hex digit that follows,
  // and the B of "Blue" is one.
  EXPECT_TRUE(Contains(out, "Sonny switched to the \x84" "Blue Team\x80.\n")) << out;
  out = Deliver(Got_Teamchange, Word(0, 0, 0), 1);
  EXPECT_TRUE(players[1].spectator);
  EXPECT_EQ(players[1].ctfteam, 0);
  EXPECT_EQ(players[1].score, 0u);
  EXPECT_TRUE(Contains(out, "Sonny became a spectator.\n")) << out;
}

TEST_F(TeamChange, IllegalChangeIsRefusedEverywhere) {
  Arrive(&cv_allowteamchange, "No");
  const std::string out = Deliver(Got_Teamchange, Word(0, 2, 0), 1);
  EXPECT_TRUE(Contains(out, "Illegal team change received from player Sonny\n")) << out;
  EXPECT_EQ(players[1].ctfteam, 1);
  // Becoming a spectator stays allowed.
  Deliver(Got_Teamchange, Word(0, 0, 0), 1);
  EXPECT_TRUE(players[1].spectator);
}

TEST_F(TeamChange, ServerSetChangeFromAPlayerIsIllegal) {
  // Bit 10 marks a change made for somebody else, here player 0, and player 1 is neither server
  // nor admin. Player 0 must stay on team 1.
  const std::string out = Deliver(Got_Teamchange, Word(0, 2, 1 << 10), 1);
  EXPECT_TRUE(Contains(out, "Illegal team change received from player Sonny\n")) << out;
  EXPECT_EQ(players[0].ctfteam, 1);
}

TEST_F(TeamChange, TargetsNotInTheGameAreIgnored) {
  // The server may move others, so only the empty slot 9 stands in the way. Its team must stay 0,
  // or a player who joins there later could find a team already set.
  const std::string out = Deliver(Got_Teamchange, Word(9, 2, 1 << 10), 0);
  EXPECT_FALSE(playeringame[9]);
  EXPECT_EQ(players[9].ctfteam, 0);
  EXPECT_FALSE(Contains(out, "switched")) << out;
}

TEST_F(TeamChange, ServerChangeTeamChecksThePlayerNumber) {
  // 9 is an empty slot and "x" is no number. 33 does not fit the five player bits of the word:
  // packed unchecked with state 2 it would read as player 1 with state 3.
  for (const char *number : {"33", "9", "-1", "x"}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(Contains(Console(std::string("serverchangeteam ") + number + " blue"), "There is no player"));
  }
}

TEST_F(TeamChange, ChangeTeamRefusals) {
  // The console player is 0, whom SetUp put on team 1. The order matters: team changes are still
  // allowed for the first two lines and are switched off only for the last.
  EXPECT_TRUE(Contains(Console("changeteam red"), "You're already on that team!\n"));
  EXPECT_TRUE(Contains(Console("changeteam purple"), "changeteam <team>: switch to a new team (red, blue or spectator)\n"));
  Arrive(&cv_allowteamchange, "No");
  EXPECT_TRUE(Contains(Console("changeteam blue"), "The server is not allowing team changes at the moment.\n"));
}

TEST_F(TeamChange, AutobalancedAndScrambledMessages) {
  // Bits 11 and 12 only choose the wording; bit 10 is needed with them, as the server acts for
  // player 1. The first delivery leaves the player on blue, so the second is again a real change
  // of team.
  std::string out = Deliver(Got_Teamchange, Word(1, 2, (1 << 10) | (1 << 11)), 0);
  EXPECT_TRUE(Contains(out, "Sonny was autobalanced to the \x84" "Blue Team\x80.\n")) << out;
  out = Deliver(Got_Teamchange, Word(1, 1, (1 << 10) | (1 << 12)), 0);
  EXPECT_TRUE(Contains(out, "Sonny was scrambled to the \x85" "Red Team\x80.\n")) << out;
}

TEST_F(TeamChange, TheConsolePlayerWearsItsNewTeamsColour) {
  Deliver(Got_Teamchange, Word(0, 2, 1 << 10), 0);
  EXPECT_EQ(players[0].ctfteam, 2);
  EXPECT_EQ(cv_playercolor.value, skincolor_blueteam);
  // Pins the number itself, because payloads below send the colour as a bare 8.
  EXPECT_EQ(skincolor_blueteam, 8);
}

TEST_F(TeamChange, TeamColoursAreLegalOnlyOnTheirTeam) {
  players[1].ctfteam = 2;
  std::string out = Deliver(Got_NameAndColor, NamePayload("Sonny", true, 8, 0), 1);
  EXPECT_FALSE(Contains(out, "Illegal color change")) << out;
  // The same name is sent both times, so colour 18 is all that differs from the accepted command.
  out = Deliver(Got_NameAndColor, NamePayload("Sonny", true, 18, 0), 1);
  EXPECT_TRUE(Contains(out, "Illegal color change received from Sonny (team: 2), color: 18)\n")) << out;
}

TEST_F(TeamChange, ScramblingTwoPlayersByPointsSplitsThem) {
  players[0].score = 10;
  players[1].score = 20;
  gamestate = GS_LEVEL;
  // Repeated so that a split which depends on chance cannot pass by one lucky draw. teamscramble
  // is zeroed before each run, so no run starts from the state that the last one left.
  for (int i = 0; i < 20; i++) {
    teamscramble = 0;
    Arrive(&cv_teamscramble, "Points");
    TeamScramble_OnChange();
    // An assertion that ends the test, since the arrays read below hold two entries only if this
    // count is right.
    ASSERT_EQ(scrambletotal, 2);
    EXPECT_NE(scrambleteams[0], scrambleteams[1]);
    EXPECT_EQ(scrambleplayers[0], 0);  // lowest score first
  }
  Arrive(&cv_teamscramble, "Off");
  teamscramble = 0;
}

// ---- Names, colours and skins ----

TEST_F(NetCmd, NameRulesOfTheReceiver) {
  struct Case {
    const char *name;
    bool good;
  };
  // The last two rows mark the limit: 21 letters pass and 22 do not. The others break one rule
  // each, such as a blank at either end, a digit or sign in front, a semicolon, or a byte outside
  // plain printable text.
  const Case cases[] = {
      {"Pelko", true},   {"", false},          {" Pelko", false},       {"Pelko ", false},
      {"4Pelko", false}, {"@Pelko", false},    {"~Pelko", false},       {"Pel;ko", false},
      {"Pel\x01ko", false}, {"Jos\xe9", false}, {"ABCDEFGHIJKLMNOPQRSTU", true},
      {"ABCDEFGHIJKLMNOPQRSTUV", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The name is copied because IsNameGood may shorten it in place. The buffer is larger than any
    // row, so the 22 letters reach the check uncut.
    char name[64];
    std::snprintf(name, sizeof name, "%s", c.name);
    EXPECT_EQ(IsNameGood(name, 0) != 0, c.good);
  }
}

TEST_F(NetCmd, NamesThatClashAreShortened) {
  playeringame[1] = true;
  std::snprintf(player_names[1], sizeof player_names[1], "Bob");
  // The comparison ignores case, so "bob" clashes with "Bob" and loses its last letter. "b"
  // against "B" has no letter to spare and is refused.
  char name[32] = "bob";
  EXPECT_TRUE(IsNameGood(name, 0));
  EXPECT_STREQ(name, "bo");
  std::snprintf(player_names[1], sizeof player_names[1], "B");
  char one[32] = "b";
  EXPECT_FALSE(IsNameGood(one, 0));
}

TEST_F(NetCmd, WhatTheSenderCleansUpTheReceiverAccepts) {
  // The sender's rule may never let through a name every receiver refuses
  // (and kicks for): the login name may hold any byte.
  std::snprintf(player_names[0], sizeof player_names[0], "Old");
  for (const char *typed : {"  Jos\xe9  ", "a;b", "Tab\tbed", "x\x7f", "  spaced  out  ", "4th", "@me", ""}) {
    SCOPED_TRACE(typed);
    char name[MAXPLAYERNAME + 1];
    std::snprintf(name, sizeof name, "%s", typed);
    // The name is edited in place, or replaced by the old one if it cannot be used. "Old" passes
    // the receiver's rules itself, so the fallback is accepted too.
    CleanupPlayerName(0, name);
    EXPECT_TRUE(IsNameGood(name, 0)) << name;
  }
}

TEST_F(NetCmd, CleanupKeepsTheOldNameForRefusedNames) {
  std::snprintf(player_names[0], sizeof player_names[0], "Old");
  playeringame[1] = true;
  std::snprintf(player_names[1], sizeof player_names[1], "Taken");
  struct Case {
    const char *typed;
    const char *result;
  };
  // A clash counts as a refusal here: "taken" gives "Old", not a name one letter shorter as
  // IsNameGood would make it. The 26 letters are already cut by snprintf to the size of the buffer
  // before the cleanup sees them.
  const Case cases[] = {
      {"4th", "Old"}, {"@me", "Old"}, {"~x", "Old"}, {"   ", "Old"}, {"taken", "Old"},
      {"  New  ", "New"}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    char name[MAXPLAYERNAME + 1];
    std::snprintf(name, sizeof name, "%s", c.typed);
    CleanupPlayerName(0, name);
    EXPECT_STREQ(name, c.result);
    EXPECT_STREQ(cv_playername.string, c.result);  // written back without its on-change routine
  }
}


TEST_F(NetCmd, NameOfTwentyOneCharactersTravelsWithoutTerminator) {
  netgame = multiplayer = true;
  playeringame[1] = true;
  const std::string name = "ABCDEFGHIJKLMNOPQRSTU";
  // The byte right after the 21 letters is the colour, so the handler has to stop by count. 30
  // modulo 26 is 4, the colour checked below.
  const std::string out = Deliver(Got_NameAndColor, NamePayload(name, false, 30, 0), 1);
  EXPECT_EQ(player_names[1], name);
  EXPECT_TRUE(Contains(out, "Player 2 renamed to " + name + "\n")) << out;
  EXPECT_EQ(players[1].skincolor, 4);  // colour bytes arrive modulo 26
}

TEST_F(NetCmd, BadNameChangeKeepsTheName) {
  netgame = multiplayer = true;
  playeringame[1] = true;
  // The refused name must still be read to its zero byte, or the colour would be taken from the
  // wrong place.
  const std::string out = Deliver(Got_NameAndColor, NamePayload("@admin", true, 8, 0), 1);
  EXPECT_TRUE(Contains(out, "Player 2 sent a bad name change\n")) << out;
  EXPECT_STREQ(player_names[1], "Player 2");
  EXPECT_EQ(players[1].skincolor, 8);  // the colour of the same command still applies
}

TEST_F(NetCmd, IllegalColourIsRefusedByTheServer) {
  netgame = multiplayer = true;
  playeringame[1] = true;
  // The slot already bears the name that the payload brings, so the command changes no name and
  // the colour is the only thing left to judge.
  std::snprintf(player_names[1], sizeof player_names[1], "Ferro");
  const std::string out = Deliver(Got_NameAndColor, NamePayload("Ferro", true, 0, 0), 1);
  EXPECT_TRUE(Contains(out, "Illegal color change received from Ferro (team: 0), color: 0)\n")) << out;
}

TEST_F(NetCmd, MutedPlayersKeepTheirNameOnEveryHost) {
  netgame = multiplayer = true;
  playeringame[1] = true;
  Arrive(&cv_mute, "On");
  Deliver(Got_NameAndColor, NamePayload("Loud", true, 8, 0), 1);
  // SetUp does not reset cv_mute, so it is turned off here for the tests that follow.
  Arrive(&cv_mute, "Off");
  EXPECT_STREQ(player_names[1], "Player 2");
}

TEST_F(NetCmd, ForceSkinOutOfRangeIsRefused) {
  // No skins are loaded: every skin number is out of range.
  const std::string out = Console("forceskin 3");
  EXPECT_EQ(cv_forceskin.value, -1);
  // The highest valid number is one less than the count of skins, which with none loaded is 0 - 1
  // = -1.
  EXPECT_TRUE(Contains(out, "Valid skin numbers are 0 to -1 (-1 disables)\n")) << out;
}

TEST_F(NetCmd, DedicatedServersAdminMayChangeSkinUnderAForcedSkin) {
  netgame = multiplayer = true;
  server = false;
  cl_mode = CL_CONNECTED;
  addedtogame = true;
  gamestate = GS_LEVEL;
  consoleplayer = 3;
  playeringame[3] = true;
  playeringame[0] = false;  // the dedicated server's number 0 holds no player
  serverplayer = 0;
  adminplayer = 3;
  // The value is written directly, so no on-change routine runs. Everything else stays the same
  // between the two checks below; only adminplayer changes, from 3 to -1.
  cv_forceskin.value = 0;
  players[3].playerstate = PST_DEAD;
  EXPECT_TRUE(CanChangeSkin(3));
  adminplayer = -1;
  EXPECT_FALSE(CanChangeSkin(3));
  cv_forceskin.value = -1;
  addedtogame = false;
  cl_mode = CL_SEARCHING;
}


// ---- Remote administration ----

std::string Hex(const UINT8 *digest) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < LOGIN_DIGEST; i++) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    text += two;
  }
  return text;
}

// The stored digest of a password; a password too long for the block with
// the salt is cut so that the two fill it exactly.
TEST_F(NetCmd, StoredPasswordDigests) {
  const struct {
    std::string password;
    const char *stored;
  } cases[] = {
      {"hunter2", "bd6f2811559eb14fe843e38cab1f4427"},
      {std::string(300, 'a'), "edfd369a364c334a9f68199d4e8ce6b5"},
      {std::string(237, 'a'), "edfd369a364c334a9f68199d4e8ce6b5"},
  };
  // D_SetPassword overwrites adminpassmd5 each time. The rows of 300 and 237 letters expect the
  // same digest, which holds only if no letter after the 237th counts. On failure the length is
  // shown rather than the long password.
  for (const auto &c : cases) {
    D_SetPassword(c.password.c_str());
    EXPECT_EQ(Hex(adminpassmd5), c.stored) << c.password.size();
  }
}

// A login digest depends on the player and on the node's challenge, so a
// digest seen once serves nobody else and no later join.
TEST_F(NetCmd, LoginDigestsAreBoundToPlayerAndChallenge) {
  const UINT8 one[LOGIN_CHALLENGE] = {1, 2, 3, 4, 5, 6, 7, 8}, two[LOGIN_CHALLENGE] = {8, 7, 6, 5, 4, 3, 2, 1};
  UINT8 a[LOGIN_DIGEST], b[LOGIN_DIGEST], c[LOGIN_DIGEST], d[LOGIN_DIGEST];
  D_LoginDigest("hunter2", 3, one, a);
  D_LoginDigest("hunter2", 4, one, b);
  D_LoginDigest("hunter2", 3, two, c);
  // The same input as for a. The digest must come out equal, since whoever checks a login has to
  // be able to work it out again.
  D_LoginDigest("hunter2", 3, one, d);
  EXPECT_NE(Hex(a), Hex(b));
  EXPECT_NE(Hex(a), Hex(c));
  EXPECT_EQ(Hex(a), Hex(d));
  // The stored digest never goes out as it is.
  D_SetPassword("hunter2");
  EXPECT_NE(Hex(a), Hex(adminpassmd5));
}

TEST_F(NetCmd, AdministrationCommandsOfTheConsole) {
  const struct {
    bool isserver;
    const char *line;
    const char *message;
  } cases[] = {
      {false, "password x", "Only the server can use this.\n"},
      {true, "password", "password <password>: change remote admin password\n"},
      {true, "password a b", "password <password>: change remote admin password\n"},
      {true, "password newone", "Password set.\n"},
      {true, "login", "login <password>: Administrator login\n"},
      {true, "login x", "Sending login... (Notice only given if password is correct.)\n"},
      {false, "verify 1", "Only the server can use this.\n"},
      {true, "verify", "verify <node>: give admin privileges to a node\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    server = c.isserver;
    EXPECT_TRUE(Contains(Console(c.line), c.message));
  }
  server = true;
}

// "verify" takes a whole player number in the game; anything else sends
// nothing.
TEST_F(NetCmd, VerifyNamesAPlayerInTheGame) {
  netgame = multiplayer = true;
  playeringame[2] = true;
  for (const char *line : {"verify 40", "verify abc", "verify 2x", "verify -1", "verify 5"}) {
    SCOPED_TRACE(line);
    // Byte 0 of localtextcmd holds the length of what waits to be sent, so writing 0 empties it,
    // and a 0 afterwards shows that nothing was queued. A queued command has its number in byte 1
    // and its data from byte 2 on.
    localtextcmd[0] = 0;
    Console(line);
    EXPECT_EQ(localtextcmd[0], 0);
  }
  localtextcmd[0] = 0;
  Console("verify 2");
  ASSERT_GT(localtextcmd[0], 0);
  EXPECT_EQ(localtextcmd[1], XD_VERIFICATION);
  EXPECT_EQ(localtextcmd[2], 2);
  localtextcmd[0] = 0;
  playeringame[2] = false;
}

std::vector<UINT8> Verification(UINT8 player, UINT32 jointime) {
  // The join time follows the player number, low byte first: player 2 with 400, which is 0x190,
  // gives 2, 0x90, 0x01, 0, 0.
  return {player, static_cast<UINT8>(jointime), static_cast<UINT8>(jointime >> 8), static_cast<UINT8>(jointime >> 16),
          static_cast<UINT8>(jointime >> 24)};
}

TEST_F(NetCmd, VerificationComesOnlyFromTheServerForThePlayerItVerified) {
  netgame = multiplayer = true;
  playeringame[2] = playeringame[3] = true;
  // The join time counts up while a player stays. A verification that carries 400 therefore fits a
  // player now at 500, while one that carries 600 was meant for somebody who had been here longer
  // than the present player.
  players[2].jointime = 500;
  consoleplayer = 2;

  // Another player's verification changes nothing and gets it kicked.
  localtextcmd[0] = 0;
  std::string out = Deliver(Got_Verification, Verification(2, 400), 3);
  EXPECT_EQ(adminplayer, -1);
  EXPECT_TRUE(Contains(out, "Illegal verification received from Player 4 (serverplayer is Player 1)")) << out;
  EXPECT_EQ(localtextcmd[1], XD_KICK);
  localtextcmd[0] = 0;

  // A slot taken by a newer player meanwhile, a slot out of the game and a
  // number past the table are not made admin.
  for (const auto &payload : {Verification(2, 600), Verification(5, 0), Verification(40, 0)}) {
    Deliver(Got_Verification, payload, 0);
    EXPECT_EQ(adminplayer, -1);
  }
  // The same payload that was refused from player 3 is accepted from the server. The console
  // player is 2, the one verified, so the notice appears on this host.
  out = Deliver(Got_Verification, Verification(2, 400), 0);
  EXPECT_EQ(adminplayer, 2);
  EXPECT_TRUE(Contains(out, "You are now a server administrator.\n")) << out;
  adminplayer = -1;
  consoleplayer = 0;
  playeringame[2] = playeringame[3] = false;
}

// ---- Add-on files, KDF text and the message of the day ----

std::vector<UINT8> NameAndDigest(const std::string &name, size_t digestbytes = 16, bool terminated = true) {
  std::vector<UINT8> bytes(name.begin(), name.end());
  if (terminated) bytes.push_back(0);
  bytes.insert(bytes.end(), digestbytes, 0x5A);
  return bytes;
}

// Names from another machine name a file in a search directory and nothing
// else; each hostile one is refused and its sender kicked, and no file is
// looked for.
TEST_F(NetCmd, HostileFileNamesAreRefused) {
  netgame = multiplayer = true;
  playeringame[1] = true;
  adminplayer = 1;
  // Two messages tell the cases apart. A name that can be read to its end but is not allowed is
  // "Illegal"; a payload that lacks its terminator or part of its digest, or whose name runs past
  // the longest one, is "cut short".
  const struct {
    const char *what;
    std::vector<UINT8> payload;
    const char *message;
  } cases[] = {
      {"traversal", NameAndDigest("../x.wad"), "Illegal"},
      {"deep traversal", NameAndDigest("a/../../x.wad"), "Illegal"},
      {"backslash", NameAndDigest("..\\x.wad"), "Illegal"},
      {"absolute", NameAndDigest("/tmp/x.wad"), "Illegal"},
      {"drive", NameAndDigest("C:x.wad"), "Illegal"},
      {"control byte", NameAndDigest("x\x01.wad"), "Illegal"},
      {"semicolon", NameAndDigest("x;quit.wad"), "Illegal"},
      {"too long", NameAndDigest(std::string(200, 'a') + ".wad"), "Illegal"},
      {"past the longest name", NameAndDigest(std::string(300, 'a')), "cut short"},
      {"no terminator", NameAndDigest("x.wad", 0, false), "cut short"},
      {"short digest", NameAndDigest("x.wad", 7), "cut short"},
  };
  // Player 1 is the admin here, so the request handler has no quarrel with the sender.
  // Got_Addfilecmd has, yet the broken payloads must still give "cut short" there, so the payload
  // is read before the sender is judged.
  for (Handler handler : {Got_Addfilecmd, Got_RequestAddfilecmd}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      localtextcmd[0] = 0;
      const std::string out = Deliver(handler, c.payload, 1);
      EXPECT_TRUE(Contains(out, c.message)) << out;
      EXPECT_FALSE(Contains(out, "Added file")) << out;
    }
  }
  // A client takes no hostile name from the server either: it neither
  // looks for the file nor leaves the game over it.
  server = false;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Deliver(Got_Addfilecmd, c.payload, 0);
    EXPECT_TRUE(Contains(out, c.message)) << out;
    EXPECT_FALSE(Contains(out, "The server tried to add")) << out;
  }
  server = true;

  // Only the server adds files; a request comes only from the admin.
  localtextcmd[0] = 0;
  // A well-formed name this time, so the sender is what counts: even the admin may not send the
  // command itself. With the admin's rights gone, the request is refused as well.
  std::string out = Deliver(Got_Addfilecmd, NameAndDigest("x.wad"), 1);
  EXPECT_TRUE(Contains(out, "Illegal addfile command received from Player 2")) << out;
  EXPECT_EQ(localtextcmd[1], XD_KICK);
  adminplayer = -1;
  localtextcmd[0] = 0;
  out = Deliver(Got_RequestAddfilecmd, NameAndDigest("x.wad"), 1);
  EXPECT_TRUE(Contains(out, "Illegal addfile command received from Player 2")) << out;
  localtextcmd[0] = 0;
  playeringame[1] = false;
}

TEST_F(NetCmd, HostileKdfNamesAreRefused) {
  netgame = multiplayer = true;
  playeringame[1] = true;
  const struct {
    const char *what;
    std::vector<UINT8> payload;
    INT32 sender;
    const char *message;
  } cases[] = {
      {"a script named as KDF", NameAndDigest("x.kdf.lua"), 0, "Illegal runkdf"},
      {"traversal", NameAndDigest("../x.kdf"), 0, "Illegal runkdf"},
      {"absolute", NameAndDigest("/etc/x.kdf"), 0, "Illegal runkdf"},
      {"semicolon", {'a', ';', 'b', 0}, 0, "Illegal runkdf"},
      {"no terminator", {'M', 'A', 'I', 'N'}, 0, "cut short"},
      {"a file without its digest", NameAndDigest("x.kdf", 3), 0, "cut short"},
      {"not the server or admin", {'M', 'A', 'I', 'N', 'C', 'F', 'G', 0}, 1, "Illegal runkdf command received from Player 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    localtextcmd[0] = 0;
    const std::string out = Deliver(Got_RunKDFcmd, c.payload, c.sender);
    EXPECT_TRUE(Contains(out, c.message)) << out;
    EXPECT_FALSE(Contains(out, "Loading KDF")) << out;
  }
  localtextcmd[0] = 0;
  playeringame[1] = false;
}

TEST_F(NetCmd, MessageOfTheDay) {
  Console("motd first");
  EXPECT_STREQ(motd, "first");
  // Words joined with single blanks; cut to 253 characters.
  Console("motd a   b c");
  EXPECT_STREQ(motd, "a b c");
  Console("motd " + std::string(300, 'm'));
  EXPECT_EQ(std::strlen(motd), 253u);
  EXPECT_TRUE(Contains(Console("motd"), "motd <message>: Set a message that clients see upon join.\n"));

  netgame = multiplayer = true;
  playeringame[1] = true;
  server = false;
  consoleplayer = 1;
  EXPECT_TRUE(Contains(Console("motd hi"), "Only the server or a remote admin can use this.\n"));
  server = true;
  consoleplayer = 0;
  // From the admin every host takes it; from anyone else, or with a ';',
  // it is illegal.
  adminplayer = 1;
  std::string out = Deliver(Got_MotD_f, {'h', 'e', 'y', 0}, 1);
  EXPECT_STREQ(motd, "hey");
  EXPECT_TRUE(Contains(out, "Message of the day set.\n"));
  localtextcmd[0] = 0;
  // Player 1 is still the admin, so both are refused for their text: one for the semicolon, the
  // other for a control byte.
  for (const auto &payload : std::vector<std::vector<UINT8>>{{'a', ';', 'b', 0}, {'a', 0x07, 0}}) {
    out = Deliver(Got_MotD_f, payload, 1);
    EXPECT_TRUE(Contains(out, "Illegal motd change received from Player 2")) << out;
  }
  adminplayer = -1;
  out = Deliver(Got_MotD_f, {'n', 'o', 0}, 1);
  EXPECT_TRUE(Contains(out, "Illegal motd change received from Player 2")) << out;
  // None of the three refused messages may have replaced the text that the admin set before.
  EXPECT_STREQ(motd, "hey");
  // From the server and without a forbidden character, so the missing zero byte is the only thing
  // wrong.
  out = Deliver(Got_MotD_f, {'n', 'o'}, 0);
  EXPECT_TRUE(Contains(out, "cut short")) << out;
  localtextcmd[0] = 0;
  playeringame[1] = false;
  motd[0] = '\0';
}

TEST_F(NetCmd, InformationCommands) {
  EXPECT_EQ(Console("mod_details"), "Mod ID: 12\nMod Version: 13\nCode Base:210\n");
  // savemoddata matters only once modifiedgame is set: it then decides which of the two longer
  // texts is printed. Whole outputs are compared, so neither may appear beside the other.
  modifiedgame = savemoddata = false;
  EXPECT_EQ(Console("isgamemodified"), "modifiedgame is false, you can unlock secrets\n");
  modifiedgame = true;
  EXPECT_EQ(Console("isgamemodified"), "modifiedgame is true, secrets will not be unlocked\n");
  savemoddata = true;
  EXPECT_EQ(Console("isgamemodified"), "modifiedgame is true, but you can save emblem and time data in this mod.\n");
  modifiedgame = savemoddata = false;
  const std::string list = Console("listwad");
  EXPECT_TRUE(Contains(list, "There are " + std::to_string(numwadfiles) + " wads loaded:\n")) << list;
  EXPECT_TRUE(Contains(list, "  IWAD: " + std::string(wadfiles[0]->filename) + "\n")) << list;
  EXPECT_TRUE(Contains(Console("version"), "Quorvath 2 v2.1.8 (")) << Console("version");
}

// In a net game only the server or the admin adds files that change the
// game or runs KDF text.
TEST_F(NetCmd, AddfileAndRunkdfNeedTheServerOrTheAdmin) {
  netgame = multiplayer = true;
  server = false;
  playeringame[1] = true;
  // Player 1 on a client, with no admin named. The usage texts and the answer about a file that is
  // not found come even so; it is running a lump that asks for the right.
  consoleplayer = 1;
  EXPECT_TRUE(Contains(Console("runkdf MAINCFG"), "Only the server or a remote admin can use this.\n"));
  EXPECT_TRUE(Contains(Console("addfile"), "addfile <wadfile.wad>: load wad file\n"));
  EXPECT_TRUE(Contains(Console("runkdf"), "runkdf <kdffile.kdf> or <lumpname>: run a kdf\n"));
  EXPECT_TRUE(Contains(Console("addfile nosuchfile.wad"), "File nosuchfile.wad not found.\n"));
  server = true;
  consoleplayer = 0;
  playeringame[1] = false;
}

}  // namespace
