// The script host on MAP01: loading, boxes and their deaths, budgets
// against hostile scripts, hooks, Lua actions and the definition tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "d_ticcmd.h"
#include "info.h"
#include "level_harness.h"
#include "lua_harness.h"
#include "lua_script.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_state.h"
#include "r_things.h"
#include "sounds.h"
#include "wadwriter.h"

namespace {

using levelharness::RunTics;
using levelharness::Spawn;

// Object type used for nearly everything spawned here. It lies 200 past the first free slot, so it
// stays clear of the numbers freeslot() hands out from the start of that range, which a test below
// expects to begin exactly at MT_FIRSTFREESLOT.
constexpr mobjtype_t BLOCK = static_cast<mobjtype_t>(MT_FIRSTFREESLOT + 200);

class LuaHostTest : public levelharness::PlainBlockTest {
 protected:
  LuaHostTest() : PlainBlockTest(BLOCK) {}
};

// Counts occurrences, overlapping ones included, because the search resumes one character after
// the last hit. For "aaa" and "aa" it finds positions 0 and 1 and returns 2. The warning texts
// searched for here cannot overlap themselves, so for them this is the plain number of messages.
size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// ---- Loading

TEST_F(LuaHostTest, LumpsOfAWadAreNamedByFileAndLump) {
  wadwriter::WadWriter wad;
  // The first lump only makes a local, so it loads without complaint. The second assigns an
  // undeclared global, which the guard on the globals refuses, and that error is what shows how a
  // lump is named in messages.
  wad.add("LUA_INIT", std::string_view("local a = 1"));
  wad.add("LUA_MORE", std::string_view("y = 2"));
  const std::string path = scratch::Dir() + "/mod.wad";
  ASSERT_TRUE(wad.write(path));
  const std::string out = consolecapture::Capture([&] { W_LoadWadFile(path.c_str()); });
  EXPECT_NE(out.find("Loading Lua script from " + path + "|LUA_INIT"), std::string::npos) << out;
  // The second lump's error names the lump and the line.
  EXPECT_NE(out.find(path + "|LUA_MORE:1: Implicit global 'y' prevented."), std::string::npos) << out;
}

TEST_F(LuaHostTest, ActionDefinitionsAreNotGlobals) {
  // One name is defined in capitals and one in lower case. The second is later read back as
  // A_OTHER, so the lookup of actions does not depend on the case used in the definition.
  const std::string out = lua::Load("function A_MyThing(mo) end\nfunction a_other(mo) end");
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  // rawget skips the metatable, so nil here means the function was not stored in the globals table
  // itself. The plain read on the next line does go through the metatable and finds it.
  EXPECT_EQ(lua::Eval("rawget(_G, 'A_MyThing')"), "nil");
  EXPECT_EQ(lua::Eval("type(A_MyThing)"), "function");
  EXPECT_EQ(lua::Eval("type(A_OTHER)"), "function");
  // Neither the real metatable of the globals nor the guard can be taken.
  EXPECT_EQ(lua::Eval("type(getmetatable(_G))"), "table");
  EXPECT_EQ(lua::Eval("getmetatable(_G).__newindex"), "nil");
}

TEST_F(LuaHostTest, NoLibraryReachesFilesOrTheSystem) {
  // Eval joins the values of an expression list with tabs, so ten names must give ten nils. A name
  // that is merely absent reads as nil and raises no error, which makes the comparison exact.
  EXPECT_EQ(lua::Eval("io, os, package, debug, load, loadstring, dofile, loadfile, require, newproxy"),
            "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil");
}

TEST_F(LuaHostTest, NamesResolveAsScriptsExpect) {
  // Names that do not exist behave in two ways. Unknown flags, sounds and actions read as nil, as
  // the rows below expect, while unknown MT_ and S_ names raise an error and are therefore checked
  // separately after the loop.
  struct Case {
    const char *expression;
    const char *value;
  } cases[] = {
      {"MF_SPECIAL", "1"},
      {"MF_RUNSPAWNFUNC", "536870912"},
      {"PF_FULLSTASIS", "768"},
      {"A, Z", "0\t25"},
      {"MF_NOSUCHFLAG", "nil"},
      {"sfx_nosuchsound", "nil"},
      {"pw_sneakers == PW_SNEAKERS", "false"},  // the upper-case form is the expressions' own
      {"type(pw_sneakers)", "number"},
      {"type(A_Look)", "function"},
      {"A_NoSuchAction", "nil"},
      {"gamemap, leveltime", "1\t0"},
      {"FRACUNIT", "65536"},
  };
  for (const Case &c : cases) EXPECT_EQ(lua::Eval(c.expression), c.value) << c.expression;
  EXPECT_NE(lua::Eval("MT_NOSUCHTYPE").find("mobjtype 'NOSUCHTYPE' does not exist."), std::string::npos);
  EXPECT_NE(lua::Eval("S_NOSUCHSTATE").find("state 'NOSUCHSTATE' does not exist."), std::string::npos);
  EXPECT_NE(lua::Eval("super()").find("Can't call super() outside"), std::string::npos);
}

TEST_F(LuaHostTest, FreeSlotsAreNumberedAndNamed) {
  lua::Eval("1");  // the state exists before the capture
  std::string out;
  // Both results of one call are needed: the numbers freeslot() returns and the lines it prints.
  // Capture only hands back the printed text, so the inner lambda stores the returned values in v
  // on the side.
  const std::string values = [&] {
    std::string v;
    out = consolecapture::Capture([&] { v = lua::Eval("freeslot('S_LUAFOO', 'MT_LUABAR', 'XYZ_FOO')"); });
    return v;
  }();
  // Three names go in but two numbers come out: XYZ_FOO has a prefix that yields no value. The
  // state and the type each get the first number of their own range.
  EXPECT_EQ(values, std::to_string(S_FIRSTFREESLOT) + "\t" + std::to_string(MT_FIRSTFREESLOT));
  EXPECT_NE(out.find("State S_LUAFOO allocated."), std::string::npos) << out;
  EXPECT_NE(out.find("MobjType MT_LUABAR allocated."), std::string::npos) << out;
  EXPECT_EQ(lua::Eval("S_LUAFOO"), std::to_string(S_FIRSTFREESLOT));
  // A name without an underscore has no prefix to tell its kind from, so it is an error rather
  // than a skipped entry.
  EXPECT_NE(lua::Eval("freeslot('NONAME')").find("Missing enum name"), std::string::npos);
}

// ---- Boxes

TEST_F(LuaHostTest, OneObjectHasOneBoxThatDiesWithIt) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  // The same object is pushed twice under two names. It must come back as one and the same
  // userdata, since scripts compare boxes and use them as table keys; a second box would make the
  // lookup with b2 miss the value stored under b1.
  lua::SetBox("b1", mo, META_MOBJ);
  lua::SetBox("b2", mo, META_MOBJ);
  EXPECT_EQ(lua::Eval("rawequal(b1, b2), ({[b1] = 5})[b2]"), "true\t5");
  EXPECT_EQ(lua::Exec("b1.myfield = 7"), "");
  P_RemoveMobj(mo);
  // valid is the one field that may still be read after removal. Built-in fields, script fields
  // and writes all raise the error instead, so a script has to test valid first.
  EXPECT_EQ(lua::Eval("b1.valid"), "false");
  EXPECT_NE(lua::Eval("b1.x").find("accessed mobj_t doesn't exist anymore"), std::string::npos);
  EXPECT_NE(lua::Eval("b1.myfield").find("accessed mobj_t doesn't exist anymore"), std::string::npos);
  EXPECT_NE(lua::Exec("b1.health = 3").find("accessed mobj_t doesn't exist anymore"), std::string::npos);
  // The script fields went with the box.
  lua_getfield(gL, LUA_REGISTRYINDEX, REG_VARS);
  lua_pushlightuserdata(gL, mo);
  lua_rawget(gL, -2);
  EXPECT_TRUE(lua_isnil(gL, -1));
  lua_pop(gL, 2);
}

TEST_F(LuaHostTest, BoxMetatablesCannotBeTakenOrChanged) {
  lua::SetBox("b", Spawn(BLOCK, 384, 384), META_MOBJ);
  // getmetatable() answers with a string, not the table, so the assignment in the next check tries
  // to set a field on a string and fails before it can touch the real metatable.
  EXPECT_EQ(lua::Eval("getmetatable(b)"), "MOBJ_T*");
  EXPECT_NE(lua::Exec("getmetatable(b).__index = nil"), "");
  EXPECT_NE(lua::Exec("setmetatable(b, {})"), "");
  EXPECT_EQ(lua::Eval("getmetatable(states)"), "states");
  EXPECT_EQ(lua::Eval("b.valid"), "true");
}

TEST_F(LuaHostTest, LevelBoxesDieWhenTheLevelReloads) {
  // One box of each kind that belongs to a level: a sector, a map thing and a spawned object.
  // Their memory goes away with the level, so a box that stayed valid over the reload would point
  // at freed data.
  lua::SetBox("sec", &sectors[0], META_SECTOR);
  lua::SetBox("thing", &mapthings[0], META_MAPTHING);
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  lua::SetBox("obj", mo, META_MOBJ);
  EXPECT_EQ(lua::Eval("sec.valid, thing.valid, obj.valid"), "true\ttrue\ttrue");
  std::string error;
  ASSERT_TRUE(levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1, &error)) << error;
  EXPECT_EQ(lua::Eval("sec.valid, thing.valid, obj.valid"), "false\tfalse\tfalse");
  // A fresh push of the same address is a new, live box.
  lua::SetBox("sec2", &sectors[0], META_SECTOR);
  EXPECT_EQ(lua::Eval("sec2.valid, rawequal(sec, sec2)"), "true\tfalse");
}

// ---- Hostile scripts

struct Hostile {
  const char *name;
  const char *code;
};

// Each entry is run twice over, as a script of its own and as the body of an object hook, so the
// code must be valid in both places. The first entries exhaust time, memory or stack. Some of
// them, such as the pattern search and the far insert, spend it inside one library call, where no
// script instruction runs in between. The last ones misuse boxes; setting state to 0 is what
// removes an object there.
const Hostile hostile[] = {
    {"endless loop", "while true do end"},
    {"loop that catches its errors", "while true do pcall(function() while true do end end) end"},
    {"endless string growth", "local s = 'x' while true do s = s .. s end"},
    {"huge repetition", "local s = string.rep('x', 2^30)"},
    {"endless recursion", "local function f() return 1 + f() end f()"},
    {"endless coroutines", "local function f() coroutine.wrap(f)() end f()"},
    {"coroutine hoard", "local t = {} while true do t[#t + 1] = coroutine.create(function() end) end"},
    {"catastrophic pattern", "string.find(string.rep('a', 40), 'a*a*a*a*a*a*a*a*b')"},
    {"insert far below the array", "table.insert({}, -2^31, 1)"},
    {"box metatable edit", "getmetatable(mapthings[0]).__index = nil"},
    {"foreign userdata as thinker", "local f = thinkers.iterate('all') for t in f, 'all', states[1] do end"},
    {"dead box as target", "local m for o in thinkers.iterate() do m = o break end "
                           "local d = m d.state = 0 local o2 for o in thinkers.iterate() do o2 = o break end "
                           "o2.target = d"},
    {"dead box as chain", "local m for o in thinkers.iterate() do m = o break end "
                          "m.state = 0 local o2 for o in thinkers.iterate() do o2 = o break end o2.hnext = m"},
};

TEST_F(LuaHostTest, HostileScriptsEndInAWarningAtLoad) {
  for (const Hostile &h : hostile) {
    // The dead box entries remove one object and then need another to write to. These three, at x
    // 300, 320 and 340, make sure one is left; with none, o2 would be nil and the script would
    // fail for a different reason.
    for (int i = 0; i < 3; i++) Spawn(BLOCK, 300 + 20 * i, 384);
    const std::string out = lua::Load(h.code);
    // Exactly one warning is expected, even from the loop that catches its own errors: once a
    // budget is spent, pcall must not let the script carry on and fail again.
    EXPECT_EQ(Count(out, "WARNING:"), 1u) << h.name << ": " << out;
    // The tics run the objects the script has touched, so a bad reference it managed to store
    // would show here. The sum afterwards shows that the same Lua state still works.
    RunTics(2);
    EXPECT_EQ(lua::Eval("1 + 1"), "2") << h.name;
  }
}

TEST_F(LuaHostTest, HostileHooksAreRemovedAndTheGameGoesOn) {
  for (const Hostile &h : hostile) {
    for (int i = 0; i < 3; i++) Spawn(BLOCK, 300 + 20 * i, 384);
    // The hostile code is wrapped in a function, so adding the hook succeeds and the failure only
    // comes when an object thinks. The type number as last argument limits the hook to BLOCK
    // objects.
    ASSERT_EQ(lua::Exec(std::string("addHook('MobjThinker', function(mo) ") + h.code + " end, " +
                        std::to_string(BLOCK) + ")"),
              "")
        << h.name;
    const std::string out = consolecapture::Capture([] { RunTics(3); });
    // The number of warnings is left open, but it must equal the number of removals: a hook that
    // failed and stayed would fail again on the next object or tic. The second capture checks that
    // nothing is left to fail.
    EXPECT_GE(Count(out, "WARNING:"), 1u) << h.name << ": " << out;
    EXPECT_EQ(Count(out, "Hook removed."), Count(out, "WARNING:")) << h.name << ": " << out;
    const std::string later = consolecapture::Capture([] { RunTics(2); });
    EXPECT_EQ(Count(later, "WARNING:"), 0u) << h.name << ": " << later;
  }
}

TEST_F(LuaHostTest, AHookAddedByAHookWaitsForTheNextEvent) {
  // The counter is created with rawset because a plain assignment to a new global is refused. Once
  // the name exists, ordinary assignments such as runs = runs + 1 work, as the guard only meets
  // missing names.
  ASSERT_EQ(lua::Exec("rawset(_G, 'runs', 0)\n"
            "addHook('ThinkFrame', function() runs = runs + 1 addHook('ThinkFrame', function() runs = runs + 1 end) end)"), "");
  RunTics(1);
  EXPECT_EQ(lua::Eval("runs"), "1");
  RunTics(1);
  EXPECT_EQ(lua::Eval("runs"), "3");  // the first again (adding one more) and the one it added
}

// ---- Hooks

TEST_F(LuaHostTest, ObjectHooksRunAllTypesThenTheTypesOwn) {
  // The first hook has no type argument and so runs for every object on the map; it tests the type
  // itself to keep others out of the string. The second is registered for BLOCK alone and returns
  // true.
  ASSERT_EQ(lua::Exec("rawset(_G, 'order', '')\n"
            "addHook('MobjThinker', function(mo) if mo.type == " + std::to_string(BLOCK) +
            " then order = order .. 'a' end end)\n"
            "addHook('MobjThinker', function(mo) order = order .. 't' return true end, " + std::to_string(BLOCK) + ")"), "");
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  // Without this momentum the object would stand still anyway, and an unchanged x would not show
  // that its thinking was skipped.
  mo->momx = FRACUNIT;
  const fixed_t x = mo->x;
  RunTics(1);
  EXPECT_EQ(lua::Eval("order"), "at");
  EXPECT_EQ(mo->x, x);  // true skipped the object's own thinking
}

TEST_F(LuaHostTest, SpawnHookWritesReachTheObject) {
  ASSERT_EQ(lua::Exec("addHook('MobjSpawn', function(mo) mo.color = 27 end, " + std::to_string(BLOCK) + ")"), "");
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  // The hook has run by the time Spawn returns. Its 27 arrives as 1, the same reduction an
  // ordinary write to color gets in the object field test below.
  EXPECT_EQ(mo->color, 1);
}

TEST_F(LuaHostTest, AFailingFrameHookIsReportedOnceAndRemoved) {
  ASSERT_EQ(lua::Exec("addHook('ThinkFrame', function() error('boom') end)"), "");
  const std::string out = consolecapture::Capture([] { RunTics(3); });
  EXPECT_EQ(Count(out, "boom"), 1u) << out;
  EXPECT_EQ(Count(out, "Hook removed."), 1u) << out;
}

TEST_F(LuaHostTest, CollisionAnswersKeepTheLastDecision) {
  // Three hooks answer in turn: yes, no and nothing. The result is coded as 0 for no decision, 1
  // for true and 2 for false. The last hook returns nothing and must leave the earlier false
  // standing, hence 2.
  ASSERT_EQ(lua::Exec("addHook('MobjCollide', function() return true end, " + std::to_string(BLOCK) + ")\n"
            "addHook('MobjCollide', function() return false end, " + std::to_string(BLOCK) + ")\n"
            "addHook('MobjCollide', function() end, " + std::to_string(BLOCK) + ")"), "");
  mobj_t *a = Spawn(BLOCK, 384, 384);
  mobj_t *b = Spawn(BLOCK, 390, 384);
  EXPECT_EQ(LUAh_MobjCollide(a, b), 2);
  EXPECT_EQ(LUAh_MobjCollide(b, a), 2);
  // No hook was added for this event, so the answer is 0, no decision, even though the same two
  // objects have collision hooks.
  EXPECT_EQ(LUAh_MobjMoveCollide(a, b), 0);
}

// A position check holds the next object of a cell while the rules run on
// one: a hook that removes that object (one that never joined the thinker
// ring and that nothing points at) must not have it freed under the walk,
// which reads it to end the cell there. It is freed by the next tic.
TEST_F(LuaHostTest, ACollisionHookMayRemoveTheNextObjectOfTheCell) {
  // The flag is set only while this one object is spawned, which keeps it off the thinker ring;
  // the two after it are spawned as ordinary thinking objects.
  mobjinfo[BLOCK].flags = MF_SOLID | MF_NOTHINK;
  mobj_t *next = Spawn(BLOCK, 392, 384);
  mobjinfo[BLOCK].flags = MF_SOLID;
  mobj_t *met = Spawn(BLOCK, 388, 384);
  mobj_t *mover = Spawn(BLOCK, 384, 384);
  // New objects go to the head of their cell's list, so spawning in the order next, met, mover
  // gives mover, met, next. The test depends on that order, as the hook removes whatever follows
  // the object being met.
  ASSERT_EQ(mover->bnext, met);
  ASSERT_EQ(met->bnext, next);
  ASSERT_EQ(lua::Exec("addHook('MobjCollide', function(thing) local n = thing.bnext "
                      "if n and n.valid then P_RemoveMobj(n) end end, " + std::to_string(BLOCK) + ")"), "");
  P_CheckPosition(mover, mover->x, mover->y);
  EXPECT_TRUE(P_MobjWasRemoved(next));
  EXPECT_NE(met->bnext, next);
  RunTics(1);
  // The two left are met and mover.
  EXPECT_EQ(levelharness::CountObjects(BLOCK), 2u);
}

TEST_F(LuaHostTest, LinedefExecuteFindsTheNameInAnyCase) {
  ASSERT_EQ(lua::Exec("rawset(_G, 'hit', 0)\naddHook('LinedefExecute', function(line, mo) hit = hit + 1 end, 'MyExec')"), "");
  line_t *line = &lines[0];
  char text[] = "myexec";
  // The line's own pointer is kept and put back before the test ends, because the arrays assigned
  // to it are locals and would leave the level pointing into a dead stack frame.
  char *saved = line->text;
  line->text = text;
  EXPECT_TRUE(LUAh_LinedefExecute(line, nullptr));
  char other[] = "nothing";
  line->text = other;
  // With a name no hook was added for, the call reports false and runs nothing, so the counter
  // stays at 1 after both calls.
  EXPECT_FALSE(LUAh_LinedefExecute(line, nullptr));
  line->text = saved;
  EXPECT_EQ(lua::Eval("hit"), "1");
}

TEST_F(LuaHostTest, DamageAndDeathHooksSeeTheirArguments) {
  // The hooks write what they receive into one string. The damage call has no inflictor and a
  // damage of 3, giving "nil3"; the death call passes the same object as inflictor and source,
  // giving "same".
  ASSERT_EQ(lua::Exec("rawset(_G, 'seen', '')\n"
                      "addHook('ShouldDamage', function(t, i, s, d) seen = seen .. tostring(i) .. d return false end, " +
                      std::to_string(BLOCK) + ")\n"
                      "addHook('MobjDeath', function(t, i, s) seen = seen .. (rawequal(i, s) and 'same' or 'other') "
                      "return true end)"),
            "");
  mobj_t *target = Spawn(BLOCK, 384, 384);
  mobj_t *source = Spawn(BLOCK, 300, 384);
  // The hook returned false, which this family of calls reports as 2, so that it differs from 0,
  // no decision.
  EXPECT_EQ(LUAh_ShouldDamage(target, nullptr, source, 3), 2);
  EXPECT_TRUE(LUAh_MobjDeath(target, source, source));
  EXPECT_EQ(lua::Eval("seen"), "nil3same");
}

TEST_F(LuaHostTest, ABotScriptPressesTheKeysItNames) {
  ASSERT_EQ(lua::Exec("addHook('BotAI', function(leader, bot) return {jump = true} end, 'TestBot')"), "");
  // The skin table is global and outlives the test, so the whole entry is copied and restored at
  // the end. The checks in between are EXPECTs, which do not leave the function, so the restoring
  // line is reached even when one fails.
  skin_t saved = skins[0];
  std::strcpy(skins[0].name, "testbot");
  mobj_t *leader = Spawn(BLOCK, 384, 384);
  mobj_t *bot = Spawn(BLOCK, 300, 384);
  bot->skin = &skins[0];
  ticcmd_t cmd{};
  EXPECT_TRUE(LUAh_BotAI(leader, bot, &cmd));
  EXPECT_TRUE(cmd.buttons & BT_JUMP);
  // Only jump was named in the returned table, so the movement stays at zero.
  EXPECT_EQ(cmd.forwardmove, 0);
  bot->skin = nullptr;
  // The script is found through the skin's name, so a bot without a skin has no script and the
  // call reports false.
  EXPECT_FALSE(LUAh_BotAI(leader, bot, &cmd));
  skins[0] = saved;
}

// ---- Lua actions

class LuaActionTest : public LuaHostTest {
 protected:
  static constexpr statenum_t LOOK = static_cast<statenum_t>(S_FIRSTFREESLOT + 1000);
  static constexpr statenum_t CHASE = static_cast<statenum_t>(S_FIRSTFREESLOT + 1001);
  void SetUp() override {
    LuaHostTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested here before
    // the state table is changed.
    if (IsSkipped()) return;
    states[LOOK] = state_t{SPR_NULL, 0, 1, A_Look, 0, 0, LOOK};
    states[CHASE] = state_t{SPR_NULL, 0, 1, A_Chase, 0, 0, CHASE};
  }
};

TEST_F(LuaActionTest, AScriptActionReplacesTheBuiltInAndSuperRunsIt) {
  // cusval counts the runs of the script's version. Only the object with extravalue1 set to 1 goes
  // on to super, so the two objects compare the replacement alone with the replacement plus the
  // built-in.
  ASSERT_EQ(lua::Exec("function A_Look(mo, v1, v2) mo.cusval = mo.cusval + 1 "
                      "if mo.extravalue1 == 1 then super(mo, v1, v2) end end"),
            "");
  mobj_t *plain = Spawn(BLOCK, 384, 384);
  mobj_t *withsuper = Spawn(BLOCK, 300, 384);
  withsuper->extravalue1 = 1;
  withsuper->reactiontime = 7;
  const std::string out = consolecapture::Capture([&] {
    P_SetMobjState(plain, LOOK);
    P_SetMobjState(withsuper, LOOK);
  });
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  // Each ran the script once; super ran the built-in, which did not call the
  // script again.
  EXPECT_EQ(plain->cusval, 1);
  EXPECT_EQ(withsuper->cusval, 1);
  EXPECT_EQ(lua::Eval("superstack"), "nil");
}

TEST_F(LuaActionTest, NestedActionsStopAtThirty) {
  // Each action sets the state that runs the other, and entering a state runs its action at once,
  // so without a limit the two would call each other forever. depth follows the current nesting
  // and deepest keeps its peak.
  ASSERT_EQ(lua::Exec("rawset(_G, 'depth', 0) rawset(_G, 'deepest', 0)\n"
            "function A_Look(mo) depth = depth + 1 deepest = max(deepest, depth) mo.state = " +
            std::to_string(CHASE) + " depth = depth - 1 end\n"
            "function A_Chase(mo) depth = depth + 1 deepest = max(deepest, depth) mo.state = " +
            std::to_string(LOOK) + " depth = depth - 1 end"), "");
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  std::string out = consolecapture::Capture([&] { P_SetMobjState(mo, LOOK); });
  EXPECT_EQ(Count(out, "Max Lua Action recursion reached!"), 1u) << out;
  // depth is back at 0 because the refusal at the limit is a message, not a Lua error: all thirty
  // calls go on to their last statement and undo their own increment.
  EXPECT_EQ(lua::Eval("deepest, depth"), "30\t0");
}

TEST_F(LuaActionTest, StatesTakeScriptFunctionsAndGiveThemBack) {
  ASSERT_EQ(lua::Exec("rawset(_G, 'ran', 0)\nrawset(_G, 'fn', function(mo, v1, v2) ran = ran + v1 end)\n"
            "states[" + std::to_string(LOOK) + "] = {action = fn, tics = 1, var1 = 5, nextstate = " +
            std::to_string(LOOK) + "}"), "");
  // Reading the field gives the very function that was stored, not a wrapper. The next line shows
  // that a built-in action also reads as a function.
  EXPECT_EQ(lua::Eval("rawequal(states[" + std::to_string(LOOK) + "].action, fn)"), "true");
  EXPECT_EQ(lua::Eval("type(states[" + std::to_string(CHASE) + "].action)"), "function");
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  P_SetMobjState(mo, LOOK);
  RunTics(1);
  // var1 is 5. Entering the state adds 5, and the one tic runs out and enters the same state again
  // for another 5, which makes 10.
  EXPECT_EQ(lua::Eval("ran"), "10");
  // A replaced row starts from an empty state.
  EXPECT_EQ(lua::Exec("states[" + std::to_string(CHASE) + "] = {}"), "");
  // A tic count of -1 means the state never runs out by itself.
  EXPECT_EQ(states[CHASE].tics, -1);
  EXPECT_EQ(states[CHASE].action, nullptr);
  EXPECT_EQ(states[CHASE].nextstate, S_NULL);
}

TEST_F(LuaHostTest, TablesHaveTheirRowsAndNothingOutside) {
  // The length of a table is its number of rows, so it is also the first index outside it. The
  // length of a single row is its own index, hence 10 for states[10].
  EXPECT_EQ(lua::Eval("#states, #mobjinfo, #S_sfx, #sprnames, #states[10]"),
            std::to_string(NUMSTATES) + "\t" + std::to_string(NUMMOBJTYPES) + "\t" + std::to_string(NUMSFX) + "\t" +
                std::to_string(NUMSPRITES) + "\t10");
  // Reading outside a table gives nil, while writing there is an error. References to states and
  // sounds are checked when they are written, and fields a row does not know are kept as script
  // data.
  struct Case {
    const char *code;
    const char *error;  // null: no error
  } cases[] = {
      {"assert(states[-1] == nil and states[#states] == nil)", nullptr},
      {"assert(mobjinfo[#mobjinfo] == nil and S_sfx[#S_sfx] == nil and S_sfx[-1] == nil)", nullptr},
      {"states[#states] = {}", "out of range"},
      {"mobjinfo[-1] = {}", "out of range"},
      {"mobjinfo[1].spawnstate = 99999", "spawnstate number 99999 is invalid."},
      {"mobjinfo[1].deathsound = -1", "deathsound number -1 is invalid."},
      {"states[1].nextstate = #states", "is invalid."},
      {"mobjinfo[1].mydata = 5 assert(mobjinfo[1].mydata == 5 and mobjinfo[1].other == nil)", nullptr},
  };
  for (const Case &c : cases) {
    const std::string error = lua::Exec(c.code);
    if (c.error)
      EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    else
      EXPECT_EQ(error, "") << c.code;
  }
}

// ---- Object fields

TEST_F(LuaHostTest, ObjectWritesAreCheckedAndReduced) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  lua::SetBox("o", mo, META_MOBJ);
  // Some values are reduced and others refused. A color of 260 loses 256 and reads as 4; a
  // negative radius becomes 0; a scale of 1 is raised to 655, one hundredth of FRACUNIT rounded
  // down, and destscale follows it. A height of 1024 units is still accepted, but a radius of 2000
  // is not.
  struct Case {
    const char *code;
    const char *result;  // the value read back, or the start of the error
  } cases[] = {
      {"o.color = 27 return o.color", "1"},
      {"o.color = 260 return o.color", "4"},
      {"o.radius = -5 * FRACUNIT return o.radius", "0"},
      {"o.radius = 2000 * FRACUNIT", "error"},
      {"o.height = 1024 * FRACUNIT return o.height", "67108864"},
      {"o.scale = 1 return o.scale, o.destscale", "655\t655"},
      {"o.destscale = 0 return o.destscale", "655"},
      {"o.type = #mobjinfo", "error"},
      {"o.type = -1", "error"},
      {"o.state = #states", "error"},
      {"o.frame = 5000", "error"},
      {"o.sprite = #sprnames", "error"},
      {"o.x = 0", "error"},
      {"o.sprev = nil", "error"},
      {"return o.mobjnum", "error"},
      {"o.extra = 'kept' return o.extra, o.missing", "kept\tnil"},
  };
  for (const Case &c : cases) {
    // Eval takes an expression, so the statements are wrapped in a function that is called on the
    // spot.
    const std::string result = lua::Eval("(function() " + std::string(c.code) + " end)()");
    if (std::string(c.result) == "error")
      EXPECT_EQ(result.substr(0, 6), "error:") << c.code << ": " << result;
    else
      EXPECT_EQ(result, c.result) << c.code;
  }
  // The number is checked as an unsigned 32-bit value, so -1 becomes 4294967295 and one upper
  // bound catches negative types too.
  EXPECT_NE(lua::Exec("o.type = -1").find("mobj.type 4294967295 is out of bounds."), std::string::npos);
}

TEST_F(LuaHostTest, ReferencesToRemovedObjectsReadAsNil) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  mobj_t *other = Spawn(BLOCK, 300, 384);
  lua::SetBox("o", mo, META_MOBJ);
  lua::SetBox("p", other, META_MOBJ);
  // Taken before the writes, because only the difference matters: three fields are set, so the
  // count must rise by three.
  const INT32 before = other->thinker.references;
  EXPECT_EQ(lua::Exec("o.hnext = p o.target = p o.tracer = p"), "");
  // Every stored reference is counted, so the engine keeps the object until it is released.
  EXPECT_EQ(other->thinker.references, before + 3);
  EXPECT_EQ(lua::Eval("rawequal(o.hnext, p)"), "true");
  P_RemoveMobj(other);
  EXPECT_EQ(lua::Eval("o.hnext, o.target, o.tracer"), "nil\tnil\tnil");
  EXPECT_EQ(mo->target, nullptr);  // reading the removed target released it
  // A box of a removed object cannot be stored in a field again.
  EXPECT_NE(lua::Exec("o.hprev = p"), "");
  EXPECT_NE(lua::Exec("o.hnext = nil"), "");
  // A script may not clear hnext with nil, so it is done from here with P_SetTarget, which keeps
  // the reference count right, before the tic runs.
  P_SetTarget(&mo->hnext, nullptr);
  RunTics(1);
}

TEST_F(LuaHostTest, AMapThingForgetsItsRemovedObject) {
  ASSERT_GT(nummapthings, 0u);
  mapthing_t *mt = &mapthings[0];
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  // The two are linked by hand in both directions. spawnpoint leads from the object back to its
  // map thing, so removing the object can clear mobj there.
  mt->mobj = mo;
  mo->spawnpoint = mt;
  lua::SetBox("t", mt, META_MAPTHING);
  lua::SetBox("o", mo, META_MOBJ);
  EXPECT_EQ(lua::Eval("rawequal(t.mobj, o)"), "true");
  P_RemoveMobj(mo);
  EXPECT_EQ(mt->mobj, nullptr);
  EXPECT_EQ(lua::Eval("t.mobj"), "nil");
  EXPECT_NE(lua::Exec("t.mobj = o"), "");
  EXPECT_EQ(lua::Eval("mapthings[#mapthings], mapthings[-1]"), "nil\tnil");
  // The iterator is only meant for a for loop; calling it with no arguments is an error, not an
  // empty walk.
  EXPECT_NE(lua::Eval("mapthings.iterate()").find("Don't call mapthings.iterate() directly"), std::string::npos);
}

// ---- Thinker walks

TEST_F(LuaHostTest, TheObjectWalkCountsEveryObject) {
  for (int i = 0; i < 5; i++) Spawn(BLOCK, 300 + 20 * i, 384);
  // With no option given, iterate() walks the objects just as 'mobj' does, so both counts must
  // agree with the engine's own.
  const std::string count = lua::Eval("(function() local n = 0 for mo in thinkers.iterate('mobj') do n = n + 1 end "
                                      "return n end)()");
  EXPECT_EQ(count, std::to_string(levelharness::CountObjects()));
  EXPECT_EQ(lua::Eval("(function() local n = 0 for mo in thinkers.iterate() do n = n + 1 end return n end)()"),
            count);
  // Removing the current object ends the walk after it.
  EXPECT_EQ(lua::Eval("(function() local n = 0 for mo in thinkers.iterate() do n = n + 1 mo.state = 0 end "
                      "return n end)()"),
            "1");
  EXPECT_NE(lua::Eval("thinkers.iterate('some')").find("invalid option 'some'"), std::string::npos);
}

TEST_F(LuaHostTest, TheWalkGoesOnOnlyFromThingsOnTheRing) {
  mobj_t *mo = Spawn(BLOCK, 384, 384);
  lua::SetBox("o", mo, META_MOBJ);
  // Calls the iterator by hand, so a walk can be continued from any value, not just from one it
  // returned itself.
  const std::string iter = "(function(prev) local f = thinkers.iterate('all') return f('all', prev) end)";
  // An address that is no thinker on the ring ends the walk.
  int notathinker = 0;
  // Puts a bare pointer into the globals as stray. A script has no way to make such a value
  // itself, and rawset passes by the guard on new globals. It takes the name and value off the
  // stack; the pop removes the table.
  lua_pushvalue(gL, LUA_GLOBALSINDEX);
  lua_pushstring(gL, "stray");
  lua_pushlightuserdata(gL, &notathinker);
  lua_rawset(gL, -3);
  lua_pop(gL, 1);
  // An empty result means the walk ended without a value. A box of another kind, as in the next
  // check, is an error that names the expected type instead.
  EXPECT_EQ(lua::Eval(iter + "(stray)"), "");
  EXPECT_NE(lua::Eval(iter + "(states[1])").find("MOBJ_T*"), std::string::npos);
  // An object that does not think never joined the ring.
  mobj_t *still = Spawn(BLOCK, 300, 384);
  P_RemoveMobj(still);
  // The flag is raised only for this one spawn and lowered again, so the object spawned after it
  // joins the ring as usual.
  mobjinfo[BLOCK].flags |= MF_NOTHINK;
  mobj_t *nothink = Spawn(BLOCK, 300, 384);
  mobjinfo[BLOCK].flags &= ~MF_NOTHINK;
  lua::SetBox("n", nothink, META_MOBJ);
  EXPECT_EQ(lua::Eval(iter + "(n)"), "");
  mobj_t *after = Spawn(BLOCK, 320, 384);
  lua::SetBox("a", after, META_MOBJ);
  // New thinkers join at the end of the ring, so the object following o is a. The removed object
  // and the one that never joined must not turn up in between.
  EXPECT_EQ(lua::Eval("(function() local f = thinkers.iterate() return rawequal(f(nil, o), a) end)()"), "true");
  P_RemoveMobj(nothink);
}

// ---- Math

TEST_F(LuaHostTest, FixedPointMath) {
  // FixedDiv(FRACUNIT, 5) is 2^32 / 5, or 858993459 after truncation. Dividing by 4 would give
  // 2^30, which still fits, yet the result is already the largest value: the function gives up a
  // little before a real overflow. Floor and truncation differ below zero: minus a half becomes
  // -65536 with one and 0 with the other. At the ends of the range, rounding stays at the limit
  // instead of wrapping.
  struct Case {
    const char *expression;
    const char *value;
  } cases[] = {
      {"FixedDiv(FRACUNIT, 5), FixedDiv(FRACUNIT, 0), FixedRem(-7*FRACUNIT, 3*FRACUNIT)", "858993459\t2147483647\t-65536"},
      {"sin(0), sin(ANGLE_90), GetSecSpecial(0x1234, 2)", "25\t65535\t3"},
      {"FixedDiv(-FRACUNIT, 0), FixedDiv(FRACUNIT, 4)", "-2147483648\t2147483647"},
      {"FixedDiv(INT32_MIN, 2*FRACUNIT), FixedDiv(INT32_MIN, FRACUNIT/2)", "-1073741824\t-2147483648"},
      {"FixedMul(3*FRACUNIT/2, -FRACUNIT), FixedInt(-1), FixedInt(65535)", "-98304\t-1\t0"},
      {"abs(INT32_MIN), InvAngle(INT32_MIN), InvAngle(1)", "-2147483648\t-2147483648\t-1"},
      {"FixedHypot(INT32_MIN, 0) ~= nil, FixedRem(5, 5)", "true\t0"},
      {"FixedFloor(-FRACUNIT/2), FixedTrunc(-FRACUNIT/2), FixedCeil(FRACUNIT/2), FixedRound(FRACUNIT/2)",
       "-65536\t0\t65536\t65536"},
      {"FixedCeil(INT32_MAX), FixedRound(INT32_MAX), FixedFloor(INT32_MIN), FixedCeil(INT32_MIN)",
       "2147483647\t2147483647\t-2147483648\t-2147483648"},
      {"All7Emeralds(0xFF), All7Emeralds(0x3F)", "1\t0"},
      {"select('#', ColorOpposite(27)), ColorOpposite(27) == ColorOpposite(1)", "2\ttrue"},
      {"tan(0) == tan(ANGLE_180), tan(ANGLE_90 + ANG1) > 0", "true\ttrue"},
      {"min(3, 3), max(-1, 2)", "3\t2"},
  };
  for (const Case &c : cases) EXPECT_EQ(lua::Eval(c.expression), c.value) << c.expression;
  // Unlike FixedDiv, which answers a zero divisor with the largest or smallest value, FixedRem
  // refuses zero and negative divisors with an error.
  EXPECT_NE(lua::Eval("FixedRem(1, 0)").find("divisor must be positive"), std::string::npos);
  EXPECT_NE(lua::Eval("FixedRem(1, -5)").find("divisor must be positive"), std::string::npos);
}

}  // namespace
