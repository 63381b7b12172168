// The script libraries on MAP01: the engine functions scripts call, the
// players, the level's geometry and the HUD drawers' interlock. Scripts are
// hostile input, so every setter and wrapper is also fed values that would
// index outside a table, drive a loop or name a dead record: each must end
// in a script error or a clamped value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "d_player.h"
#include "ffloor_fixture.h"
#include "g_game.h"
#include "info.h"
#include "level_harness.h"
#include "lua_harness.h"
#include "lua_internal.h"
#include "lua_script.h"
#include "m_random.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"
#include "st_stuff.h"

namespace {

using levelharness::Spawn;

// Written into script text as a plain number by the spawning test, so it has to stay within the
// types P_SpawnMobj accepts. Those tests put the last one at 673.
constexpr mobjtype_t BLOCK = static_cast<mobjtype_t>(MT_FIRSTFREESLOT + 201);

// An empty `what` is found at position 0 of any text, so an expected message must never be left
// empty, or its check passes whatever the script answered.
bool Contains(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

// Each case gets a level from the base fixture and a script state of its own. Tests hand engine
// objects to scripts as named boxes with lua::SetBox, run text with lua::Exec (which returns the
// error message, or an empty string on success) or lua::Eval (which returns the results joined by
// tabs), and then look at the engine's own structures to see what really changed.
class LuaLibTest : public levelharness::PlainBlockTest {
 protected:
  LuaLibTest() : PlainBlockTest(BLOCK) {}
  // The base goes first because it may skip the case. A skip inside it only returns from that
  // function, so without the test below the scripts would be started for a case that is not going
  // to run.
  void SetUp() override {
    PlainBlockTest::SetUp();
    if (IsSkipped()) return;
    // A fresh state per case (an add-on file of the same text would be
    // taken for one already loaded).
    LUA_CloseState();
    // A chunk of length 0 runs no script code. It is loaded so that gL is there for the tests,
    // many of which push values on it before any script of their own has run.
    LUA_LoadBuffer(0, "setup", "", 0);
  }
  // The script state goes before the level, while the things its boxes refer to still exist. The
  // slots are then taken out of the game, since playeringame is global and a player left there
  // would show up in the next case's players table.
  void TearDown() override {
    LUA_CloseState();
    for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = false;
    PlainBlockTest::TearDown();
  }
  // Player slot n in the game with a body at (x, y).
  static player_t *AddPlayer(INT32 n, INT32 x = 384, INT32 y = 384) {
    // The slot is wiped after it is marked in the game, so a field set by an earlier case does not
    // carry over. Slots run from 0 to MAXPLAYERS - 1 and n is not checked.
    player_t *p = &players[n];
    playeringame[n] = true;
    *p = player_t{};
    mobj_t *mo = Spawn(BLOCK, x, y);
    p->mo = mo;
    // The link is needed in both directions: scripts reach the body through the player, while the
    // refusal to remove a player's body and the one-owner rule look at the body's own player.
    mo->player = p;
    p->health = 1;
    p->lives = 3;
    // Names count from 1 and slots from 0, so slot 3 is "Player 4", which the indexing test relies
    // on.
    std::snprintf(player_names[n], sizeof player_names[n], "Player %d", static_cast<int>(n + 1));
    return p;
  }
};

// ---- The base library

TEST_F(LuaLibTest, WrappersConvertAndCheckTheirArguments) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  lua::SetBox("mo", mo, META_MOBJ);
  // The less obvious rows: a nil angle counts as 0, and an object before the angle is accepted and
  // ignored. 1073741824 is 2^30, a quarter of the 2^32 angle circle, and stands in if ANGLE_90 is
  // not defined for scripts. Frame 190 gives 'A' (65) + 190 = 255, which is -1 as a signed char.
  // 35*61 tics are 61 seconds, shown as 1 past the minute, while the `true` asks for full minutes,
  // so two hours give 120. Adding a string that is not a number joins the two, but '1' + 1 is
  // still 2.
  struct Case {
    const char *expression;
    const char *result;
  } cases[] = {
      {"P_AproxDistance(3*FRACUNIT, 4*FRACUNIT) > 0", "true"},
      {"P_ReturnThrustX(nil, 0, FRACUNIT) == P_ReturnThrustX(0, FRACUNIT)", "true"},
      {"P_ReturnThrustX(mo, ANGLE_90 or 1073741824, FRACUNIT) == P_ReturnThrustX(1073741824, FRACUNIT)", "true"},
      {"R_Char2Frame('C'), R_Frame2Char(2)", "2\tC\t67"},
      {"R_Frame2Char(190)", "\xFF\t-1"},
      {"G_TicsToSeconds(35*61), G_TicsToMinutes(35*3600*2, true)", "1\t120"},
      {"G_BuildMapName(), G_BuildMapName(7)", "MAP01\tMAP07"},
      {"'x' + 1, 1 + 'y', '1' + 1", "x1\t1y\t2"},
      {"P_MobjFlip(mo)", "1"},
      {"P_WeaponOrPanel(673)", "false"},
  };
  for (const Case &c : cases) EXPECT_EQ(lua::Eval(c.expression), c.result) << c.expression;
}

TEST_F(LuaLibTest, RandomRangeTakesItsBoundsInEitherOrder) {
  // The same seed before each run makes the two sequences comparable. Three draws are taken, not
  // one, so that swapped bounds which used up a different number of random values would show from
  // the second draw on.
  P_SetRandSeed(77);
  const std::string forward = lua::Eval("P_RandomRange(1, 10), P_RandomRange(1, 10), P_RandomRange(1, 10)");
  P_SetRandSeed(77);
  EXPECT_EQ(lua::Eval("P_RandomRange(10, 1), P_RandomRange(10, 1), P_RandomRange(10, 1)"), forward);
}

TEST_F(LuaLibTest, SpawningChecksTheTypeAndScaleHasAFloor) {
  // 673 is the last valid type, so 674 tests the first number past the end and -1 the one below
  // the start. The next check shows that 673 itself still spawns.
  EXPECT_TRUE(Contains(lua::Eval("P_SpawnMobj(0, 0, 0, 674)"), "mobjtype_t out of bounds error!"));
  EXPECT_TRUE(Contains(lua::Eval("P_SpawnMobj(0, 0, 0, -1)"), "mobjtype_t out of bounds error!"));
  EXPECT_EQ(lua::Eval("P_SpawnMobj(384*FRACUNIT, 384*FRACUNIT, 0, 673).type"), "673");
  // A scale of 1 is raised to the floor of FRACUNIT/100: 65536 / 100 = 655 in whole numbers. The
  // second argument of assert puts the actual scale in the message when the check fails.
  EXPECT_EQ(lua::Exec("local m = P_SpawnMobj(384*FRACUNIT, 384*FRACUNIT, 0, " + std::to_string(BLOCK) +
                      ") P_SetScale(m, 1) assert(m.scale == 655, m.scale)"),
            "");
}

TEST_F(LuaLibTest, PositionChecksReportTheMoverAndLeaveTmthingAlone) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  mobj_t *before = Spawn(BLOCK, 100, 100);
  // tmthing holds a counted reference, so it is set and later cleared through P_SetTarget and not
  // by plain assignment. It starts as a different object from the mover, otherwise a wrapper that
  // left the mover there would go unnoticed.
  P_SetTarget(&tmthing, before);
  lua::SetBox("mo", mo, META_MOBJ);
  // The first call stands before a comma, so Lua cuts it to its first result, the success flag.
  // The second result, the object that was checked, needs select(2, ...) on another call. Hence
  // "true" twice.
  EXPECT_EQ(lua::Eval("P_CheckPosition(mo, 200*FRACUNIT, 200*FRACUNIT) , select(2, P_CheckPosition(mo, 200*FRACUNIT, "
                      "200*FRACUNIT)) == mo"),
            "true\ttrue");
  EXPECT_EQ(tmthing, before);
  P_SetTarget(&tmthing, nullptr);
}

TEST_F(LuaLibTest, RemovingOrNullingAPlayersBodyIsRefused) {
  player_t *p = AddPlayer(0);
  lua::SetBox("pmo", p->mo, META_MOBJ);
  EXPECT_TRUE(Contains(lua::Exec("P_RemoveMobj(pmo)"), "Attempt to remove player mobj with P_RemoveMobj."));
  // State 0 is S_NULL, and setting it removes an object, so it has to be refused for a player's
  // body just like P_RemoveMobj.
  EXPECT_TRUE(Contains(lua::Exec("P_SetMobjStateNF(pmo, 0)"), "Attempt to remove player mobj with S_NULL."));
  EXPECT_FALSE(P_MobjWasRemoved(p->mo));
}

TEST_F(LuaLibTest, SkyboxSlotsTakeTwoIndexesAndCountTheirReferences) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  lua::SetBox("mo", mo, META_MOBJ);
  // The count is compared with this starting value, as the block may already be referenced from
  // elsewhere.
  const INT32 refs = mo->thinker.references;
  // `true` is taken as index 1, so the object lands in skyboxmo[1]. Only 0 and 1 exist, and the
  // refused index 2 below must leave slot and count as they are.
  EXPECT_EQ(lua::Exec("P_SetSkyboxMobj(mo, true)"), "");
  EXPECT_EQ(skyboxmo[1], mo);
  EXPECT_EQ(mo->thinker.references, refs + 1);
  EXPECT_TRUE(Contains(lua::Exec("P_SetSkyboxMobj(mo, 2)"),
                       "skybox mobj index 2 is out of range for P_SetSkyboxMobj argument #2 (expected 0 or 1)"));
  // Passing nil empties the slot and has to give back the reference taken above. A count that
  // stayed one too high would make the engine believe the object is still in use.
  EXPECT_EQ(lua::Exec("P_SetSkyboxMobj(nil, 1)"), "");
  EXPECT_EQ(skyboxmo[1], nullptr);
  EXPECT_EQ(mo->thinker.references, refs);
}

TEST_F(LuaLibTest, QuakeTakesItsEpicentreByNameOrPosition) {
  // The table mixes positions and names: 1, 3 and 4 are elements 1, 2 and 3, and y = 2 is named.
  // The name wins over element 2, so the 3 is ignored and the epicentre is (1, 2, 4). The time is
  // kept in 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(lua::Exec("P_StartQuake(FRACUNIT, 70000, {1, y = 2, 3, 4})"), "");
  ASSERT_NE(quake.epicenter, nullptr);
  EXPECT_EQ(quake.epicenter->x, 1);
  EXPECT_EQ(quake.epicenter->y, 2);
  EXPECT_EQ(quake.epicenter->z, 4);  // element 3: the 3 above is element 2
  EXPECT_EQ(quake.time, static_cast<UINT16>(70000));
  EXPECT_EQ(quake.radius, 512 * FRACUNIT);
  // Without a table the earlier epicentre must be cleared, not kept from the previous quake.
  EXPECT_EQ(lua::Exec("P_StartQuake(1, 2)"), "");
  EXPECT_EQ(quake.epicenter, nullptr);
  EXPECT_TRUE(Contains(lua::Exec("P_StartQuake(1, 2, 'here')"), "table expected"));
  // The quake is a global of the engine, so it is emptied here to keep later cases from running
  // with it.
  quake = quake_t{};
}

TEST_F(LuaLibTest, PrintJoinsWithNewlinesAndDropsControlBytes) {
  // The doubled backslashes leave the escapes to Lua, which reads \3 and \4 as the bytes 3 and 4.
  // Both are dropped, leaving "abc".
  const std::string out = consolecapture::Capture([] { lua::Exec("print(1, 'x') print('a\\3b\\4c')"); });
  EXPECT_TRUE(Contains(out, "1\nx\nabc\n")) << out;
  EXPECT_TRUE(Contains(lua::Exec("print(setmetatable({}, {__tostring = function() return 5 end}))"),
                       "'tostring' must return a string to 'print'"));
}

TEST_F(LuaLibTest, PrintStopsAfterATicsWorth) {
  const std::string out =
      consolecapture::Capture([] { lua::Exec("local s = string.rep('y', 1000) for i = 1, 40 do print(s) end"); });
  // The script tries to print 40 lines of 1001 bytes, 40040 in all. What may come out is 16384
  // bytes plus the 38 of the notice with its line breaks, 16422, so 17000 leaves a little slack
  // but catches a missing limit.
  EXPECT_LT(out.size(), size_t(17000));
  EXPECT_TRUE(Contains(out, "(script output stopped for this tic)"));
}

// Script text reaches the console through one writer (print here, and
// CONS_Printf of the console library): every control byte but line breaks
// and tabs is dropped, so a line never starts as a chat line, and at most
// 16 KB a tic is written, whoever writes it.
TEST_F(LuaLibTest, PrintNeverStartsAChatLineAndPrintsAgainNextTic) {
  gametic++;  // a fresh tic's budget
  // Here the bytes 3, 0 and 27 vanish while the tab stays. The zero byte in the middle also shows
  // that the text is written by its length and not cut at the first zero.
  EXPECT_EQ(consolecapture::Capture([] { lua::Exec("print('\\3<Admin> restart', 'a\\0b\\27c\\td')"); }),
            "<Admin> restart\nabc\td\n");
  // Twenty lines of 1001 bytes are 20020, more than the 16384 of one tic, so this uses up the
  // budget. The notice comes out in this call, which is why the next one in the same tic has to be
  // completely empty.
  consolecapture::Capture([] { lua::Exec("local s = string.rep('y', 1000) for i = 1, 20 do print(s) end"); });
  EXPECT_EQ(consolecapture::Capture([] { lua::Exec("print('more')"); }), "") << "the rest of the tic prints nothing";
  gametic++;
  EXPECT_EQ(consolecapture::Capture([] { lua::Exec("print('more')"); }), "more\n");
}

// The console takes at most 8 KB a call: budgets are filled in quarters.
std::vector<std::string> Quarters(char c) { return std::vector<std::string>(4, std::string(4 * 1024, c)); }
// Appends b's writes after a's. The order matters, as it decides which write meets the end of the
// budget.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Calls LUA_ConsoleWrite directly with several writes in one tic, then checks that the next tic
// has its full budget again.
TEST_F(LuaLibTest, TheConsoleWriterKeepsOneBudgetATicForEveryWriter) {
  struct Case {
    const char *name;
    std::vector<std::string> writes;  // in one tic
    std::string shown;
    bool cut;
  };
  // It opens with a line break because the budget can run out in the middle of a line.
  const std::string notice = "\n(script output stopped for this tic)\n";
  // The first row's literals are split because a hex escape swallows following hex digits:
  // "\x03chat" would take the c as well. Only the escape byte itself is dropped, so its "[0m"
  // remains. Four quarters are exactly 16384 bytes and must not raise the notice; one byte more
  // does. With two writers, 4 * 4000 = 16000 bytes are used first, so 384 of the 1000 c's fit,
  // then comes the notice, and "after" is lost.
  const Case cases[] = {
      {"control bytes", {"\x03" "chat\x04 \x07" "bell\x1b[0m\r\n", "\ttab \x85red\n"}, "chat bell[0m\n\ttab \x85red\n",
       false},
      {"exactly the budget", Quarters('a'), std::string(16 * 1024, 'a'), false},
      {"one byte over", Plus(Quarters('a'), {"b"}), std::string(16 * 1024, 'a') + notice, true},
      {"two writers", Plus(std::vector<std::string>(4, std::string(4000, 'p')), {std::string(1000, 'c'), "after"}),
       std::string(16000, 'p') + std::string(16 * 1024 - 16000, 'c') + notice, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Moves to a new tic so that a row does not start with the budget the previous one used.
    gametic++;
    const std::string out = consolecapture::Capture([&] {
      for (const std::string &w : c.writes) LUA_ConsoleWrite(w);
    });
    // Compared by length and first difference: the texts are long.
    const size_t same = static_cast<size_t>(
        std::mismatch(out.begin(), out.begin() + std::min(out.size(), c.shown.size()), c.shown.begin()).first -
        out.begin());
    EXPECT_EQ(out.size(), c.shown.size());
    // The texts agree over the shorter length, and with the equal sizes checked above that makes
    // them identical. `same` is at most out.size(), so substr cannot throw here.
    EXPECT_EQ(same, std::min(out.size(), c.shown.size())) << "differs at " << same << ": "
                                                          << out.substr(same, 40);
    EXPECT_EQ(Contains(out, "(script output stopped"), c.cut);
    gametic++;
    EXPECT_EQ(consolecapture::Capture([] { LUA_ConsoleWrite("next tic\n"); }), "next tic\n");
  }
}

// Every wrapper and setter against values a hostile script would pass: each
// must raise or clamp, and the sanitizers must see nothing.
TEST_F(LuaLibTest, HostileArgumentsEndInErrorsNotCrashes) {
  player_t *p = AddPlayer(0);
  mobj_t *dead = Spawn(BLOCK, 300, 300);
  lua::SetBox("dead", dead, META_MOBJ);
  lua::SetBox("p", p, META_PLAYER);
  lua::SetBox("pmo", p->mo, META_MOBJ);
  // The box was made while the object was alive, and this removal is what kills it. With the order
  // reversed, the "doesn't exist anymore" rows would not test a box that outlived its object.
  P_RemoveMobj(dead);
  // Each row is a statement and a part of the error it must raise. They cover numbers at and
  // beyond the ends of tables, 32-bit extremes, dead boxes, boxes of the wrong type and fields
  // that scripts may not set. A new wrapper that takes an index, a count or an object should get
  // its rows here.
  struct Case {
    const char *code;
    const char *error;  // a part of the message
  } cases[] = {
      {"P_SpawnEncircle(0, 0, 0, FRACUNIT, 2147483647, 1, 0)", "count 2147483647 is out of range"},
      {"P_SpawnEncircle(0, 0, 0, FRACUNIT, -1, 1, 0)", "out of range"},
      {"P_SpawnEncircle(0, 0, 0, FRACUNIT, 4, 1, 0, 999999)", "state number 999999"},
      {"P_SetMobjStateNF(pmo, -2147483648)", "state number"},
      {"S_StartSound(nil, 2147483647)", "sound number 2147483647"},
      {"S_StartSound(nil, -1)", "sound number -1"},
      {"S_StartSoundAtVolume(nil, 1, 256)", "volume 256"},
      {"S_StartSoundAtVolume(nil, 1, -2147483648)", "volume"},
      {"S_StartSound(dead, 1)", "doesn't exist anymore"},
      {"P_FadeLight(1, 255, 0)", "speed must be above 0"},
      {"P_FadeLight(1, 255, -5)", "speed must be above 0"},
      {"P_FindSpecialLineFromTag(1, 1, 2147483647)", "start 2147483647 is out of range"},
      {"P_FindSpecialLineFromTag(1, 1, -2)", "out of range"},
      {"G_DoReborn(5)", "not in the game"},
      {"G_DoReborn(-2147483648)", "playernum out of bounds error!"},
      {"P_DamageMobj(dead)", "doesn't exist anymore"},
      {"P_DamageMobj(pmo, dead)", "doesn't exist anymore"},
      {"P_KillMobj(pmo, 5)", "MOBJ_T* expected"},
      {"P_SpawnMissile(pmo, dead, 1)", "doesn't exist anymore"},
      {"P_SpawnMissile(pmo, pmo, 2147483647)", "mobjtype_t out of bounds error!"},
      {"P_Thrust(sectors[0], 0, 1)", "MOBJ_T* expected"},
      {"P_CheckSight(pmo, dead)", "doesn't exist anymore"},
      {"P_GivePlayerRings(pmo, 5)", "PLAYER_T* expected"},
      {"P_LinedefExecute(1, sectors[0])", "MOBJ_T* expected"},
      {"P_SetSkyboxMobj(dead)", "doesn't exist anymore"},
      {"P_SetSkyboxMobj(pmo, -2147483648)", "out of range for P_SetSkyboxMobj"},
      {"P_ClosestPointOnLine(0, 0, pmo)", "LINE_T* expected"},
      {"p.skincolor = 100", "skincolor 100 is out of range"},
      {"p.skincolor = -1", "skincolor -1 is out of range"},
      {"p.playerstate = 3", "playerstate 3"},
      {"p.currentweapon = 2147483647", "currentweapon"},
      {"p.ctfteam = -1", "ctfteam"},
      {"p.mare = 8", "mare 8"},
      {"p.lastmare = 255", "lastmare"},
      {"p.panim = -2147483648", "panim"},
      {"p.lastlinehit = 32767", "lastlinehit"},
      {"p.lastsidehit = -2", "lastsidehit"},
      {"p.fovadd = -1", "fovadd"},
      {"p.powers[pw_shield] = 65535", "shield"},
      {"p.mo = nil", "player.mo should not be nil!"},
      {"p.mo = dead", "doesn't exist anymore"},
      {"p.axis1 = nil", "MOBJ_T* expected"},
      {"p.capsule = dead", "doesn't exist anymore"},
      {"p.jumping = 1", "boolean expected"},
      {"p.cmd = 1", "should not be set directly"},
      {"p.powers[2147483647] = 1", "'powertype_t' cannot be 2147483647"},
      {"sectors[0].floorpic = {}", "string expected"},
      {"sectors[0].valid = true", "cannot be set"},
      {"lines[0].tag = 5", "attempt to index"},
      {"sectors[0].nosuchfield = 5", "invalid option"},
      {"local x = players[2147483647]", "players[] index cannot exceed MAXPLAYERS"},
      {"local x = players[-2147483648]", "players[] index cannot exceed MAXPLAYERS"},
      {"local x = P_RemoveMobj(dead)", "doesn't exist anymore"},
  };
  // The text after << is only evaluated when a check fails, so a passing row runs once. A failing
  // one runs again for its message, and that second run sees any change the first one made.
  for (const Case &c : cases) EXPECT_TRUE(Contains(lua::Exec(c.code), c.error)) << c.code << " -> " << lua::Exec(c.code);
  // Light userdata (a raw pointer) is never taken for a box.
  lua_pushvalue(gL, LUA_GLOBALSINDEX);
  // The key and the pointer lie above the globals table, which puts the table at -3. lua_rawset
  // stores without calling metamethods, so nothing attached to the globals table can interfere.
  lua_pushstring(gL, "raw");
  lua_pushlightuserdata(gL, p->mo);
  lua_rawset(gL, -3);
  lua_pop(gL, 1);
  // Either answer will do: an "expected" type error or no error at all, as an iterator may simply
  // stop at a value it does not know. Code that gives some other message is run a second time by
  // the right side of the condition.
  for (const char *code : {"P_DamageMobj(raw)", "P_DamageMobj(pmo, raw)", "P_GivePlayerRings(raw, 1)",
                           "P_SetSkyboxMobj(raw)", "p.mo = raw", "p.capsule = raw", "S_StartSound(raw, 1)",
                           "local x = sectors.iterate(nil, raw)"})
    EXPECT_TRUE(Contains(lua::Exec(code), "expected") || lua::Exec(code).empty()) << code << " -> " << lua::Exec(code);
  // After all the refused writes the player must be as it was: the colour still 0 from the reset
  // in AddPlayer, and the body still its own despite the attempts to set p.mo.
  EXPECT_EQ(p->skincolor, 0);
  EXPECT_EQ(p->mo->player, p);
}

// ---- Players

TEST_F(LuaLibTest, PlayersAreIndexedAndWalkedInTheGameOnly) {
  AddPlayer(0);
  AddPlayer(3, 200, 200);
  playeringame[5] = true;  // in the game without a body
  // A slot counts only with a body, so slot 5 reads nil like the unused slot 1. #p is the slot
  // number, which makes the walk over slots 0 and 3 give "03". A string index is not converted
  // here, unlike in sectors. Resuming the walk from a box of another type yields no value.
  struct Case {
    const char *expression;
    const char *result;
  } cases[] = {
      {"#players", "32"},
      {"players[0] ~= nil, players[1], players[3] ~= nil, players[5]", "true\tnil\ttrue\tnil"},
      {"players['0']", "nil"},
      {"#players[3], players[3].name", "3\tPlayer 4"},
      {"(function() local n = '' for p in players.iterate do n = n .. #p end return n end)()", "03"},
      {"players.iterate(nil, sectors[0])", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(lua::Eval(c.expression), c.result) << c.expression;
  // With 32 slots, 32 and -1 are the nearest numbers outside. They raise an error, while an unused
  // slot inside the range quietly gives nil.
  for (const char *index : {"32", "-1"})
    EXPECT_TRUE(Contains(lua::Eval(std::string("players[") + index + "]"), "players[] index cannot exceed MAXPLAYERS"));
}

TEST_F(LuaLibTest, PlayerFieldsStoreTheirWidths) {
  AddPlayer(0);
  // Values wrap to the width of the field: 300 - 256 = 44 and 200 - 256 = -56 in signed 8 bits,
  // 70000 - 65536 = 4464 in 16, and -1 becomes 65535 in unsigned 16. Any string counts as true for
  // spectator. Writing the name is ignored without an error, and an unknown field is kept as the
  // script's own. The rows share one player: spectator must be false again before the last row,
  // since a spectator's mo reads nil.
  struct Case {
    const char *code;
    const char *read;
    const char *value;
  } cases[] = {
      {"p.lives = 300", "p.lives", "44"},
      {"p.lives = 200", "p.lives", "-56"},
      {"p.skincolor = 25", "p.skincolor", "25"},
      {"p.powers[22] = 70000", "p.powers[22]", "4464"},
      {"p.cmd.buttons = -1", "p.cmd.buttons", "65535"},
      {"p.cmd.forwardmove = 200", "p.cmd.forwardmove", "-56"},
      {"p.spectator = 'no'", "p.spectator", "1"},
      {"p.spectator = false", "p.spectator", "0"},
      {"p.bonustime = true", "p.bonustime", "1"},
      {"p.name = 'other'", "p.name", "Player 1"},
      {"p.myfield = 7", "p.myfield", "7"},
      {"p.score = -1", "p.score", "-1"},
      {"p.awayviewtics = 5", "p.awayviewmobj == p.mo", "true"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(lua::Exec(std::string("local p = players[0] ") + c.code), "") << c.code;
    EXPECT_EQ(lua::Eval(std::string("(function() local p = players[0] return ") + c.read + " end)()"), c.value)
        << c.code;
  }
  // Powers run from 0 to 22, so 23 is the first refused. The index is treated as unsigned, which
  // is why -1 is reported as 2^32 - 1 = 4294967295.
  EXPECT_TRUE(Contains(lua::Eval("players[0].powers[23]"), "'powertype_t' cannot be 23"));
  EXPECT_TRUE(Contains(lua::Eval("players[0].powers[-1]"), "'powertype_t' cannot be 4294967295"));
  EXPECT_TRUE(Contains(lua::Eval("players[0].cmd.nosuch"), "'ticcmd_t' has no field named 'nosuch'"));
  EXPECT_TRUE(Contains(lua::Exec("players[0].bonustime = 1"), "boolean expected"));
}

TEST_F(LuaLibTest, ABodyBelongsToOnePlayer) {
  player_t *a = AddPlayer(0);
  player_t *b = AddPlayer(1, 200, 200);
  mobj_t *oldbody = a->mo;
  mobj_t *spare = Spawn(BLOCK, 500, 500);
  lua::SetBox("spare", spare, META_MOBJ);
  lua::SetBox("bbody", b->mo, META_MOBJ);
  // A refused assignment must change neither side; the check of b->mo->player further down
  // confirms that b still owns its body.
  EXPECT_TRUE(Contains(lua::Exec("players[0].mo = bbody"), "another player's body"));
  EXPECT_EQ(lua::Exec("players[0].mo = spare"), "");
  EXPECT_EQ(a->mo, spare);
  EXPECT_EQ(spare->player, a);
  // Taking a new body has to release the old one. If oldbody kept its link, two objects would
  // claim the same player.
  EXPECT_EQ(oldbody->player, nullptr);
  EXPECT_EQ(b->mo->player, b);
  // A spectator's body is hidden from scripts.
  a->spectator = true;
  EXPECT_EQ(lua::Eval("players[0].mo"), "nil");
}

TEST_F(LuaLibTest, AnInvalidatedPlayerKillsItsThreeBoxes) {
  AddPlayer(0);
  // Puts an empty global table in place through the C API. The boxes kept in it survive from one
  // Exec to the next, where a local would end with its chunk.
  lua_pushvalue(gL, LUA_GLOBALSINDEX);
  lua_pushstring(gL, "saved");
  lua_newtable(gL);
  lua_rawset(gL, -3);
  lua_pop(gL, 1);
  EXPECT_EQ(lua::Exec("saved.p = players[0] saved.pw = saved.p.powers saved.cmd = saved.p.cmd saved.p.extra = 1"), "");
  // The powers and cmd boxes point into the player, so they have to die with it. The checks below
  // try reading, taking the length and writing, as each has its own path to the pointer.
  LUA_InvalidatePlayer(&players[0]);
  EXPECT_EQ(lua::Eval("saved.p.valid"), "false");
  EXPECT_TRUE(Contains(lua::Eval("saved.p.health"), "accessed player_t doesn't exist anymore, please check 'valid'"));
  EXPECT_TRUE(Contains(lua::Eval("#saved.p"), "accessed player_t doesn't exist anymore."));
  EXPECT_TRUE(Contains(lua::Eval("saved.pw[1]"), "accessed player_t doesn't exist anymore."));
  EXPECT_TRUE(Contains(lua::Eval("#saved.pw"), "accessed player_t doesn't exist anymore."));
  EXPECT_TRUE(Contains(lua::Exec("saved.cmd.buttons = 1"), "accessed ticcmd_t doesn't exist anymore"));
  // A fresh box of the slot has no script fields left.
  EXPECT_EQ(lua::Eval("players[0].extra"), "nil");
  // Walking on from a dead box ends the loop without a value instead of raising an error.
  EXPECT_EQ(lua::Eval("players.iterate(nil, saved.p)"), "");
}

// ---- The level's geometry

TEST_F(LuaLibTest, GeometryIsIndexedCountedAndWalked) {
  // An index outside the level gives nil, and a string holding a number is converted. # of a
  // vertex is its index, so vertexes[#v] leads back to the same vertex. The last row has two calls
  // that return nothing: the first is padded to one nil by the comma, the second adds no value, so
  // the result is a single "nil".
  struct Case {
    const char *expression;
    std::string result;
  } cases[] = {
      {"#sectors, #lines, #sides, #vertexes, #subsectors",
       std::to_string(numsectors) + "\t" + std::to_string(numlines) + "\t" + std::to_string(numsides) + "\t" +
           std::to_string(numvertexes) + "\t" + std::to_string(numsubsectors)},
      {"sectors[#sectors], sectors[-1], sectors['0'] == sectors[0]", "nil\tnil\ttrue"},
      {"(function() local n = 0 for s in sectors.iterate do n = n + 1 end return n end)()",
       std::to_string(numsectors)},
      {"(function() local n = 0 for v in vertexes.iterate do n = n + 1 end return n end)()",
       std::to_string(numvertexes)},
      {"lines[0].frontside ~= nil, lines[0].sidenum.valid, lines[0].sidenum[2]", "true\ttrue\tnil"},
      {"lines[0].v1.x == vertexes[#lines[0].v1].x", "true"},
      {"#subsectors[0].sector == #subsectors[0].sector", "true"},
      {"sectors.iterate(nil, lines[0])", ""},
      {"mapthings.iterate(nil, sectors[0]), skins.iterate(nil, sectors[0])", "nil"},
  };
  for (const Case &c : cases) EXPECT_EQ(lua::Eval(c.expression), c.result) << c.expression;
  // `for s in sectors.iterate` hands the function itself to the loop. With parentheses it is
  // called once with no arguments, and the message tells the script author which form to use.
  EXPECT_TRUE(Contains(lua::Exec("for s in sectors.iterate() do end"),
                       "Don't call sectors.iterate() directly, use it as 'for sector in sectors.iterate do"));
  EXPECT_TRUE(Contains(lua::Eval("sectors.nosuch"), "invalid option 'nosuch'"));
  // A one-sided line has no back side.
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].sidenum[1] == 0xFFFF) {
      EXPECT_EQ(lua::Eval("lines[" + std::to_string(i) + "].backside"), "nil");
      break;
    }
}

TEST_F(LuaLibTest, BoxesOfAnUnloadedLevelAreDead) {
  lua_pushvalue(gL, LUA_GLOBALSINDEX);
  lua_pushstring(gL, "saved");
  lua_newtable(gL);
  lua_rawset(gL, -3);
  lua_pop(gL, 1);
  // sidenum is a box of its own that refers to its line, so after the level is gone its error
  // names line_t.
  EXPECT_EQ(lua::Exec("saved.s = sectors[0] saved.l = lines[0] saved.n = lines[0].sidenum"), "");
  // Only the boxes are invalidated; the arrays of the level stay loaded. A check that merely
  // looked at the array bounds would therefore still accept these boxes.
  LUA_InvalidateLevel();
  EXPECT_EQ(lua::Eval("saved.s.valid, saved.l.valid, saved.n.valid"), "false\tfalse\tfalse");
  EXPECT_TRUE(Contains(lua::Eval("saved.s.floorheight"), "accessed sector_t doesn't exist anymore."));
  EXPECT_TRUE(Contains(lua::Eval("#saved.s"), "accessed sector_t doesn't exist anymore."));
  EXPECT_TRUE(Contains(lua::Eval("saved.n[0]"), "accessed line_t doesn't exist anymore."));
  EXPECT_EQ(lua::Eval("sectors.iterate(nil, saved.s)"), "");
}

TEST_F(LuaLibTest, FlatsAreReusedInAnyCaseAndAddedOnce) {
  // The two additions below are counted against this number, since the level brings its own flats.
  const size_t before = numlevelflats;
  const std::string known(levelflats[sectors[0].floorpic].name);
  std::string lower = known;
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const INT32 pic = sectors[0].floorpic;
  EXPECT_EQ(lua::Exec("sectors[1].floorpic = '" + lower + "'"), "");
  EXPECT_EQ(sectors[1].floorpic, pic);
  EXPECT_EQ(numlevelflats, before);
  // Both spellings are new to the list but name the same flat, so it grows by one entry and the
  // two sectors share its index.
  EXPECT_EQ(lua::Exec("sectors[0].ceilingpic = 'newflat' sectors[1].floorpic = 'NEWFLAT'"), "");
  EXPECT_EQ(numlevelflats, before + 1);
  EXPECT_EQ(sectors[0].ceilingpic, sectors[1].floorpic);
  // Scripts get the full eight bytes of a name: "NEWFLAT" has seven letters, so one zero byte
  // follows and the length is 8.
  EXPECT_EQ(lua::Eval("sectors[0].ceilingpic == 'NEWFLAT\\0'"), "true");
  EXPECT_EQ(lua::Eval("#sectors[0].ceilingpic"), "8");
  // The list is bounded: a script cannot grow it without end.
  const std::string out = lua::Exec("for i = 1, 2000 do sectors[0].floorpic = 'F' .. i end");
  EXPECT_TRUE(Contains(out, "flat list is full")) << out;
  EXPECT_EQ(numlevelflats, size_t(1024));
}

TEST_F(LuaLibTest, TagWritesKeepEverySearchRight) {
  // The tag is stored as a signed 16-bit number but read by scripts as unsigned, so -1 comes back
  // as 65535.
  EXPECT_EQ(lua::Exec("sectors[0].tag = -1"), "");
  EXPECT_EQ(lua::Eval("sectors[0].tag"), "65535");
  // A thousand writes of only 44 different values (-3 to 40) make sectors share tags and move
  // between chains again and again, which exercises unlinking at the head, middle and end.
  EXPECT_EQ(lua::Exec("for i = 1, 1000 do sectors[P_RandomKey(#sectors)].tag = P_RandomRange(-3, 40) end"), "");
  for (INT32 s = 0; s < numsectors; s++) {
    const INT16 tag = sectors[s].tag;
    if (tag < 0) continue;  // negative tags are never searched
    bool found = false;
    // Starts at -1 and passes the last hit back in to get the next sector with the tag. A sector
    // linked into the wrong chain is not found, and a chain that loops would keep this from
    // ending.
    for (INT32 i = P_FindSectorFromTag(tag, -1); i >= 0; i = P_FindSectorFromTag(tag, i)) found |= i == s;
    EXPECT_TRUE(found) << "sector " << s << " tag " << tag;
  }
  // A sector missing from its chain (the chains were broken) is the
  // script's error, never the engine's fatal one.
  sectors[0].tag = 77;  // behind the chains' back
  EXPECT_TRUE(Contains(lua::Exec("sectors[0].tag = 5"), "Corrupt tag list for sector 0"));
  // Builds the chains anew from the tags, as the direct write above left them out of step for
  // whatever searches next.
  P_InitTagLists();
}

TEST_F(LuaLibTest, APlainSectorKeepsAHeightThatCrushes) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  // A squeezed pushable object counts as not fitting. Without the flag the height could stay
  // simply because nothing objected, and the case would prove nothing.
  mo->flags |= MF_PUSHABLE;
  sector_t *field = mo->subsector->sector;
  lua::SetBox("field", field, META_SECTOR);
  // This sector controls no 3D floor, so the new height stands although the block is squeezed.
  // Putting a height back is reserved for control sectors, shown in the next case.
  EXPECT_EQ(lua::Exec("field.floorheight = 370*FRACUNIT"), "");
  EXPECT_EQ(field->floorheight, 370 * FRACUNIT);
}

TEST_F(LuaLibTest, A3DFloorThatWouldNotFitIsPutBack) {
  // The control sector: a sector of the level whose heights shape a solid
  // 3D floor inside the field.
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  mo->flags |= MF_PUSHABLE;  // a pushable object that is squeezed does not fit
  sector_t *field = mo->subsector->sector;
  // Takes the first sector without things in it, so that only the block in the field can decide
  // whether a change of the control sector's heights fits.
  sector_t *control = nullptr;
  for (INT32 s = 0; s < numsectors && !control; s++)
    if (&sectors[s] != field && !sectors[s].thinglist) control = &sectors[s];
  ASSERT_NE(control, nullptr);
  const fixed_t oldfloor = control->floorheight, oldceiling = control->ceilingheight;
  // From 100 to 120 the 3D floor hangs clear of the block, which gives the case a valid position
  // to go back to.
  control->floorheight = 100 * FRACUNIT;
  control->ceilingheight = 120 * FRACUNIT;
  TestFFloor fof(0, 0, FOF_EXISTS | FOF_SOLID);
  // The 3D floor refers to the control sector's heights and does not copy them, so a script that
  // writes control.floorheight moves the underside in the field at once.
  fof.ff.bottomheight = &control->floorheight;
  fof.ff.topheight = &control->ceilingheight;
  fof.ff.controlsec = static_cast<INT32>(control - sectors);
  fof.ff.masterline = &lines[0];
  AttachedFFloor attached(fof, *field);
  // A list of one entry, naming the field as the sector this control sector shapes. It lives on
  // the stack, as does `solid`, and the height setter goes through it to find the things to check.
  size_t fieldindex = static_cast<size_t>(field - sectors);
  INT32 solid = 1;
  control->attached = &fieldindex;
  control->attachedsolid = &solid;
  control->numattached = 1;
  lua::SetBox("control", control, META_SECTOR);
  // The block stands on the field floor, 32 high: a bottom lowered onto
  // it does not fit and is put back.
  EXPECT_EQ(lua::Exec("control.floorheight = 10*FRACUNIT"), "");
  // A bottom at 10 would cut into the 32-unit block, so the old 100 must be back; 90 below is
  // still clear of it and stays.
  EXPECT_EQ(control->floorheight, 100 * FRACUNIT);
  // A change that fits stays.
  EXPECT_EQ(lua::Exec("control.floorheight = 90*FRACUNIT"), "");
  EXPECT_EQ(control->floorheight, 90 * FRACUNIT);
  // These pointers lead to locals and must be cleared before the function returns, or the level
  // keeps dangling ones. The checks since they were set are EXPECT and not ASSERT, so a failure
  // does not jump over this cleanup.
  control->attached = nullptr;
  control->attachedsolid = nullptr;
  control->numattached = 0;
  control->floorheight = oldfloor;
  control->ceilingheight = oldceiling;
}

// ---- HUD drawers refuse to change the game

TEST_F(LuaLibTest, DrawersCannotChangeTheGame) {
  // Each forbidden act has a drawer of its own, because an error ends the drawer that raised it.
  // The first one also shows that a function which only computes still works while drawing,
  // whereas P_Random is refused, as it would advance the random state the game depends on.
  player_t *p = AddPlayer(0);
  lua::Load(R"(
    hud.add(function(v, p)
      print("dist " .. P_AproxDistance(3, 4))
      P_Random()
    end)
    hud.add(function(v, p) p.health = 5 end)
    hud.add(function(v, p) p.mo.health = 5 end)
    hud.add(function(v, p) sectors[0].lightlevel = 5 end)
    hud.add(function(v, p) p.powers[1] = 5 end)
    hud.add(function(v, p) p.cmd.buttons = 5 end)
    hud.add(function(v, p) hud.add(function() print("added in a drawer") end) end)
  )");
  const std::string out = consolecapture::Capture([&] { LUAh_GameHUD(p); });
  // The expected distance is computed by the engine's own function. The string is kept in a
  // variable so that the c_str() pointer in the list below stays valid.
  const std::string dist = "dist " + std::to_string(P_AproxDistance(3, 4));
  for (const char *message : {dist.c_str(), "HUD rendering code should not call this function!",
                              "Do not alter player_t in HUD rendering code!", "Do not alter mobj_t in HUD rendering code!",
                              "Do not alter sector_t in HUD rendering code!"})
    EXPECT_TRUE(Contains(out, message)) << message << "\n" << out;
  // A drawer added during a pass must not join it, or one that keeps adding drawers could make a
  // single frame endless.
  EXPECT_FALSE(Contains(out, "added in a drawer"));
  // The flag has to be cleared even though drawers failed. Left set, it would have ordinary
  // scripts refused as if they were drawing.
  EXPECT_FALSE(hud_running);
  EXPECT_EQ(p->health, 1);
  // The drawer added by a drawer runs from the next frame.
  EXPECT_TRUE(Contains(consolecapture::Capture([&] { LUAh_GameHUD(p); }), "added in a drawer"));
}

TEST_F(LuaLibTest, DrawingOutsideADrawerIsRefused) {
  // A drawer hands the drawing library to a tic hook, which calls it.
  lua::Load(R"(
    local lib
    hud.add(function(v) lib = v end)
    addHook("ThinkFrame", function() if lib then lib.drawFill() end end)
  )");
  AddPlayer(0);
  // Runs the drawer first so that `lib` is set. Until then the hook does nothing, and the case
  // would pass through a tic without testing anything.
  LUAh_GameHUD(&players[0]);
  const std::string out = consolecapture::Capture([] { levelharness::RunTics(1); });
  EXPECT_TRUE(Contains(out, "HUD rendering code should not be called outside of rendering hooks!")) << out;
  EXPECT_FALSE(hud_running);
}

TEST_F(LuaLibTest, HudItemsAndPositions) {
  // hud_rings names the switch that shows or hides an item, HUD_RINGS the entry with its position
  // in hudinfo. They are separate numberings and must not be swapped.
  EXPECT_TRUE(LUA_HudEnabled(hud_rings));
  EXPECT_EQ(lua::Exec("hud.disable('rings')"), "");
  EXPECT_FALSE(LUA_HudEnabled(hud_rings));
  EXPECT_TRUE(LUA_HudEnabled(hud_lives));
  EXPECT_EQ(lua::Exec("hud.enable('rings')"), "");
  EXPECT_TRUE(LUA_HudEnabled(hud_rings));
  EXPECT_TRUE(Contains(lua::Exec("hud.disable('nosuch')"), "invalid option 'nosuch'"));
  EXPECT_TRUE(Contains(lua::Exec("hud.add('f')"), "function expected"));
  EXPECT_TRUE(Contains(lua::Exec("hud.add(print, 'nosuch')"), "invalid option 'nosuch'"));
  // The 30 entries are 0 to 29, and an index outside gives nil, not an error. # of an entry is its
  // own index, here 4.
  EXPECT_EQ(lua::Eval("#hudinfo, hudinfo[30], hudinfo[-1], #hudinfo[4]"), "30\tnil\tnil\t4");
  // Each read makes a new box for the same entry, so scripts cannot rely on rawequal to compare
  // two of them.
  EXPECT_EQ(lua::Eval("rawequal(hudinfo[4], hudinfo[4])"), "false");
  // A script's write goes straight into the engine's table, so the old position is kept here and
  // put back by hand for later cases.
  const INT32 x = hudinfo[HUD_RINGS].x;
  EXPECT_EQ(lua::Exec("hudinfo[4].x = 77"), "");
  EXPECT_EQ(hudinfo[HUD_RINGS].x, 77);
  hudinfo[HUD_RINGS].x = x;
  // LUA_HudEnabled has to answer without a script state, since the overlay asks it whether or not
  // scripts are loaded. TearDown closes the state once more, so closing must also work when none
  // is open.
  LUA_CloseState();
  EXPECT_TRUE(LUA_HudEnabled(hud_rings));
}

}  // namespace
