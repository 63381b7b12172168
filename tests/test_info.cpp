// The info tables: fixed numbers that saved games, replays, definition lumps
// and the game code rely on, the runs the code walks, references between
// rows, and the start-up machinery (free slots, copies, translucency).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cvar.h"
#include "info.h"
#include "p_mobjflags.h"
#include "sounds.h"
#include "z_zone.h"

namespace {

// ---- Fixed numbers.

struct Anchor {
  // One fixed row: value is what the enumerator compiles to now, expected is the literal number it
  // must keep. The name is also the text that the name list must hold at that row, and why is
  // printed when the number moves.
  const char *name;
  INT32 value;
  INT32 expected;
  const char *why;
};

// The anchors are spread over the table so that a shift can be narrowed down. A state added
// between S_DARKPOD_PAIN35 and S_XPLD1 leaves 534 alone but pushes S_XPLD1 off 2326 and
// S_NAMECHECK off 2465. Player rows are anchored more closely, mostly at the first row of a run.
const Anchor STATE_ANCHORS[] = {
    {"S_NULL", S_NULL, 0, "state 0 removes an object"},
    {"S_UNKNOWN", S_UNKNOWN, 1, "renderers fall back to state 1 on a bad frame"},
    {"S_INVISIBLE", S_INVISIBLE, 2, "fixed start of the table"},
    {"S_SPAWNSTATE", S_SPAWNSTATE, 3, "info-state helpers 3..9"},
    {"S_SEESTATE", S_SEESTATE, 4, "info-state helpers 3..9"},
    {"S_MELEESTATE", S_MELEESTATE, 5, "info-state helpers 3..9"},
    {"S_MISSILESTATE", S_MISSILESTATE, 6, "info-state helpers 3..9"},
    {"S_DEATHSTATE", S_DEATHSTATE, 7, "info-state helpers 3..9"},
    {"S_XDEATHSTATE", S_XDEATHSTATE, 8, "info-state helpers 3..9"},
    {"S_RAISESTATE", S_RAISESTATE, 9, "info-state helpers 3..9"},
    {"S_JOLT", S_JOLT, 10, "fixed start of the table"},
    {"S_PLAY_STND", S_PLAY_STND, 11, "player states are stored by number"},
    {"S_PLAY_TAP1", S_PLAY_TAP1, 12, "player states are stored by number"},
    {"S_PLAY_TAP2", S_PLAY_TAP2, 13, "player states are stored by number"},
    {"S_PLAY_RUN1", S_PLAY_RUN1, 14, "player states are stored by number"},
    {"S_PLAY_RUN4", S_PLAY_RUN4, 17, "player states are stored by number"},
    {"S_PLAY_SPD1", S_PLAY_SPD1, 22, "player states are stored by number"},
    {"S_PLAY_ATK1", S_PLAY_ATK1, 26, "player states are stored by number"},
    {"S_PLAY_SPRING", S_PLAY_SPRING, 30, "player states are stored by number"},
    {"S_PLAY_FALL1", S_PLAY_FALL1, 31, "player states are stored by number"},
    {"S_PLAY_ABL1", S_PLAY_ABL1, 33, "player states are stored by number"},
    {"S_PLAY_SPC1", S_PLAY_SPC1, 35, "player states are stored by number"},
    {"S_PLAY_SPC4", S_PLAY_SPC4, 38, "player states are stored by number"},
    {"S_PLAY_CLIMB1", S_PLAY_CLIMB1, 39, "player states are stored by number"},
    {"S_PLAY_CLIMB5", S_PLAY_CLIMB5, 43, "player states are stored by number"},
    {"S_PLAY_PAIN", S_PLAY_PAIN, 45, "player states are stored by number"},
    {"S_PLAY_TEETER1", S_PLAY_TEETER1, 47, "player states are stored by number"},
    {"S_PLAY_TEETER2", S_PLAY_TEETER2, 48, "player states are stored by number"},
    {"S_PLAY_CARRY", S_PLAY_CARRY, 49, "player states are stored by number"},
    {"S_PLAY_SUPERSTAND", S_PLAY_SUPERSTAND, 50, "player states are stored by number"},
    {"S_PLAY_SUPERWALK1", S_PLAY_SUPERWALK1, 51, "player states are stored by number"},
    {"S_PLAY_SUPERTEETER", S_PLAY_SUPERTEETER, 55, "player states are stored by number"},
    {"S_PLAY_SUPERHIT", S_PLAY_SUPERHIT, 56, "player states are stored by number"},
    {"S_PLAY_SUPERTRANS1", S_PLAY_SUPERTRANS1, 57, "player states are stored by number"},
    {"S_PLAY_SUPERTRANS9", S_PLAY_SUPERTRANS9, 65, "player states are stored by number"},
    {"S_DARKPOD_PAIN1", S_DARKPOD_PAIN1, 500, "the last boss's pain run is tested as rows 500..534"},
    {"S_DARKPOD_PAIN35", S_DARKPOD_PAIN35, 534, "the last boss's pain run is tested as rows 500..534"},
    {"S_XPLD1", S_XPLD1, 2326, "ghosts show hit explosions by number"},
    {"S_NAMECHECK", S_NAMECHECK, 2465, "last built-in state"},
};

// Works like the state anchors. Where code tests a range, both ends are pinned: 112 and 122 fix
// the eleven monitors that TypeRunsAreContiguous also measures. MT_NAMECHECK at 417 moves when a
// type is added or removed ahead of it.
const Anchor TYPE_ANCHORS[] = {
    {"MT_NULL", MT_NULL, 0, "type 0"},
    {"MT_UNKNOWN", MT_UNKNOWN, 1, "fixed start of the table"},
    {"MT_JOLT", MT_JOLT, 2, "fixed start of the table"},
    {"MT_PLAYER", MT_PLAYER, 3, "types are stored by number in saves and replays"},
    {"MT_FUSEBOT", MT_FUSEBOT, 13, "used by number"},
    {"MT_SHIELDGUARD", MT_SHIELDGUARD, 25, "used by number"},
    {"MT_MINUS", MT_MINUS, 28, "used by number"},
    {"MT_BLACKMORVAX_MISSILE", MT_BLACKMORVAX_MISSILE, 59, "used by number"},
    {"MT_DREADNOUGHT", MT_DREADNOUGHT, 60, "used by number"},
    {"MT_METALPELKO_RACE", MT_METALPELKO_RACE, 71, "used by number"},
    {"ZA_REDERIRIRU_ZAVURE", ZA_REDERIRIRU_ZAVURE, 72, "used by number"},
    {"MT_RING", MT_RING, 75, "used by number"},
    {"MT_BLUEBALL", MT_BLUEBALL, 77, "used by number"},
    {"MT_EMERHUNT", MT_EMERHUNT, 92, "used by number"},
    {"MT_SPINFIRE", MT_SPINFIRE, 106, "used by number"},
    {"MT_SUPERRINGBOX", MT_SUPERRINGBOX, 112, "monitors 112..122 respawn on their fuse"},
    {"MT_GREENTV", MT_GREENTV, 122, "monitors 112..122 respawn on their fuse"},
    {"MT_PITYSHIELDICO", MT_PITYSHIELDICO, 144, "used by number"},
    {"MT_GREENORB", MT_GREENORB, 270, "used by number"},
    {"MT_YELLOWORB", MT_YELLOWORB, 271, "used by number"},
    {"MT_BLUEORB", MT_BLUEORB, 272, "used by number"},
    {"MT_BLACKORB", MT_BLACKORB, 273, "used by number"},
    {"MT_WHITEORB", MT_WHITEORB, 274, "used by number"},
    {"MT_PITYORB", MT_PITYORB, 275, "used by number"},
    {"MT_IVSP", MT_IVSP, 276, "used by number"},
    {"MT_SUPERSPARK", MT_SUPERSPARK, 277, "used by number"},
    {"MT_SPLISH", MT_SPLISH, 286, "used by number"},
    {"MT_SMALLBUBBLE", MT_SMALLBUBBLE, 288, "used by number"},
    {"MT_MEDIUMBUBBLE", MT_MEDIUMBUBBLE, 289, "used by number"},
    {"MT_PARTICLE", MT_PARTICLE, 293, "used by number"},
    {"MT_DROWNNUMBERS", MT_DROWNNUMBERS, 296, "used by number"},
    {"MT_GOTEMERALD", MT_GOTEMERALD, 297, "used by number"},
    {"MT_TAG", MT_TAG, 298, "used by number"},
    {"MT_GOTFLAG", MT_GOTFLAG, 299, "used by number"},
    {"MT_GOTFLAG2", MT_GOTFLAG2, 300, "used by number"},
    {"MT_REDRING", MT_REDRING, 311, "used by number"},
    {"MT_THROWNBOUNCE", MT_THROWNBOUNCE, 325, "used by number"},
    {"MT_THROWNINFINITY", MT_THROWNINFINITY, 326, "used by number"},
    {"MT_THROWNAUTOMATIC", MT_THROWNAUTOMATIC, 327, "used by number"},
    {"MT_THROWNSCATTER", MT_THROWNSCATTER, 328, "used by number"},
    {"MT_THROWNEXPLOSION", MT_THROWNEXPLOSION, 329, "used by number"},
    {"MT_THROWNGRENADE", MT_THROWNGRENADE, 330, "used by number"},
    {"MT_COIN", MT_COIN, 331, "used by number"},
    {"MT_FIREBALL", MT_FIREBALL, 336, "used by number"},
    {"MT_ZELKINWING", MT_ZELKINWING, 359, "used by number"},
    {"MT_GOALCAPSULE", MT_GOALCAPSULE, 365, "used by number"},
    {"MT_TUBEWAYPOINT", MT_TUBEWAYPOINT, 371, "used by number"},
    {"MT_GHOST", MT_GHOST, 374, "used by number"},
    {"MT_OVERLAY", MT_OVERLAY, 375, "used by number"},
    {"MT_SPARK", MT_SPARK, 380, "used by number"},
    {"MT_NAMECHECK", MT_NAMECHECK, 417, "last built-in type"},
};

TEST(InfoAnchors, StatesSitAtTheirFixedRowsAndCarryTheirNames) {
  // The two checks catch different mistakes. The first fails when the enum has shifted; the second
  // fails when the enum and STATE_LIST are out of step. The list is indexed with the actual value,
  // so if both shift together only the number is reported.
  for (const Anchor &a : STATE_ANCHORS) {
    EXPECT_EQ(a.value, a.expected) << a.name << ": " << a.why;
    EXPECT_STREQ(STATE_LIST[a.value], a.name);
  }
  // The name list is closed by a null entry exactly where the free slots begin, so one name too
  // many puts text here instead.
  EXPECT_EQ(STATE_LIST[S_FIRSTFREESLOT], nullptr);
}

TEST(InfoAnchors, TypesSitAtTheirFixedRowsAndCarryTheirNames) {
  for (const Anchor &a : TYPE_ANCHORS) {
    EXPECT_EQ(a.value, a.expected) << a.name << ": " << a.why;
    EXPECT_STREQ(MOBJTYPE_LIST[a.value], a.name);
  }
  EXPECT_EQ(MOBJTYPE_LIST[MT_FIRSTFREESLOT], nullptr);
}

TEST(InfoAnchors, SpriteNamesStartWithTheFixedOnesAndAreWellFormed) {
  EXPECT_STREQ(sprnames[SPR_NULL], "NULL");
  EXPECT_STREQ(sprnames[SPR_UNKN], "UNKN");
  EXPECT_STREQ(sprnames[SPR_JOLT], "JOLT");
  EXPECT_EQ(SPR_PLAY, 3);
  EXPECT_STREQ(sprnames[SPR_PLAY], "PLAY");
  // Names must be unique because InfoSpriteFrames keys its map by name; two sprites sharing a name
  // would collapse into one entry there.
  std::set<std::string> seen;
  for (int i = 0; i < SPR_FIRSTFREESLOT; ++i) {
    const std::string name = sprnames[i];
    // Four characters plus the closing zero fill a five-byte row. This asserts rather than
    // expects, so a badly sized name ends the test before its characters are looked at.
    ASSERT_EQ(name.size(), 4u) << "sprite " << i;
    for (char c : name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << name;
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    EXPECT_TRUE(sprrotations[i] == 0 || sprrotations[i] == 8) << name;
  }
}

// Thing numbers that the spawning code and the polyobject code use.
TEST(InfoAnchors, MapThingNumbers) {
  const std::pair<mobjtype_t, INT32> fixed[] = {
      {MT_RING, 300},       {MT_REDTEAMRING, 308},     {MT_BLUETEAMRING, 309},
      {MT_COIN, 1800},      {MT_ZELKINWING, 1706},     {MT_AXIS, 1700},
      {MT_AXISTRANSFER, 1701}, {MT_AXISTRANSFERLINE, 1702}, {MT_POLYANCHOR, 760},
      {MT_POLYSPAWN, 761},  {MT_POLYSPAWNCRUSH, 762},
  };
  for (const auto &[type, number] : fixed) EXPECT_EQ(mobjinfo[type].editornum, number) << MOBJTYPE_LIST[type];

  // Maps a thing number to the first type that claimed it, so that a clash can name both types.
  std::map<INT32, int> owner;
  for (int t = 0; t < MT_FIRSTFREESLOT; ++t) {
    const INT32 ed = mobjinfo[t].editornum;
    // -1 marks a type that has no map thing number. Many rows may share it, so it has to be
    // skipped before the duplicate check below.
    if (ed == -1) continue;
    // The lower bound also rejects 0 and negative numbers other than -1.
    EXPECT_GT(ed, 35) << MOBJTYPE_LIST[t] << ": 1..35 are player and team starts";
    EXPECT_FALSE(ed >= 600 && ed <= 609) << MOBJTYPE_LIST[t] << ": 600..609 are ring patterns";
    EXPECT_NE(ed, 3328) << MOBJTYPE_LIST[t];
    // Twelve bits hold 0 to 4095, so 4096 would already need a thirteenth.
    EXPECT_LT(ed, 4096) << MOBJTYPE_LIST[t] << ": map thing numbers have 12 bits";
    // emplace leaves an existing entry alone and returns it with fresh set to false. If a second
    // type claimed 300, for instance, it->second would still be the first owner, and the message
    // would print that one.
    const auto [it, fresh] = owner.emplace(ed, t);
    EXPECT_TRUE(fresh) << "thing number " << ed << " of " << MOBJTYPE_LIST[t] << " is also "
                       << MOBJTYPE_LIST[it->second];
  }
}

// ---- Runs that the code walks by adding to a first row.

struct TableRun {
  // Both ends are inclusive, so a run holds last - first + 1 rows. The length is written out by
  // hand to stay independent of the enum: player run goes from 14 to 21, and 21 - 14 + 1 = 8.
  const char *what;
  INT32 first, last, length;
};

// Adding or removing an enumerator inside a run changes the distance between its ends and fails
// here, before code that adds an offset to the first row lands on a stranger's state.
TEST(InfoRuns, StateRunsAreContiguous) {
  // Some runs overlap on purpose. "player ability to flight" goes from S_PLAY_ABL1 (33) to
  // S_PLAY_SPC4 (38), six rows that include the four flight rows, so the ability and flight states
  // must stay next to each other. "flyer bands" is nine bands of six rows, 54 in all.
  const TableRun runs[] = {
      {"player run", S_PLAY_RUN1, S_PLAY_RUN8, 8},       {"player dash", S_PLAY_SPD1, S_PLAY_SPD4, 4},
      {"player roll", S_PLAY_ATK1, S_PLAY_ATK4, 4},      {"player flight", S_PLAY_SPC1, S_PLAY_SPC4, 4},
      {"player ability to flight", S_PLAY_ABL1, S_PLAY_SPC4, 6},
      {"player climb", S_PLAY_CLIMB1, S_PLAY_CLIMB5, 5}, {"super transform", S_PLAY_SUPERTRANS1, S_PLAY_SUPERTRANS9, 9},
      {"smoke", S_SMOKE1, S_SMOKE5, 5},                  {"rain splash", S_SPLASH1, S_SPLASH3, 3},
      {"snow looks", S_SNOW1, S_SNOW3, 3},               {"flame", S_FLAME1, S_FLAME4, 4},
      {"goop fade", S_DARKPOD_GOOP1, S_DARKPOD_GOOP7, 7}, {"boss walk", S_DARKPOD_WALK1, S_DARKPOD_WALK6, 6},
      {"boss pain", S_DARKPOD_PAIN1, S_DARKPOD_PAIN35, 35},
      {"reticule", S_DREADNOUGHTTARGETRETICULE1, S_DREADNOUGHTTARGETRETICULE14, 14},
      {"fog", S_FOG1, S_FOG14, 14},                      {"bomb orb", S_ARMA1, S_ARMA16, 16},
      {"jump orb", S_WIND1, S_WIND8, 8},                 {"attract orb", S_MAGN1, S_MAGN12, 12},
      {"force orb", S_FORC1, S_FORC20, 20},              {"elemental orb", S_ELEM1, S_ELEM12, 12},
      {"pity orb", S_PITY1, S_PITY10, 10},               {"ring sparkle", S_SPRK1, S_SPRK16, 16},
      {"water splash", S_SPLISH1, S_SPLISH9, 9},         {"emerald gems", S_GEMG1, S_GEMG7, 7},
      {"drone sparkle", S_ZELKINDRONE_SPARKLING1, S_ZELKINDRONE_SPARKLING16, 16},
      {"flyer hurt spin", S_ZELKINHURT1, S_ZELKINHURT32, 32}, {"flyer transform", S_SUPERTRANS1, S_SUPERTRANS9, 9},
      {"flyer bands", S_ZELKINFLY1A, S_ZELKINDRILL9D, 54},
  };
  for (const TableRun &r : runs) EXPECT_EQ(r.last - r.first + 1, r.length) << r.what;

  // The translucency ranges run forward.
  EXPECT_LT(S_DRIPA1, S_DRIPC2);
  EXPECT_LT(S_DREADNOUGHTFLAMESHOT_FLY1, S_DREADNOUGHTFLAMESHOT_DIE);
  // A bubble's second state must directly follow its first, so nothing may be put between the two.
  EXPECT_EQ(S_SMALLBUBBLE1, S_SMALLBUBBLE + 1);
  EXPECT_EQ(S_MEDIUMBUBBLE1, S_MEDIUMBUBBLE + 1);
  EXPECT_LT(S_LARGEBUBBLE, S_EXTRALARGEBUBBLE);
  EXPECT_LT(S_TOKEN, S_MOVINGTOKEN);

  // Each flight band is FLY A, FLY B, DRILL A..D.
  const statenum_t bands[] = {S_ZELKINFLY1A, S_ZELKINFLY2A, S_ZELKINFLY3A, S_ZELKINFLY4A, S_ZELKINFLY5A,
                              S_ZELKINFLY6A, S_ZELKINFLY7A, S_ZELKINFLY8A, S_ZELKINFLY9A};
  // The last band starts at offset 6 * 8 = 48 and its sixth row is 53, which agrees with the 54
  // rows counted above. The name check at offset 2 proves that the two FLY rows come first inside
  // a band, which the arithmetic alone can't show.
  for (int b = 0; b < 9; ++b) {
    EXPECT_EQ(bands[b], S_ZELKINFLY1A + 6 * b);
    EXPECT_EQ(std::string(STATE_LIST[bands[b] + 2]), "S_ZELKINDRILL" + std::to_string(b + 1) + "A");
  }
}

TEST(InfoRuns, TypeRunsAreContiguous) {
  // The first three shield rows share a start: MT_GREENORB (270) to MT_PITYORB (275) is six types,
  // and going on to MT_SUPERSPARK (277) makes eight. A new orb type in the middle would therefore
  // break both lengths.
  const TableRun runs[] = {
      {"emeralds", MT_EMERALD1, MT_EMERALD7, 7},
      {"shield orbs", MT_GREENORB, MT_PITYORB, 6},
      {"orbs and sparkles", MT_GREENORB, MT_SUPERSPARK, 8},
      {"weather and bubbles", MT_RAIN, MT_MEDIUMBUBBLE, 6},
      {"popups", MT_SCORE, MT_GOTFLAG2, 6},
      {"rock pieces", MT_ROCKCRUMBLE1, MT_ROCKCRUMBLE16, 16},
      {"weapon ammunition", MT_BOUNCERING, MT_GRENADERING, 7},
      {"weapon panels", MT_BOUNCEPICKUP, MT_GRENADEPICKUP, 6},
      {"monitors that respawn", MT_SUPERRINGBOX, MT_GREENTV, 11},
      {"thrown rings", MT_THROWNBOUNCE, MT_THROWNGRENADE, 6},
  };
  for (const TableRun &r : runs) EXPECT_EQ(r.last - r.first + 1, r.length) << r.what;
  // Position in the run is not enough: a type placed between these two must also be a monitor,
  // since the range is treated as one group.
  for (int t = MT_SUPERRINGBOX; t <= MT_GREENTV; ++t)
    EXPECT_TRUE(mobjinfo[t].flags & MF_MONITOR) << MOBJTYPE_LIST[t];
  // Each emerald carries its own bit in speed, in run order: MT_EMERALD1 has 1, MT_EMERALD3 has 4
  // and MT_EMERALD7 has 64. Reordering the types without their speeds breaks the link between
  // position and bit.
  for (int t = MT_EMERALD1; t <= MT_EMERALD7; ++t) EXPECT_EQ(mobjinfo[t].speed, 1 << (t - MT_EMERALD1));
}

// Types whose pictures are picked by adding to one of their state fields.
TEST(InfoRuns, StateOffsetsStayWithinTheTypesPictures) {
  // first is the state number read out of one of the type's fields, and count is how many
  // consecutive states from there may be picked, so offsets run from 0 to count - 1.
  struct Offset {
    mobjtype_t type;
    INT32 first;
    int count;
  };
  const Offset offsets[] = {
      {MT_SCORE, mobjinfo[MT_SCORE].spawnstate, 5},
      {MT_DROWNNUMBERS, mobjinfo[MT_DROWNNUMBERS].spawnstate, 6},
      {MT_GOTEMERALD, mobjinfo[MT_GOTEMERALD].spawnstate, 7},
      {MT_GOTEMERALD, mobjinfo[MT_GOTEMERALD].meleestate, 7},
      {MT_ZELKINSCORE, mobjinfo[MT_ZELKINSCORE].spawnstate, 10},
      {MT_ZELKINSCORE, mobjinfo[MT_ZELKINSCORE].xdeathstate, 10},
      {MT_ZELKINBUMPER, mobjinfo[MT_ZELKINBUMPER].spawnstate, 12},
      {MT_HOOP, mobjinfo[MT_HOOP].seestate, 2},
  };
  for (const Offset &o : offsets) {
    // Distinct frames are collected in a set, so two offsets that show the same picture make it
    // smaller than count. The mask drops the other bits of frame, such as translucency, which
    // would otherwise make equal pictures look different.
    std::set<UINT32> frames;
    for (int i = 0; i < o.count; ++i) {
      const state_t &st = states[o.first + i];
      EXPECT_EQ(st.sprite, states[o.first].sprite) << MOBJTYPE_LIST[o.type] << " + " << i;
      frames.insert(st.frame & FF_FRAMEMASK);
    }
    EXPECT_EQ(frames.size(), static_cast<size_t>(o.count)) << MOBJTYPE_LIST[o.type] << ": one picture per offset";
  }
}

// ---- Rows whose fields carry other meanings.

bool IsBuiltinType(INT32 t) { return t > MT_NULL && t < MT_FIRSTFREESLOT; }
// Row 0 is excluded here, as in the type check above, because a field that must name something
// real can't be satisfied by the null row. Free slots are excluded because the built-in tables may
// not depend on them.
bool IsBuiltinState(INT32 s) { return s > S_NULL && s < S_FIRSTFREESLOT; }

// Follows the chain stored in a monitor's number fields: speed is the type of its remains, the
// mass of those remains is the explosion type, and damage is the type of the item icon. A change
// to any of these fields changes which object appears, not a speed or a weight.
TEST(InfoFields, MonitorsNameTheirRemainsExplosionAndItem) {
  for (int t = 0; t < MT_FIRSTFREESLOT; ++t) {
    const mobjinfo_t &m = mobjinfo[t];
    if (!(m.flags & MF_MONITOR)) continue;
    SCOPED_TRACE(MOBJTYPE_LIST[t]);
    // This must stop the test on failure, because the next line uses speed as an index into
    // mobjinfo. The same holds for damage further down.
    ASSERT_TRUE(IsBuiltinType(m.speed));
    EXPECT_TRUE(IsBuiltinType(mobjinfo[m.speed].mass)) << "the remains name the explosion";
    ASSERT_TRUE(IsBuiltinType(m.damage));
    EXPECT_TRUE(mobjinfo[m.damage].flags & MF_BOXICON);
    EXPECT_EQ(states[m.deathstate].action, &A_MonitorPop);
    EXPECT_NE(m.editornum, -1);
  }
  EXPECT_TRUE(IsBuiltinState(mobjinfo[MT_PRUP].seestate)) << "the 1-up face overlay";
  EXPECT_TRUE(IsBuiltinState(mobjinfo[MT_1UPICO].seestate));
}

// reactiontime on a placed ring or coin names its loose form, and a loose form names itself there.
// painchance on the loose form leads back to a placed type. Three ring types share MT_FLINGRING,
// so the way back can name only one of them, MT_RING.
TEST(InfoFields, RingsPairWithTheirLooseForms) {
  const std::pair<mobjtype_t, mobjtype_t> pairs[] = {{MT_RING, MT_FLINGRING}, {MT_REDTEAMRING, MT_FLINGRING},
                                                     {MT_BLUETEAMRING, MT_FLINGRING}, {MT_COIN, MT_FLINGCOIN}};
  for (const auto &[placed, loose] : pairs) {
    EXPECT_EQ(mobjinfo[placed].reactiontime, loose) << MOBJTYPE_LIST[placed];
    EXPECT_EQ(mobjinfo[loose].reactiontime, loose) << MOBJTYPE_LIST[loose];
  }
  EXPECT_EQ(mobjinfo[MT_FLINGRING].painchance, MT_RING);
  EXPECT_EQ(mobjinfo[MT_FLINGCOIN].painchance, MT_COIN);
}

TEST(InfoFields, TypesThatKeepTypesStatesAndKinds) {
  // Shield orbs keep their shield kind in speed.
  const std::pair<mobjtype_t, INT32> orbs[] = {{MT_GREENORB, 3}, {MT_YELLOWORB, 2}, {MT_BLUEORB, 0x200},
                                               {MT_BLACKORB, 4}, {MT_WHITEORB, 1}, {MT_PITYORB, 8}};
  for (const auto &[orb, kind] : orbs) EXPECT_EQ(mobjinfo[orb].speed, kind) << MOBJTYPE_LIST[orb];

  // Weapon rings and panels name their ammunition power; panels set bit mass - 11.
  for (int t = MT_BOUNCERING; t <= MT_GRENADERING; ++t) {
    // The seven ammunition types may use powers 10 to 16. The panels below start at 11, because
    // mass - 11 is their bit: 11 gives bit 0 and 16 gives bit 5, while 10 would give a negative
    // shift.
    EXPECT_GE(mobjinfo[t].mass, 10) << MOBJTYPE_LIST[t];
    EXPECT_LE(mobjinfo[t].mass, 16) << MOBJTYPE_LIST[t];
  }
  std::set<INT32> panelpowers;
  for (int t = MT_BOUNCEPICKUP; t <= MT_GRENADEPICKUP; ++t) {
    EXPECT_GE(mobjinfo[t].mass, 11) << MOBJTYPE_LIST[t];
    EXPECT_LE(mobjinfo[t].mass, 16) << MOBJTYPE_LIST[t];
    panelpowers.insert(mobjinfo[t].mass);
  }
  // Six panels with six different powers inside 11..16 means that each power occurs exactly once,
  // so no two panels set the same bit.
  EXPECT_EQ(panelpowers.size(), 6u);

  // Spawn-time children and boss parts.
  EXPECT_GT(mobjinfo[MT_SPIKEORB].painchance, 0);
  EXPECT_TRUE(IsBuiltinType(mobjinfo[MT_SPIKEORB].mass));
  EXPECT_GT(mobjinfo[MT_SPIKEDISC].damage, 0);
  EXPECT_TRUE(IsBuiltinType(mobjinfo[MT_SPIKEDISC].painchance));
  // missilestate holds an object type here, not a state, which is why FieldHoldsAType lists this
  // pair. In the rows below, mass and speed hold types too, and painchance on ZA_REDERIRIRU_ZAVURE
  // holds a state.
  EXPECT_EQ(mobjinfo[MT_BOSSCRAFT2].missilestate, MT_BOSSCRAFT2_POGO);
  EXPECT_EQ(mobjinfo[MT_BOSSCRAFT3].mass, MT_FAKEMOBILE);
  EXPECT_EQ(mobjinfo[ZA_REDERIRIRU_ZAVURE].speed, MT_ENERGYBALL);
  EXPECT_EQ(mobjinfo[ZA_REDERIRIRU_ZAVURE].painchance, S_METALPELKO_VECTOR);
  EXPECT_TRUE(IsBuiltinType(mobjinfo[MT_BIGMINE].mass));
  EXPECT_TRUE(IsBuiltinType(mobjinfo[MT_BIGAIRMINE].mass));
  EXPECT_GT(mobjinfo[MT_DREADNOUGHT_NAPALM_BOMB_LARGE].mass, 0) << "its fuse";
  EXPECT_GT(mobjinfo[MT_FAN].mass, 0) << "its lift";

  // Bosses reach their pinch before they die.
  for (int t = 0; t < MT_FIRSTFREESLOT; ++t)
    if ((mobjinfo[t].flags & MF_BOSS) && t != MT_TURTLE) {
      // For a boss, damage is the health at which the pinch begins. It has to lie strictly between
      // 0 and spawnhealth: with a spawnhealth of 8, values 1 to 7 pass, while 8 would start the
      // fight in the pinch. MT_TURTLE has the boss flag but is exempt.
      EXPECT_GT(mobjinfo[t].damage, 0) << MOBJTYPE_LIST[t];
      EXPECT_LT(mobjinfo[t].damage, mobjinfo[t].spawnhealth) << MOBJTYPE_LIST[t];
    }

  // Springs bounce a player somewhere and show their bounce.
  for (int t = 0; t < MT_FIRSTFREESLOT; ++t)
    if (mobjinfo[t].flags & MF_SPRING) {
      // Either field may be zero on its own, but a spring with both at zero would give no push at
      // all.
      EXPECT_TRUE(mobjinfo[t].mass != 0 || mobjinfo[t].damage != 0) << MOBJTYPE_LIST[t];
      EXPECT_TRUE(IsBuiltinState(mobjinfo[t].raisestate)) << MOBJTYPE_LIST[t];
    }
}

// A skin without trails of its own leaves the player type's: effects that
// nothing can touch, never an object that fights, scores or blocks (a roll
// that dropped an enemy under the player would score a kill every tic).
TEST(InfoFields, ThePlayersDefaultTrailsAreEffects) {
  // On the player row these three fields hold object types. raisestate is normally a state field,
  // so it also needs its entry in FieldHoldsAType.
  const std::pair<const char *, INT32> trails[] = {{"jolt (painchance)", mobjinfo[MT_PLAYER].painchance},
                                                   {"roll (damage)", mobjinfo[MT_PLAYER].damage},
                                                   {"spin dash (raisestate)", mobjinfo[MT_PLAYER].raisestate}};
  for (const auto &[trail, type] : trails) {
    // Checked first and fatally, because type indexes mobjinfo below.
    ASSERT_TRUE(IsBuiltinType(type)) << trail;
    EXPECT_NE(type, MT_NULL) << trail;
    EXPECT_EQ(mobjinfo[type].flags & (MF_ENEMY | MF_SHOOTABLE | MF_SOLID | MF_SPECIAL | MF_MONITOR | MF_BOSS), 0u)
        << trail << ": " << MOBJTYPE_LIST[type];
  }
}

// ---- References between rows.

// Type fields that hold something other than a state, per type.
bool FieldHoldsAType(int type, const char *field) {
  // When a type starts to keep an object type in a state field, its pair belongs here. The
  // spelling has to match the field names used in EveryStateFieldNamesABuiltinState, or the pair
  // is not found and the value is checked as a state.
  static const std::set<std::pair<int, std::string>> reused = {
      {MT_AEROBOMBER, "raisestate"}, {MT_AEROGUNNER, "raisestate"},  {MT_POPUPTURRET, "raisestate"},
      {MT_CREEPERCOMMANDER, "raisestate"}, {MT_GLIDEGULL, "raisestate"}, {MT_BOSSCRAFT, "raisestate"},
      {MT_BOSSCRAFT2, "missilestate"}, {MT_BOSSCRAFT2, "raisestate"}, {MT_PLAYER, "raisestate"},
  };
  // The braces build a pair with a std::string, so field is compared by its text and not by its
  // address.
  return reused.count({type, field}) != 0;
}

TEST(InfoReferences, EveryStateFieldNamesABuiltinState) {
  for (int t = 0; t < MT_FIRSTFREESLOT; ++t) {
    const mobjinfo_t &m = mobjinfo[t];
    const std::pair<const char *, INT32> fields[] = {
        {"spawnstate", m.spawnstate}, {"seestate", m.seestate},         {"painstate", m.painstate},
        {"meleestate", m.meleestate}, {"missilestate", m.missilestate}, {"deathstate", m.deathstate},
        {"xdeathstate", m.xdeathstate}, {"raisestate", m.raisestate},
    };
    for (const auto &[field, value] : fields) {
      EXPECT_GE(value, 0) << MOBJTYPE_LIST[t] << " " << field;
      // The reused fields need their own, tighter check. Built-in types end at 417 while built-in
      // states go up to 2465, so a type number would pass the state check unnoticed, and so would
      // a state number put there by mistake if it were tested as a state.
      if (FieldHoldsAType(t, field)) {
        EXPECT_TRUE(IsBuiltinType(value)) << MOBJTYPE_LIST[t] << " " << field;
      } else {
        EXPECT_LT(value, S_FIRSTFREESLOT) << MOBJTYPE_LIST[t] << " " << field;
      }
    }
    if (t != MT_NULL) {
      // Other state fields may be S_NULL, but not this one: state 0 removes an object, so a type
      // that spawned in it would be gone at once. Only the MT_NULL row is let off.
      EXPECT_TRUE(IsBuiltinState(m.spawnstate)) << MOBJTYPE_LIST[t];
    }
    for (INT32 sound : {m.seesound, m.attacksound, m.painsound, m.deathsound, m.activesound}) {
      // 0 is accepted, so a type may leave a sound unset; the upper bound keeps the rows off the
      // free sound slots.
      EXPECT_GE(sound, 0) << MOBJTYPE_LIST[t];
      EXPECT_LT(sound, sfx_freeslot0) << "a built-in sound" << MOBJTYPE_LIST[t];
    }
    EXPECT_GT(m.radius, 0) << MOBJTYPE_LIST[t];
    EXPECT_GT(m.height, 0) << MOBJTYPE_LIST[t];
  }
}

TEST(InfoReferences, StatesShowBuiltinSpritesAndLeadToBuiltinStates) {
  std::set<actionf_p1> known;
  // Walks until a null name rather than a null action, because the NONE row has a name but no
  // action and comes before the real end of the table. The condition below keeps that null out of
  // the set.
  for (const actionpointer_t *a = actionpointers; a->name; ++a)
    if (a->action) known.insert(a->action);
  for (int s = 0; s < S_FIRSTFREESLOT; ++s) {
    const state_t &st = states[s];
    EXPECT_GE(st.sprite, SPR_NULL) << STATE_LIST[s];
    EXPECT_LT(st.sprite, SPR_FIRSTFREESLOT) << STATE_LIST[s];
    EXPECT_GE(st.nextstate, S_NULL) << STATE_LIST[s];
    EXPECT_LT(st.nextstate, S_FIRSTFREESLOT) << STATE_LIST[s];
    // -1 is the only negative duration accepted.
    EXPECT_GE(st.tics, -1) << STATE_LIST[s];
    // The masked bits are compared in place, without shifting, so TR_TRANS90 is the highest level
    // that passes.
    EXPECT_LE(st.frame & FF_TRANSMASK, TR_TRANS90) << STATE_LIST[s];
    if (st.action) {
      EXPECT_TRUE(known.count(st.action)) << STATE_LIST[s] << ": action outside the table";
    }
  }
}

TEST(InfoReferences, NoBuiltinChainOfZeroTicStatesClosesOnItself) {
  for (int s = 0; s < S_FIRSTFREESLOT; ++s) {
    // The set is fresh for every starting state, since two chains may properly run into the same
    // states; only a repeat within one walk is a cycle.
    std::set<int> seen;
    int cur = s;
    while (cur != S_NULL && states[cur].tics == 0) {
      // The assert also ends the walk. If A and B both last zero tics and lead to each other, the
      // walk from A inserts A, then B, and fails on A again; a plain expect would go round
      // forever. A chain is fine once it reaches S_NULL or a state with a nonzero duration.
      ASSERT_TRUE(seen.insert(cur).second) << "zero-tic cycle through " << STATE_LIST[s];
      cur = states[cur].nextstate;
    }
  }
}

TEST(InfoActions, TableHoldsEachBuiltinActionOnceThenNoneThenTheEnd) {
  std::set<std::string> names;
  std::set<actionf_p1> functions;
  const actionpointer_t *a = actionpointers;
  // Stops at the first row without an action, which must be NONE. The pointer is declared outside
  // the loop so that this row and the one after it can be checked below.
  for (; a->action; ++a) {
    const std::string name = a->name;
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(name.rfind("A_", 0), 0u) << name;
    for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_TRUE(functions.insert(a->action).second) << name;
  }
  // Repeated names have already been reported above, so the size is the number of action rows.
  // Adding or removing an action means changing this number too.
  EXPECT_EQ(names.size(), 184u);
  EXPECT_STREQ(a->name, "NONE");
  EXPECT_EQ((a + 1)->action, nullptr);
  EXPECT_EQ((a + 1)->name, nullptr);
  EXPECT_TRUE(names.count("A_EXPLODE") && names.count("A_INFOSTATE") && names.count("A_1UPTHINKER"));
}

TEST(InfoSpriteFrames, ListsEverySpriteTheStatesShowWithItsFramesAndRotations) {
  const auto used = info_UsedSpriteFrames();
  // The map points into used, which must therefore outlive it and stay unmodified.
  std::map<std::string, const spriteframes_t *> byname;
  for (const auto &u : used) {
    byname[u.name] = &u;
    EXPECT_GT(u.sprite, SPR_NULL);
    EXPECT_LT(u.sprite, SPR_FIRSTFREESLOT);
    EXPECT_FALSE(u.frames.empty());
    // Strictly rising order rules out duplicates and makes the last frame the largest, so checking
    // back() against 64 covers the whole list.
    for (size_t i = 1; i < u.frames.size(); ++i) EXPECT_LT(u.frames[i - 1], u.frames[i]) << u.name;
    EXPECT_LT(u.frames.back(), 64) << u.name << ": sprite lumps name frames A.. up to 64";
  }
  ASSERT_TRUE(byname.count("PLAY"));
  EXPECT_EQ(byname["PLAY"]->rotations, 8);
  EXPECT_EQ(byname["PLAY"]->frames.front(), 0);
  ASSERT_TRUE(byname.count("GEMG"));
  // One frame per emerald, in line with the seven states S_GEMG1 to S_GEMG7.
  EXPECT_EQ(byname["GEMG"]->frames, (std::vector<UINT16>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(byname.count("NULL"));
  // Every built-in sprite is shown by some state.
  EXPECT_EQ(used.size(), static_cast<size_t>(SPR_FIRSTFREESLOT - 1));
}

// ---- Start-up machinery. Each test works on the live tables and puts them
// back as they were.

class InfoMachinery : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the option is registered a single time and is
  // ready when a test sets it.
  static void SetUpTestSuite() {
    Z_Init();
    CV_RegisterVar(&cv_translucency);
  }
  // The order matters. The raw tables are saved before anything touches them, so TearDown undoes
  // the patch as well. The backup comes after the patch, so P_ResetData brings back patched rows,
  // with free sprites named and free types at -1.
  void SetUp() override {
    std::memcpy(savedsprnames_, sprnames, sizeof sprnames);
    std::memcpy(savedstates_.data(), states, sizeof states);
    std::memcpy(savedmobjinfo_.data(), mobjinfo, sizeof mobjinfo);
    P_PatchInfoTables();
    P_BackupTables();
  }
  // Puts back the three tables only. The value of cv_translucency is not restored, so a test that
  // switches it off should switch it on again before it ends.
  void TearDown() override {
    std::memcpy(sprnames, savedsprnames_, sizeof sprnames);
    std::memcpy(states, savedstates_.data(), sizeof states);
    std::memcpy(mobjinfo, savedmobjinfo_.data(), sizeof mobjinfo);
  }

 private:
  // Must have the same shape as sprnames, because the copies use sizeof sprnames: one row per
  // sprite and one more for the empty closing name.
  char savedsprnames_[NUMSPRITES + 1][5];
  // The vectors get their full size here, since memcpy writes straight into data() and would not
  // grow them.
  std::vector<state_t> savedstates_ = std::vector<state_t>(NUMSTATES);
  std::vector<mobjinfo_t> savedmobjinfo_ = std::vector<mobjinfo_t>(NUMMOBJTYPES);
};

TEST_F(InfoMachinery, PatchNamesTheFreeSpritesAndClearsTheFreeRows) {
  // The free rows and the closing name are dirtied first; without this the test would also pass if
  // the patch did nothing to rows that were already clear.
  states[S_FIRSTFREESLOT + 5].tics = 77;
  mobjinfo[MT_LASTFREESLOT].spawnhealth = 9;
  std::strcpy(sprnames[NUMSPRITES], "JUNK");
  P_PatchInfoTables();
  // Free names count from 1, not 0, in three digits: offset 0 is F001, offset 99 is F100, and the
  // last, F256, means 256 free sprites.
  EXPECT_STREQ(sprnames[SPR_FIRSTFREESLOT], "F001");
  EXPECT_STREQ(sprnames[SPR_FIRSTFREESLOT + 99], "F100");
  EXPECT_STREQ(sprnames[SPR_LASTFREESLOT], "F256");
  EXPECT_STREQ(sprnames[NUMSPRITES], "");
  EXPECT_STREQ(sprnames[SPR_PLAY], "PLAY") << "built-in names stay";
  const state_t zero{};
  for (int s = S_FIRSTFREESLOT; s < NUMSTATES; ++s) ASSERT_EQ(std::memcmp(&states[s], &zero, sizeof zero), 0) << s;
  for (int t = MT_FIRSTFREESLOT; t < NUMMOBJTYPES; ++t) {
    mobjinfo_t expected{};
    // A free type is zero except for its thing number. Zero there would be a number, while -1 says
    // that maps can't place the type.
    expected.editornum = -1;
    ASSERT_EQ(std::memcmp(&mobjinfo[t], &expected, sizeof expected), 0) << t;
  }
  EXPECT_EQ(mobjinfo[MT_RING].editornum, 300) << "built-in rows stay";
}

TEST_F(InfoMachinery, ResetRestoresOnlyTheChosenTables) {
  // Taken before the edits below, so the comparison is with the patched state that SetUp backed
  // up.
  const state_t jolt = states[S_JOLT];
  const mobjinfo_t ring = mobjinfo[MT_RING];
  states[S_JOLT].tics = 999;
  states[S_FIRSTFREESLOT].sprite = SPR_PLAY;
  mobjinfo[MT_RING].speed = 42;
  std::strcpy(sprnames[SPR_FIRSTFREESLOT], "ABCD");

  // The argument is a set of bits: 0x1 for sprite names, 0x2 for states and 0x4 for object types.
  // All three tables are dirty at this point, so resetting one shows that the others are left
  // alone.
  P_ResetData(0x2);
  EXPECT_EQ(std::memcmp(&states[S_JOLT], &jolt, sizeof jolt), 0);
  EXPECT_EQ(states[S_FIRSTFREESLOT].sprite, SPR_NULL);
  EXPECT_EQ(mobjinfo[MT_RING].speed, 42) << "object types untouched";
  EXPECT_STREQ(sprnames[SPR_FIRSTFREESLOT], "ABCD") << "sprite names untouched";

  P_ResetData(0x1 | 0x4);
  EXPECT_EQ(std::memcmp(&mobjinfo[MT_RING], &ring, sizeof ring), 0);
  EXPECT_STREQ(sprnames[SPR_FIRSTFREESLOT], "F001");
}

TEST_F(InfoMachinery, CopiesAreCompressedAndATableThatDoesNotShrinkIsKeptRaw) {
  EXPECT_GT(statesbackupsize, 0u);
  EXPECT_LT(statesbackupsize, sizeof states);
  EXPECT_GT(mobjinfobackupsize, 0u);
  EXPECT_LT(mobjinfobackupsize, sizeof mobjinfo);

  // Noise does not compress: that table's copy is raw and still restores.
  UINT32 seed = 12345;
  // A fixed seed gives the same noise on each run. Unsigned arithmetic wraps modulo 2^32, and the
  // top byte is taken because the low bits of this kind of generator repeat after short periods.
  for (auto &name : sprnames)
    for (char &c : name) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  char noise[NUMSPRITES + 1][5];
  std::memcpy(noise, sprnames, sizeof noise);
  P_BackupTables();
  // A size of 0 does not mean an empty copy; it marks one that is stored uncompressed, and
  // P_ResetData has to tell the two apart.
  EXPECT_EQ(sprnamesbackupsize, 0u);
  // Wiping the table first makes sure that the match below comes from the copy and not from what
  // was still there.
  std::memset(sprnames, 0, sizeof sprnames);
  P_ResetData(0x1);
  EXPECT_EQ(std::memcmp(sprnames, noise, sizeof noise), 0);
}

TEST_F(InfoMachinery, TranslucencyOffAndOnAgainRestoresTheLevelsAndKeepsTheRest) {
  const UINT32 joltframe = states[S_JOLT].frame;
  // The rest of the test relies on this starting level, so there is no point in going on without
  // it.
  ASSERT_EQ(joltframe & FF_TRANSMASK, TR_TRANS50);
  states[S_JOLT].frame |= FF_FULLBRIGHT;  // a bit the option must keep
  const UINT32 rest = states[S_JOLT].frame & ~FF_TRANSMASK;

  CV_Set(&cv_translucency, "Off");
  EXPECT_EQ(states[S_JOLT].frame & FF_TRANSMASK, 0u);
  EXPECT_EQ(states[S_SPRK16].frame & FF_TRANSMASK, 0u);
  EXPECT_EQ(states[S_JOLT].frame & ~FF_TRANSMASK, rest);

  // Switching off has cleared the level bits, so the original level can't be read back from the
  // row; it has to come from the listed ranges.
  CV_Set(&cv_translucency, "On");
  EXPECT_EQ(states[S_JOLT].frame & FF_TRANSMASK, TR_TRANS50);
  EXPECT_EQ(states[S_JOLT].frame & ~FF_TRANSMASK, rest);
  // Levels can change within one run: the ring sparkle starts at TR_TRANS40 and ends at
  // TR_TRANS90, so both ends are checked.
  EXPECT_EQ(states[S_SPRK1].frame & FF_TRANSMASK, TR_TRANS40);
  EXPECT_EQ(states[S_SPRK16].frame & FF_TRANSMASK, TR_TRANS90);
  EXPECT_EQ(states[S_DARKPOD_GOOP7].frame & FF_TRANSMASK, TR_TRANS90);
  EXPECT_EQ(states[S_PITY10].frame & FF_TRANSMASK, TR_TRANS20);
}

TEST_F(InfoMachinery, TranslucencyKeepsADefinitionsChangeUntilSwitchedOff) {
  CV_Set(&cv_translucency, "On");
  // A definition lump makes the splash opaque and the smoke level 2.
  states[S_SPLISH1].frame &= ~FF_TRANSMASK;
  // The old level is cleared before the new one is set; or-ing alone would mix the bits of both
  // levels.
  states[S_SMOKE3].frame = (states[S_SMOKE3].frame & ~FF_TRANSMASK) | TR_TRANS20;
  // Called directly because the option already is On and its value does not change here.
  Translucency_OnChange();  // the option applied again while On
  EXPECT_EQ(states[S_SPLISH1].frame & FF_TRANSMASK, 0u);
  EXPECT_EQ(states[S_SMOKE3].frame & FF_TRANSMASK, TR_TRANS20);
  EXPECT_EQ(states[S_SMOKE1].frame & FF_TRANSMASK, TR_TRANS50) << "unchanged states keep their level";

  CV_Set(&cv_translucency, "Off");
  EXPECT_EQ(states[S_SMOKE3].frame & FF_TRANSMASK, 0u) << "switching off clears every listed state";
  CV_Set(&cv_translucency, "On");
  // The lump's level 2 is lost after a switch off and on; the smoke returns to its listed level.
  EXPECT_EQ(states[S_SMOKE3].frame & FF_TRANSMASK, TR_TRANS50);
}

TEST_F(InfoMachinery, SetTransWithAnEndNotAboveTheStartChangesTheStartAlone) {
  const UINT32 next = states[S_SMOKE2].frame;
  // S_NULL is 0 and so lies below any real start, which makes it the way to ask for a single
  // state. An end equal to the start must act the same, and the next row shows whether the change
  // spilled over.
  R_SetTrans(S_SMOKE1, S_NULL, tr_trans50);
  R_SetTrans(S_SMOKE1, S_SMOKE1, tr_trans50);
  EXPECT_EQ(states[S_SMOKE2].frame, next);
}

}  // namespace
