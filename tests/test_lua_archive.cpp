// The script part of the world archive on MAP01: its bytes for a small
// case, the trip of fields, tables, records and NetVars values through a
// whole archive into a rebuilt world, and hostile sections, each of which
// refuses the archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "d_player.h"
#include "g_game.h"
#include "g_spawn.h"
#include "info.h"
#include "level_harness.h"
#include "lua_harness.h"
#include "lua_script.h"
#include "m_cursor.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_saveg.h"
#include "p_savethink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_state.h"

namespace {

using Bytes = std::vector<UINT8>;
using consolecapture::Capture;

// Save and Section allocate this much and then shrink the buffer to what was written.
constexpr size_t CAPACITY = 786428;

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

Bytes Save() {
  Bytes out(CAPACITY);
  // Both arguments are read before resize changes the vector, so the save sees the full buffer. A
  // result of 0 leaves the vector empty, and the tests check for that before they use the archive.
  out.resize(P_SaveNetGame(out.data(), out.size()));
  return out;
}

bool Load(const Bytes &archive) {
  // P_MapEnd lets go of what the movement code still holds from the last move, before loading
  // replaces the objects.
  P_MapEnd();
  return P_LoadNetGame(archive.data(), archive.size());
}

// The section alone, as the server writes it.
Bytes Section() {
  // The section names objects by their archive number, so the numbers have to be given out before
  // LUA_Archive writes them.
  P_NumberMobjs();
  Bytes out(CAPACITY);
  ByteWriter w(out.data(), out.size());
  LUA_Archive(w);
  EXPECT_TRUE(w.ok());
  out.resize(w.size());
  return out;
}

// Lowest byte first, whatever the host's own order: 0x12345678 becomes 78 56 34 12.
void Le32(Bytes &b, UINT32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<UINT8>(v >> (8 * i)));
}
void Le16(Bytes &b, UINT16 v) {
  b.push_back(static_cast<UINT8>(v));
  b.push_back(static_cast<UINT8>(v >> 8));
}

class LuaArchive : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // The base class may skip the test, but that only returns from its own SetUp. Without this
    // check the players would be spawned with no level to stand in.
    if (IsSkipped()) return;
    gamestate = GS_LEVEL;
    // Slots 0 and 1 are in the game and the test relies on the others being empty: one of the
    // hostile cases names slot 5 as a player who is not there.
    for (INT32 i = 0; i < 2; i++) {
      playeringame[i] = true;
      G_SpawnPlayer(i, false);
    }
    lua::Eval("1");
  }
  void TearDown() override {
    playeringame[1] = false;
    gamestate = GS_NONE;
  }
};

TEST_F(LuaArchive, SectionBytesOfAPlayerFieldAndAnObjectField) {
  mobj_t *ring = levelharness::Spawn(MT_RING, 300, 300);
  lua::SetBox("ring", ring, META_MOBJ);
  // A hoop's part gets no archive number: its fields are not sent.
  lua::SetBox("hoop", levelharness::Spawn(MT_HOOP, 200, 200, 64), META_MOBJ);
  ASSERT_EQ(lua::Exec("players[1].foo = true; ring.n = -1; hoop.n = 5"), "");
  const Bytes section = Section();
  // Player 0 has a count of 0. Player 1 has a count of 1, the name ending in a zero byte, then
  // type 1 with the value 1 for true. The ring's number follows, as the start of the objects.
  Bytes want = {0, 0, 1, 0, 'f', 'o', 'o', 0, 1, 1};
  Le32(want, P_MobjArchiveNumber(ring));
  // The first four 0xFF bytes are the value -1 after its type 2, and the last four are the mark
  // that ends the objects. They look alike, so a reader tells them apart by position.
  const Bytes ringpart = {1, 0, 'n', 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  want.insert(want.end(), ringpart.begin(), ringpart.end());
  EXPECT_EQ(section, want);
}

TEST_F(LuaArchive, FieldsTablesAndRecordsComeBackInTheRebuiltWorld) {
  mobj_t *ring = levelharness::Spawn(MT_RING, 300, 300);
  mobj_t *gone = levelharness::Spawn(MT_RING, 400, 300);
  lua::SetBox("ring", ring, META_MOBJ);
  lua::SetBox("gone", gone, META_MOBJ);
  // The table is its own value and its own key, and the ring's list holds it too. Writing tables
  // out in place would never end, so they have to be sent by number, with one copy of the
  // contents.
  ASSERT_EQ(lua::Exec("local p = players[1]\n"
                      "local t = {x = 1, 'one', [7] = 'seven'}\n"
                      "t.self = t\n"
                      "t[t] = 'table key'\n"
                      "p.t = t\n"
                      "p.info = mobjinfo[600]\n"
                      "p.st = states[3000]\n"
                      "p.sec = sectors[2]\n"
                      "p.me = p\n"
                      "p.fn = function() end\n"
                      "p.gone = gone\n"
                      "p.ring = ring\n"
                      "ring.owner = p\n"
                      "ring.list = {t, 'shared'}\n"
                      ),
            "");
  // The object is removed after the field was set, so the archive meets a reference to something
  // that no longer exists. The field is expected to arrive as nil.
  P_RemoveMobj(gone);
  const std::string out = Capture([] {
    const Bytes archive = Save();
    ASSERT_GT(archive.size(), 0u);
    levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
    // A field the server does not name is dropped on the joiner.
    lua::Exec("players[0].stale = 1");
    // ASSERT inside a lambda returns from the lambda and not from the test, so the checks below
    // still run when the load fails.
    ASSERT_TRUE(Load(archive));
  });
  EXPECT_TRUE(Contains(out, "Type of value for player entry 'fn' (function) could not be archived!")) << out;
  EXPECT_EQ(lua::Eval("players[0].stale"), "nil");
  // Loading rebuilds the objects, so the old ring global no longer refers to a live one. The ring
  // is fetched again through the player's field.
  ASSERT_EQ(lua::Exec("rawset(_G, 'ring', players[1].ring)"), "");
  ASSERT_EQ(lua::Eval("ring and ring.valid and ring.type == MT_RING"), "true");
  EXPECT_EQ(lua::Eval("players[1].t.self == players[1].t, players[1].t.x, players[1].t[1], players[1].t[7]"),
            "true\t1\tone\tseven");
  // The lookup succeeds only if the key came back as the very same table as the field, since Lua
  // compares table keys by identity.
  EXPECT_EQ(lua::Eval("players[1].t[players[1].t]"), "table key");
  EXPECT_EQ(lua::Eval("players[1].info == mobjinfo[600], players[1].st == states[3000], players[1].sec == "
                      "sectors[2], players[1].me == players[1]"),
            "true\ttrue\ttrue\ttrue");
  EXPECT_EQ(lua::Eval("players[1].fn, players[1].gone"), "nil\tnil");
  EXPECT_EQ(lua::Eval("ring.owner == players[1], ring.list[1] == players[1].t, "
                      "ring.list[2]"),
            "true\ttrue\tshared");
}

// ---- Hostile sections

struct hostile_t {
  const char *name;
  Bytes section;
};

// Player 0 with one field 'a' holding the value, then no objects.
Bytes PlayerField(Bytes value) {
  Bytes b = {0, 0, 1, 0, 'a', 0};  // player 0 has none; player 1 has one field
  b.insert(b.end(), value.begin(), value.end());
  Le32(b, 0xFFFFFFFF);
  return b;
}

// Tagged(6, 600, 2) gives 6, 0x58, 0x02: the type byte, then the number with its lowest byte
// first.
Bytes Tagged(UINT8 tag, UINT32 n, int width) {
  Bytes b{tag};
  for (int i = 0; i < width; i++) b.push_back(static_cast<UINT8>(n >> (8 * i)));
  return b;
}

TEST_F(LuaArchive, HostileSectionsRefuseTheArchive) {
  ASSERT_EQ(lua::Exec("players[1].keep = {1, 2, 'three'}"), "");
  const Bytes archive = Save();
  const Bytes good = Section();
  ASSERT_GT(archive.size(), good.size() + 1);
  const Bytes head(archive.begin(), archive.end() - static_cast<ptrdiff_t>(good.size()) - 1);
  // The splice below assumes that the script section comes last, with one byte after it. If that
  // stopped being true, the bad sections would land in the wrong place and be refused for another
  // reason.
  ASSERT_EQ(Bytes(archive.end() - static_cast<ptrdiff_t>(good.size()) - 1, archive.end() - 1), good);

  // The cases that go past a table use its size, the first index that is not valid. Table numbers
  // start at 1 and a new one must be the next in line, so 0, 60000 and a 2 before any 1 are
  // refused. The contents of tables follow the end mark of the objects.
  std::vector<hostile_t> cases = {
      {"object type past the table", PlayerField(Tagged(6, NUMMOBJTYPES, 2))},
      {"state past the table", PlayerField(Tagged(7, NUMSTATES, 2))},
      {"player not in the game", PlayerField(Tagged(9, 5, 1))},
      {"player past the slots", PlayerField(Tagged(9, 200, 1))},
      {"map thing past the level", PlayerField(Tagged(10, static_cast<UINT32>(nummapthings), 2))},
      {"vertex past the level", PlayerField(Tagged(11, static_cast<UINT32>(numvertexes), 2))},
      {"line past the level", PlayerField(Tagged(12, static_cast<UINT32>(numlines), 2))},
      {"side past the level", PlayerField(Tagged(13, static_cast<UINT32>(numsides), 2))},
      {"subsector past the level", PlayerField(Tagged(14, static_cast<UINT32>(numsubsectors), 2))},
      {"sector past the level", PlayerField(Tagged(15, static_cast<UINT32>(numsectors), 2))},
      {"table 60000", PlayerField(Tagged(5, 60000, 2))},
      {"table 0", PlayerField(Tagged(5, 0, 2))},
      {"table 2 before table 1", PlayerField(Tagged(5, 2, 2))},
      {"end of table as a value", PlayerField({0xFF})},
      {"tag 16", PlayerField({16})},
      {"tag 200", PlayerField({200})},
      {"a string running to the end", {0, 0, 1, 0, 'a', 0, 4, 'x', 'y'}},
      {"a name running to the end", {0, 0, 1, 0, 'a', 'b'}},
      {"65535 pairs in 2 bytes", {0, 0, 0xFF, 0xFF, 'a', 0}},
      {"an object claiming 65535 pairs", {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 'a', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"no end of objects", {0, 0, 0, 0}},
      {"a table without its end", {0, 0, 1, 0, 'a', 0, 5, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 'k', 0, 3, 1, 0, 0, 0}},
      {"a table value at the end mark", {0, 0, 1, 0, 'a', 0, 5, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 'k', 0, 0xFF}},
  };
  for (const hostile_t &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = head;
    bad.insert(bad.end(), c.section.begin(), c.section.end());
    // Stands in the place of the closing byte that head leaves out, so the archive has its usual
    // shape around the bad section.
    bad.push_back(0x1D);
    // It starts as true so that the check below fails if Load does not get to set it.
    bool loaded = true;
    const std::string out = Capture([&] { loaded = Load(bad); });
    EXPECT_FALSE(loaded);
    // The name of the block shows that the archive was accepted up to the script section and
    // refused there.
    EXPECT_TRUE(Contains(out, "Bad $$$.sav at archive block Lua")) << out;
  }
  // Every cut of a good section, read alone.
  for (size_t n = 0; n < good.size(); n++) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    // The reader is told of n bytes only, so every cut has to be noticed from the length, from the
    // empty section up to the one that lacks just its last byte.
    ByteReader r(good.data(), n);
    EXPECT_FALSE(LUA_UnArchive(r));
  }
  // The good section itself still loads.
  levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
  // The failed loads above may have left the world half replaced, so the good archive is loaded
  // into a level that has just been set up again.
  ASSERT_TRUE(Load(archive));
  EXPECT_EQ(lua::Eval("players[1].keep[3]"), "three");
}

TEST_F(LuaArchive, APairWithAKeyThatCouldNotBeSentIsDropped) {
  // Table 1 holds {[nil] = 1, k = 2}.
  Bytes section = {0, 0, 1, 0, 'a', 0, 5, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 3, 1, 0, 0, 0, 4, 'k', 0, 3, 2, 0, 0, 0, 0xFF};
  // Lua raises an error when a nil key is stored, so that pair has to be dropped. Its value must
  // still be read, or the reader would take the bytes of 1 for the next key.
  ByteReader r(section.data(), section.size());
  ASSERT_TRUE(LUA_UnArchive(r));
  // Reaching the end exactly shows that the dropped pair was read in full.
  EXPECT_TRUE(r.atend());
  EXPECT_EQ(lua::Eval("players[1].a.k"), "2");
}

// Hooks stay for the rest of the process: this case comes last.
TEST_F(LuaArchive, NetVarsValuesArriveInTheirOrder) {
  // The hook in the middle fails in both directions, between two that work. The values carry no
  // names, so the third hook gets its own value only if saving and loading run the hooks in the
  // same order and the failed one takes nothing from the stream.
  lua::Load("local nv = {10, 'b', true}\n"
            "rawset(_G, 'nv', nv)\n"
            "addHook('NetVars', function(sync) nv[1], nv[2], nv[3] = sync(nv[1], nv[2], nv[3]) end)\n"
            "addHook('NetVars', function(sync) error('broken hook') end)\n"
            "addHook('NetVars', function(sync) nv.last = sync(nv.last) end)\n");
  ASSERT_EQ(lua::Exec("nv.last = {n = -5}"), "");
  const Bytes archive = Save();
  ASSERT_GT(archive.size(), 0u);
  // The values are changed after the save, so the ones found at the end must have come out of the
  // archive.
  ASSERT_EQ(lua::Exec("nv[1], nv[2], nv[3], nv.last = 0, 'changed', false, nil"), "");
  levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
  bool loaded = false;
  const std::string out = Capture([&] { loaded = Load(archive); });
  ASSERT_TRUE(loaded) << out;
  EXPECT_TRUE(Contains(out, "broken hook")) << out;
  EXPECT_EQ(lua::Eval("nv[1], nv[2], nv[3], nv.last.n"), "10\tb\ttrue\t-5");
}

}  // namespace
