// The world archive a joining player receives, on the base data set's first
// level: a running level survives writing and reading byte for byte, the
// random seed comes back, an untouched object costs its minimum record, a
// join during the intermission keeps no object references, and every
// truncated or corrupted archive is refused with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_game.h"
#include "g_spawn.h"
#include "level_harness.h"
#include "m_cursor.h"
#include "m_random.h"
#include "p_areatrigger.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_laser.h"
#include "p_lights.h"
#include "p_lineexec.h"
#include "p_map.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_polymove.h"
#include "p_pusher.h"
#include "p_saveg.h"
#include "p_savethink.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "p_specalloc.h"
#include "p_spikes.h"
#include "p_tick.h"
#include "player_fixture.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_main.h"
#include "r_state.h"
#include "r_things.h"
#include "tables.h"

namespace {

constexpr size_t CAPACITY = 786428;  // the join transfer's buffer less its length word
constexpr UINT32 MARKER_MISC = 0x7FEEDEED, MARKER_WORLD = 0x7F8C08C0, MARKER_SPECIALS = 0x7F228378;

using Bytes = std::vector<UINT8>;

Bytes Save() {
  Bytes out(CAPACITY);
  const size_t n = P_SaveNetGame(out.data(), out.size());
  out.resize(n);
  return out;
}

// Between tics, as the join code calls it.
bool Load(const Bytes &archive) {
  P_MapEnd();
  return P_LoadNetGame(archive.data(), archive.size());
}

// The offset of a block's marker, or npos.
size_t Find(const Bytes &b, UINT32 marker) {
  for (size_t i = 0; i + 4 <= b.size(); i++)
    if ((b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<UINT32>(b[i + 3]) << 24)) == marker) return i;
  return std::string::npos;
}

UINT32 Le32(const Bytes &b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<UINT32>(b[at + 3]) << 24);
}

line_t *LineWithSpecial(INT16 special) {
  for (INT32 i = 0; i < numlines; ++i)
    if (lines[i].special == special) return &lines[i];
  return nullptr;
}

sector_t *LiftSector() { return R_PointInSubsector(1472 * FRACUNIT, 704 * FRACUNIT)->sector; }

class NetArchive : public levelharness::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (IsSkipped()) return;
    // Loading an archive sets the level up again; a machine that draws
    // nothing skips the loading title, whose wipe waits for real tics.
    nodrawers = true;
    gamestate = GS_LEVEL;
    playeringame[0] = true;
    std::snprintf(player_names[0], sizeof player_names[0], "Joiner");
    G_SpawnPlayer(0, false);
    ASSERT_NE(players[0].mo, nullptr);
  }
  void TearDown() override {
    gamestate = GS_NONE;
    paused = false;
    nodrawers = false;
  }

  // MAP01 with its lift running and objects that refer to each other.
  void RunLevel() {
    sector_t *lift = LiftSector();
    if (!lift->floorthinker) {
      ASSERT_TRUE(EV_DoElevator(LineWithSpecial(60), elevateBounce, true));
    }
    thrown = levelharness::Spawn(MT_RING, 300, 300, 64);
    ASSERT_NE(thrown, nullptr);
    thrown->momx = 3 * FRACUNIT;
    P_SetTarget(&thrown->target, players[0].mo);
    P_SetTarget(&players[0].mo->hnext, thrown);
    P_SetTarget(&thrown->hprev, players[0].mo);
    P_SetTarget(&players[0].awayviewmobj, thrown);
    levelharness::RunTics(100);
  }

  mobj_t *thrown = nullptr;
};

TEST_F(NetArchive, RunningLevelReadIntoAFreshStateWritesTheSameBytes) {
  RunLevel();
  const Bytes first = Save();
  ASSERT_GT(first.size(), 0u);
  const moveelevator_t before = *static_cast<moveelevator_t *>(LiftSector()->floorthinker);
  const ptrdiff_t sourceline = before.sourceline - lines;
  const fixed_t liftfloor = LiftSector()->floorheight;
  const INT32 bodyrefs = players[0].mo->thinker.references, ringrefs = thrown->thinker.references;

  levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
  ASSERT_TRUE(Load(first));
  EXPECT_EQ(Save(), first);

  // The lift goes on where it was, in its sector's slot.
  sector_t *lift = LiftSector();
  EXPECT_EQ(lift->floorheight, liftfloor);
  ASSERT_NE(lift->floorthinker, nullptr);
  const auto *after = static_cast<moveelevator_t *>(lift->floorthinker);
  EXPECT_EQ(after->thinker.function, T_MoveElevator);
  EXPECT_EQ(lift->ceilingthinker, lift->floorthinker);
  EXPECT_EQ(after->floordest, before.floordest);
  EXPECT_EQ(after->speed, before.speed);
  EXPECT_EQ(after->sourceline - lines, sourceline);

  // References come back as counted references to the rebuilt objects.
  mobj_t *body = players[0].mo;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->player, &players[0]);
  EXPECT_STREQ(player_names[0], "Joiner");
  mobj_t *ring = body->hnext;
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->type, MT_RING);
  EXPECT_EQ(ring->target, body);
  EXPECT_EQ(ring->hprev, body);
  EXPECT_EQ(players[0].awayviewmobj, ring);
  EXPECT_EQ(ring->thinker.references, ringrefs);
  EXPECT_EQ(body->thinker.references, bodyrefs);
}

TEST_F(NetArchive, AFlatTheJoinersLevelDoesNotUseIsAddedToItsFlats) {
  // The server's sector shows a flat none of the level's own sectors use;
  // the joiner, loading the level fresh, must add it to its flat list.
  size_t added = 0;
  for (const char *name : {"NETFLAT1", "NETFLAT2", "NETFLAT3", "NETFLAT4", "NETFLAT5", "NETFLAT6"})
    added = P_AddLevelFlat(name, levelflats);
  sectors[0].floorpic = static_cast<INT32>(added);
  const Bytes archive = Save();
  ASSERT_GT(archive.size(), 0u);

  levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
  ASSERT_TRUE(Load(archive));
  ASSERT_GE(sectors[0].floorpic, 0);
  ASSERT_LT(static_cast<size_t>(sectors[0].floorpic), numlevelflats);
  EXPECT_STREQ(levelflats[sectors[0].floorpic].name, "NETFLAT6");
}

TEST_F(NetArchive, RandomSeedAfterLoadingIsTheArchivedOne) {
  RunLevel();
  P_Random();
  const Bytes archive = Save();
  const size_t misc = Find(archive, MARKER_MISC);
  ASSERT_NE(misc, std::string::npos);
  const UINT32 seed = Le32(archive, misc + 12);
  EXPECT_EQ(seed, P_GetRandSeed());
  P_SetRandSeed(seed ^ 0x5A5A5A5A);
  ASSERT_TRUE(Load(archive));
  EXPECT_EQ(P_GetRandSeed(), seed) << "whatever the level set-up drew";
}

// The first ring's map thing.
mapthing_t *PlainThing(mobjtype_t *type) {
  for (size_t i = 0; i < nummapthings; i++) {
    if (mobjinfo[MT_RING].editornum != mapthings[i].type) continue;
    *type = MT_RING;
    return &mapthings[i];
  }
  return nullptr;
}

TEST_F(NetArchive, ObjectAsSpawnedFromItsMapThingTakesItsMinimumRecord) {
  mobjtype_t type = MT_NULL;
  mapthing_t *mt = PlainThing(&type);
  if (!mt) GTEST_SKIP() << "MAP01 has no ring";
  mobj_t *mo = levelharness::SpawnFixed(type, mt->x * FRACUNIT, mt->y * FRACUNIT, ONFLOORZ);
  ASSERT_NE(mo, nullptr);
  mo->angle = FixedAngle(mt->angle * FRACUNIT);
  mo->spawnpoint = mt;
  mo->mobjnum = 7;
  // Spawning marks it on the ground and out of water; the record's
  // defaults are the fields' zeros.
  mo->eflags = 0;
  mo->watertop = mo->waterbottom = 0;
  Bytes out(64);
  ByteWriter w(out.data(), out.size());
  P_NetArchiveMobj(w, mo);
  ASSERT_EQ(w.size(), 27u) << std::hex << Le32(out, 1);
  EXPECT_EQ(out[0], 0) << "map object tag";
  EXPECT_EQ(Le32(out, 1), 0x01u) << "only the spawn point";
  EXPECT_EQ(static_cast<fixed_t>(Le32(out, 9)), mo->z);
  EXPECT_EQ(out[21] | (out[22] << 8), mt - mapthings);
  EXPECT_EQ(Le32(out, 23), 7u);

  // Without a spawn point it carries its type and position.
  mo->spawnpoint = nullptr;
  ByteWriter w2(out.data(), out.size());
  P_NetArchiveMobj(w2, mo);
  EXPECT_EQ(Le32(out, 1) & 0x06u, 0x06u);
}

TEST_F(NetArchive, JoinDuringTheIntermissionKeepsNoObjectReference) {
  RunLevel();
  gamestate = GS_INTERMISSION;
  players[0].axis1 = thrown;
  const Bytes archive = Save();
  EXPECT_EQ(Find(archive, MARKER_WORLD), std::string::npos) << "no level blocks outside a level";
  ASSERT_TRUE(Load(archive));
  EXPECT_EQ(gamestate, GS_INTERMISSION);
  for (const player_t &p : players) {
    EXPECT_EQ(p.mo, nullptr);
    EXPECT_EQ(p.capsule, nullptr);
    EXPECT_EQ(p.axis1, nullptr);
    EXPECT_EQ(p.axis2, nullptr);
    EXPECT_EQ(p.awayviewmobj, nullptr);
  }
  EXPECT_STREQ(player_names[0], "Joiner");
}

TEST_F(NetArchive, PausedServerPausesTheJoiner) {
  paused = true;
  const Bytes archive = Save();
  paused = false;
  ASSERT_TRUE(Load(archive));
  EXPECT_TRUE(paused);
}

TEST_F(NetArchive, ArchiveThatDoesNotFitIsNotWritten) {
  RunLevel();
  const Bytes whole = Save();
  Bytes small(whole.size() - 1);
  size_t written = 1;
  const std::string text = consolecapture::Capture([&] { written = P_SaveNetGame(small.data(), small.size()); });
  EXPECT_EQ(written, 0u);
  EXPECT_NE(text.find("too large"), std::string::npos) << text;
}

// Every archive cut short is refused, whatever the offset.
TEST_F(NetArchive, TruncatedArchiveIsRefusedAtEveryOffset) {
  RunLevel();
  const Bytes archive = Save();
  for (size_t n = 0; n < archive.size(); n++) {
    const Bytes cut(archive.begin(), archive.begin() + static_cast<ptrdiff_t>(n));
    bool loaded = true;
    consolecapture::Capture([&] { loaded = Load(cut); });
    EXPECT_FALSE(loaded) << "cut at " << n << " of " << archive.size();
  }
}

struct corruption_t {
  const char *name;
  UINT32 marker;  // the block the change is relative to
  size_t offset;  // from the marker
  std::vector<UINT8> bytes;
  const char *message;  // part of the refusal
};

TEST_F(NetArchive, CorruptValuesAreRefusedWithAMessage) {
  RunLevel();
  const Bytes archive = Save();
  const size_t thinkers = Find(archive, ARCHIVEBLOCK_THINKERS);
  ASSERT_NE(thinkers, std::string::npos);
  const corruption_t cases[] = {
      {"misc marker", MARKER_MISC, 0, {0}, "Bad $$$.sav at archive block Misc"},
      {"map 0", MARKER_MISC, 4, {0, 0}, "Invalid map number"},
      {"map 1036", MARKER_MISC, 4, {0x0C, 0x04}, "Invalid map number"},
      {"game state 11", MARKER_MISC, 6, {11, 0}, "Invalid game state"},
      {"world marker", MARKER_WORLD, 0, {0}, "Bad $$$.sav at archive block World"},
      {"sector past the level", MARKER_WORLD, 4, {0xFE, 0xFF}, "Invalid sector number"},
      {"thinkers marker", ARCHIVEBLOCK_THINKERS, 0, {0}, "Bad $$$.sav at archive block Thinkers"},
      {"reserved tag", ARCHIVEBLOCK_THINKERS, 4, {16}, "Unknown tclass 16"},
      {"tag past the end tag", ARCHIVEBLOCK_THINKERS, 4, {35}, "Unknown tclass 35"},
      // Tag 0, change bits with only the type, identity, three heights,
      // then a type past the object table.
      {"object type past the table", ARCHIVEBLOCK_THINKERS, 4, {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0xFF, 0xFF, 0, 0},
       "Savegame corrupted"},
      {"specials marker", MARKER_SPECIALS, 0, {0}, "Bad $$$.sav at archive block Specials"},
      {"respawn thing past the level", MARKER_SPECIALS, 4, {0xFE, 0xFF, 0, 0, 0, 0, 0, 0},
       "Bad $$$.sav at archive block Specials"},
  };
  for (const corruption_t &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t at = Find(archive, c.marker);
    ASSERT_NE(at, std::string::npos);
    Bytes bad = archive;
    ASSERT_LE(at + c.offset + c.bytes.size(), bad.size());
    std::memcpy(bad.data() + at + c.offset, c.bytes.data(), c.bytes.size());
    bool loaded = true;
    const std::string text = consolecapture::Capture([&] { loaded = Load(bad); });
    EXPECT_FALSE(loaded);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    // What a refused archive leaves is safe to run.
    levelharness::RunTics(2);
  }
}

// A record that names a sector, line or object the level does not have
// is refused, not turned into a null reference a thinker dereferences.
TEST_F(NetArchive, SpecialRecordNamingASectorOutsideTheLevelIsRefused) {
  RunLevel();
  const Bytes saved = Save();
  // The elevator record: tag 9, type, then its sector index.
  const size_t thinkers = Find(saved, ARCHIVEBLOCK_THINKERS);
  size_t tag = std::string::npos;
  for (size_t i = thinkers; i + 6 < saved.size(); i++)
    if (saved[i] == 9 && saved[i + 1] == elevateBounce &&
        Le32(saved, i + 2) == static_cast<UINT32>(LiftSector() - sectors)) {
      tag = i;
      break;
    }
  ASSERT_NE(tag, std::string::npos);
  // Past the level's sectors, and "none" for a thinker that moves its
  // sector every tic.
  for (const UINT32 sector : {static_cast<UINT32>(numsectors), UINT32{0xFFFFFFFF}}) {
    Bytes archive = saved;
    for (int b = 0; b < 4; b++) archive[tag + 2 + b] = static_cast<UINT8>(sector >> (8 * b));
    bool loaded = true;
    const std::string text = consolecapture::Capture([&] { loaded = Load(archive); });
    EXPECT_FALSE(loaded) << sector;
    EXPECT_NE(text.find("Savegame corrupted"), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// ---- Hoops, on the flight proving ground: a hoop travels as its centre's
// map thing and comes back whole; one already flown through does not.

constexpr INT16 HOOP_THING = 1705;
constexpr INT32 HOOP_PASSED = 4242;

class NetArchiveHoops : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 95, &error)) GTEST_SKIP() << error;
    gamestate = GS_LEVEL;
    hoopthing = nullptr;
    for (size_t i = 0; i < nummapthings; i++)
      if (mapthings[i].type == HOOP_THING) hoopthing = &mapthings[i];
    if (!hoopthing) GTEST_SKIP() << "the flight level has no hoop";
    ASSERT_EQ(levelharness::CountObjects(MT_HOOPCENTER), 1u);
  }
  void TearDown() override { gamestate = GS_NONE; }

  // The offset of the hoop centre's record.
  size_t HoopRecord(const Bytes &b) const {
    const size_t index = static_cast<size_t>(hoopthing - mapthings);
    for (size_t i = Find(b, ARCHIVEBLOCK_THINKERS); i + 23 <= b.size(); i++)
      if (b[i] == 0 && Le32(b, i + 1) == 1 && static_cast<size_t>(b[i + 21] | (b[i + 22] << 8)) == index) return i;
    return std::string::npos;
  }

  mapthing_t *hoopthing = nullptr;
};

TEST_F(NetArchiveHoops, HoopComesBackWholeFromItsCentresRecord) {
  const size_t hoops = levelharness::CountObjects(MT_HOOP), collide = levelharness::CountObjects(MT_HOOPCOLLIDE);
  const Bytes archive = Save();
  const size_t at = HoopRecord(archive);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LE(archive[at + 23], TC_END) << "the next record (or the end tag) starts after 23 bytes";
  ASSERT_TRUE(Load(archive));
  EXPECT_EQ(levelharness::CountObjects(MT_HOOPCENTER), 1u);
  EXPECT_EQ(levelharness::CountObjects(MT_HOOP), hoops);
  EXPECT_EQ(levelharness::CountObjects(MT_HOOPCOLLIDE), collide);
}

TEST_F(NetArchiveHoops, HoopFlownThroughIsNotSent) {
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_HOOPCENTER)
      reinterpret_cast<mobj_t *>(th)->threshold = HOOP_PASSED;
  const Bytes archive = Save();
  EXPECT_EQ(HoopRecord(archive), std::string::npos);
  ASSERT_TRUE(Load(archive));
  EXPECT_EQ(levelharness::CountObjects(MT_HOOPCENTER), 0u);
}

TEST_F(NetArchiveHoops, HoopRecordWithMoreFieldsIsRefused) {
  Bytes archive = Save();
  const size_t at = HoopRecord(archive);
  ASSERT_NE(at, std::string::npos);
  archive[at + 1] = 0x03;  // a position would follow: every later record would be misread
  bool loaded = true;
  const std::string text = consolecapture::Capture([&] { loaded = Load(archive); });
  EXPECT_FALSE(loaded);
  EXPECT_NE(text.find("Savegame corrupted"), std::string::npos) << text;
}


// A player slowing from a run when the archive is written goes on exactly
// as the original does after it is read: whatever the next tics read of
// the player and its body travels in the archive. A joiner that differed
// here would fall out of step with the server at once.
class NetArchivePlayer : public playertest::OnProvingGround {
 protected:
  void SetUp() override {}
  void TearDown() override {
    OnProvingGround::TearDown();
    gamestate = GS_NONE;
  }
};

struct BodyTrack {
  fixed_t x, y, z, momx, momy, momz;
  const state_t *state;
  INT32 tics, panim;
  fixed_t speed;
  UINT32 seed;
  bool operator==(const BodyTrack &) const = default;
};

BodyTrack TrackOf(const player_t *p) {
  const mobj_t *mo = p->mo;
  return {mo->x, mo->y, mo->z, mo->momx, mo->momy, mo->momz, mo->state, mo->tics, p->panim, p->speed, P_GetRandSeed()};
}

TEST_F(NetArchivePlayer, AStoppingRunnerStopsTheSameAfterTheArchive) {
  for (const INT32 coasting : {0, 1, 2, 4, 7, 12}) {
    LoadMap(1, 128, 384);
    if (IsSkipped()) return;
    gamestate = GS_LEVEL;
    Tics(playertest::Cmd(50), 30);
    ASSERT_GT(p->mo->x, 128 * FRACUNIT + 64 * FRACUNIT) << "the player never ran";
    Tics(playertest::Cmd(), coasting);
    const Bytes archive = Save();
    ASSERT_FALSE(archive.empty());
    std::vector<BodyTrack> original;
    for (INT32 i = 0; i < 40; i++) {
      Tics(playertest::Cmd());
      original.push_back(TrackOf(p));
    }
    // The joining machine knows nothing of the player but what the archive
    // says.
    players[0] = player_t{};
    ASSERT_TRUE(::Load(archive)) << "after " << coasting << " tics";
    ASSERT_NE(players[0].mo, nullptr);
    p = &players[0];
    for (INT32 i = 0; i < 40; i++) {
      Tics(playertest::Cmd());
      const BodyTrack now = TrackOf(p);
      ASSERT_TRUE(now == original[i]) << "coasting " << coasting << " tics, then " << i + 1 << " tics after the archive:"
                                      << " state " << (now.state - states) << " vs " << (original[i].state - states)
                                      << ", x " << now.x << " vs " << original[i].x << ", tics " << now.tics << " vs "
                                      << original[i].tics << ", speed " << now.speed << " vs " << original[i].speed;
    }
  }
}

}  // namespace

namespace {

// ---- The archive's layout, byte for byte.
//
// MAP01 running (the lift moving, objects referring to each other), with
// one special thinker of every kind, an object and a player whose fields
// each hold a value of their own, written and compared with the archive
// kept in tests/golden. Writing and reading back only check that the two
// sides agree; this catches a field moved, widened or dropped on both.
// QVR2_UPDATE_GOLDEN=1 writes the kept archive anew, for a change that
// means to change the layout.

const std::string GOLDEN_ARCHIVE = std::string(QVR2_TEST_SOURCE_DIR) + "/tests/golden/netarchive_map01.bin";

Bytes ReadFile(const std::string &path) {
  Bytes out;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    UINT8 chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return out;
}

void WriteFile(const std::string &path, const Bytes &bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// Gives each field the next of a run of small distinct values.
class Stamp {
 public:
  template <typename... T>
  void operator()(T &...fields) {
    ((fields = static_cast<T>(++next_)), ...);
  }

 private:
  INT32 next_ = 0;
};

template <typename T>
T *Special(thinkfunc_t think) {
  return P_NewSpecialThinker<T>(think);
}

void MakeEverySpecial(Stamp &stamp, mobj_t *caller) {
  sector_t *sec = &sectors[1];
  line_t *line = &lines[2];

  auto *ceiling = Special<moveceiling_t>(T_MoveCeiling);
  ceiling->type = lowerToLowest;
  ceiling->sector = sec;
  stamp(ceiling->bottomheight, ceiling->topheight, ceiling->speed, ceiling->basespeed, ceiling->delay,
        ceiling->delaytimer, ceiling->texture, ceiling->direction, ceiling->tag, ceiling->origspeed);
  ceiling->crush = true;
  ceiling->sourceline = 3;

  auto *floor = Special<movefloor_t>(T_MoveFloor);
  floor->type = instantLowerFloor;
  floor->crush = true;
  floor->sector = &sectors[2];
  stamp(floor->direction, floor->texture, floor->destheight, floor->speed, floor->basespeed, floor->delay,
        floor->delaytimer);

  auto *elevator = Special<moveelevator_t>(T_CameraScanner);
  elevator->type = 2;
  elevator->sector = &sectors[3];
  elevator->triggersector = &sectors[4];
  stamp(elevator->direction, elevator->floordest, elevator->ceilingdest, elevator->speed, elevator->basespeed,
        elevator->wentdown, elevator->wentup, elevator->crush, elevator->delay, elevator->delaytimer,
        elevator->floorwas, elevator->ceilingwas);
  elevator->player = &players[0];
  elevator->sourceline = line;

  auto *block = Special<levelspecial_t>(T_SpikeSector);
  for (INT32 &v : block->vars) stamp(v);
  block->sourceline = line;
  block->sector = &sectors[5];

  auto *lightning = Special<lightningflash_t>(T_LightningFlash);
  lightning->sector = &sectors[6];
  stamp(lightning->flashlevel, lightning->restorelevel);
  auto *strobe = Special<strobeflash_t>(T_StrobeFlash);
  strobe->sector = &sectors[7];
  stamp(strobe->counter, strobe->darklevel, strobe->brightlevel, strobe->darktime, strobe->brighttime);
  auto *glow = Special<glow_t>(T_Glow);
  glow->sector = &sectors[8];
  stamp(glow->darklevel, glow->brightlevel, glow->direction, glow->step);
  auto *fire = Special<fireflicker_t>(T_FireFlicker);
  fire->sector = &sectors[9];
  stamp(fire->counter, fire->period, fire->brightlevel, fire->darklevel);
  auto *fade = Special<lightfade_t>(T_LightFade);
  fade->sector = &sectors[0];
  stamp(fade->destlevel, fade->step);

  auto *laser = Special<laserflash_t>(T_LaserFlash);
  laser->sector = &sectors[2];
  laser->controlsector = &sectors[3];
  laser->sourceline = &lines[4];
  auto *blink = Special<disappear_t>(T_Disappear);
  stamp(blink->appeartime, blink->disappeartime, blink->offset, blink->timer);
  blink->affectee = 5;
  blink->sourceline = 6;
  blink->visible = true;

  auto *scroll = Special<scroll_t>(T_Scroll);
  stamp(scroll->dx, scroll->dy, scroll->lastheight, scroll->accdx, scroll->accdy);
  scroll->affectee = 7;
  scroll->control = 1;
  scroll->accelerate = true;
  scroll->exclusive = true;
  scroll->type = sc_carry_ceiling;
  auto *friction = Special<friction_t>(T_Friction);
  stamp(friction->friction, friction->movefactor);
  friction->affectee = 2;
  friction->referrer = 3;
  friction->fromfof = 1;
  auto *pusher = Special<pusher_t>(T_Pusher);
  pusher->type = p_wind;
  stamp(pusher->xmag, pusher->ymag, pusher->magnitude, pusher->radius, pusher->x, pusher->y, pusher->z);
  pusher->affectee = 4;
  pusher->fromfof = 1;
  pusher->referrer = 5;
  pusher->exclusive = true;
  pusher->slider = true;

  auto *executor = Special<executor_t>(T_ExecutorDelay);
  executor->line = &lines[7];
  P_SetTarget(&executor->caller, caller);
  stamp(executor->timer);

  auto *rotate = Special<polyobjrotate_t>(T_PolyObjRotate);
  stamp(rotate->id, rotate->speed, rotate->distance);
  auto *move = Special<polyobjmove_t>(T_PolyObjMove);
  stamp(move->id, move->speed, move->momx, move->momy, move->distance, move->angle);
  auto *wave = Special<polyobjflag_t>(T_PolyObjFlag);
  stamp(wave->id, wave->step, wave->amplitude, wave->phase, wave->direction);
  auto *path = Special<polyobjwaypoint_t>(T_PolyObjWaypoint);
  stamp(path->id, path->speed, path->sequence, path->pointnum, path->direction, path->returns, path->wraps,
        path->loops, path->stopping, path->diffx, path->diffy, path->diffz);
  auto *slide = Special<polydoorslide_t>(T_PolyDoorSlide);
  stamp(slide->id, slide->delay, slide->delaycount, slide->initspeed, slide->speed, slide->initdistance,
        slide->distance, slide->initangle, slide->angle, slide->backangle, slide->momx, slide->momy, slide->closing);
  auto *swing = Special<polydoorswing_t>(T_PolyDoorSwing);
  stamp(swing->id, swing->delay, swing->delaycount, swing->initspeed, swing->speed, swing->initdistance,
        swing->distance, swing->closing);
}

// Every optional field of an object's record set.
void StampObject(Stamp &stamp, mobj_t *mo, mobj_t *other) {
  stamp(mo->momz, mo->radius, mo->height, mo->health, mo->reactiontime, mo->tics, mo->movedir, mo->movecount,
        mo->threshold, mo->lastlook, mo->friction, mo->movefactor, mo->fuse, mo->watertop, mo->waterbottom,
        mo->destscale, mo->scalespeed, mo->cusval, mo->cvmem, mo->extravalue1, mo->extravalue2);
  mo->flags2 |= MF2_DEBRIS;
  mo->eflags |= MFE_VERTICALFLIP;
  mo->scale = FRACUNIT / 2;
  mo->color = 3;
  mo->skin = &skins[0];
  P_SetTarget(&mo->tracer, other);
}

// Every field of the player's record a value of its own, those the reader
// checks inside their ranges.
void StampPlayer(Stamp &stamp, player_t *p) {
  stamp(p->cmd.forwardmove, p->cmd.sidemove, p->cmd.angleturn, p->cmd.aiming, p->cmd.buttons);
  stamp(p->aiming, p->awayviewaiming, p->awayviewtics, p->health, p->pity, p->currentweapon, p->ringweapons);
  for (INT32 j = 0; j < NUMPOWERS - 1; j++) stamp(p->powers[j]);
  stamp(p->pflags, p->flashpal, p->flashcount, p->score, p->dashspeed, p->dashtime, p->lives, p->continues,
        p->xtralife, p->gotcontinue, p->speed, p->jumping, p->secondjump, p->fly1, p->scoreadd, p->glidetime,
        p->climbing, p->deadtimer, p->exiting, p->homing, p->skidtime, p->cmomx, p->cmomy, p->rmomx, p->rmomy,
        p->numboxes, p->totalring, p->realtime, p->laps, p->gotflag, p->weapondelay, p->tossdelay,
        p->starposttime, p->starpostx, p->starposty, p->starpostz, p->starpostnum, p->starpostangle);
  stamp(p->angle_pos, p->old_angle_pos, p->flyangle, p->drilltimer, p->linkcount, p->linktimer,
        p->anotherflyangle, p->zelkintime, p->bumpertime, p->drillmeter, p->drilldelay, p->mare, p->marebegunat,
        p->startedtime, p->finishedtime, p->finishedrings, p->marescore, p->lastmarescore, p->lastmare, p->maxlink,
        p->texttimer, p->textvar, p->losstime, p->timeshit, p->onconveyor, p->jointime);
  stamp(p->charability, p->charability2, p->charflags, p->actionspd, p->mindash, p->maxdash, p->normalspeed,
        p->runspeed, p->thrustfactor, p->accelstart, p->acceleration, p->jumpfactor);
  p->bonustime = true;
  p->spectator = true;
  p->playerstate = PST_DEAD;
  p->panim = PA_ABILITY;
  p->skincolor = 5;
  p->ctfteam = 2;
  p->joltitem = MT_RING;
  p->spinitem = MT_PLAYER;
  p->revitem = MT_BOSS3WAYPOINT;
  p->lastlinehit = 4;
  p->lastsidehit = 5;
}

TEST_F(NetArchive, ArchiveOfARichLevelKeepsItsLayoutByteForByte) {
  RunLevel();
  Stamp stamp;
  mobj_t *other = levelharness::Spawn(MT_RING, 200, 200, 32);
  ASSERT_NE(other, nullptr);
  StampObject(stamp, thrown, other);
  StampPlayer(stamp, &players[0]);
  P_SetTarget(&players[0].capsule, other);
  players[0].axis1 = thrown;
  players[0].axis2 = other;
  MakeEverySpecial(stamp, other);
  const Bytes archive = Save();
  ASSERT_GT(archive.size(), 0u);

  if (std::getenv("QVR2_UPDATE_GOLDEN")) WriteFile(GOLDEN_ARCHIVE, archive);
  const Bytes golden = ReadFile(GOLDEN_ARCHIVE);
  ASSERT_FALSE(golden.empty()) << "no kept archive at " << GOLDEN_ARCHIVE;
  ASSERT_EQ(archive.size(), golden.size());
  for (size_t i = 0; i < archive.size(); i++) ASSERT_EQ(archive[i], golden[i]) << "first difference at byte " << i;

  // Read into a freshly loaded level, the same state writes the same bytes.
  levelharness::LoadLevel(std::string(QVR2_TEST_BINARY_DIR) + "/data/", 1);
  ASSERT_TRUE(Load(golden));
  EXPECT_EQ(Save(), golden);
}

}  // namespace
