// 3D-floor line specials: the flag word each kind asks for and how line
// flags change it, and the thinkers some kinds bring, read from the 3D
// floors the target sectors end up with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d_net.h"
#include "g_game.h"
#include "p_elevator.h"
#include "p_ffloorspec.h"
#include "p_floor.h"
#include "p_laser.h"
#include "p_setup.h"
#include "p_specsearch.h"
#include "p_specsetup.h"
#include "p_spikes.h"
#include "r_data.h"
#include "spec_fixture.h"
#include "w_wad.h"
#include "wadwriter.h"

namespace {

using specfix::U;

// The tests build a small level with specfix::Level, call Install to put it in the global arrays,
// then call P_SpawnSpecials and read the outcome from sectors, lines and the thinker list. That
// order matters, since P_SpawnSpecials works on what Install left there. A sector's index is the
// order of its Sector call, so a bare FloorsIn(1) means the second sector made.
class FFloorSpecials : public ::testing::Test {
 protected:
  void SetUp() override {
    netgame = multiplayer = false;
    gamemap = 0;  // no level header
  }

  // A control sector (1) and a target sector (0) tagged 2, and one line of
  // the special from the control sector; the words it made.
  std::vector<UINT32> WordsFor(INT16 special, UINT16 flags) {
    // The level is local to this call, so the flag words are copied out and no floor pointer
    // leaves the function.
    specfix::Level l;
    const INT32 target = l.Sector({0, 256, 2});
    const INT32 control = l.Sector({32, 96});
    l.Line({.front = control, .special = special, .tag = 2, .flags = flags});
    l.Install();
    P_SpawnSpecials(0);
    std::vector<UINT32> words;
    for (const ffloor_t *rover : FloorsIn(target)) {
      EXPECT_EQ(rover->controlsec, control);
      EXPECT_EQ(rover->masterline, &lines[0]);
      words.push_back(rover->flags);
    }
    return words;
  }

  static std::vector<const ffloor_t *> FloorsIn(INT32 s) {
    std::vector<const ffloor_t *> found;
    // The 3D floors of a sector hang on a chain that ends in null; a sector without them gives an
    // empty vector.
    for (const ffloor_t *rover = sectors[s].ffloors; rover; rover = rover->next) found.push_back(rover);
    return found;
  }

  template <typename T>
  std::vector<T *> Thinkers(thinkfunc_t f) {
    // The cast holds only if T starts with its thinker_t and is the type that goes with f; the
    // compiler checks neither, so the caller has to pair them correctly.
    std::vector<T *> found;
    // The list is a ring through thinkercap, so the walk ends on meeting the cap again and not on
    // null.
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
      if (th->function == f) found.push_back(reinterpret_cast<T *>(th));
    return found;
  }
};

TEST_F(FFloorSpecials, EachKindMakesItsFlagWord) {
  struct Case {
    INT16 special;
    UINT16 flags;
    UINT32 word;
  };
  // Words are compared whole, so a stray bit fails as surely as a lost one. For 141 with
  // ML_EFFECT2: 0x200191F | 0x8580 is 0x2009D9F, clearing 0x900 leaves 0x200949F, and
  // FOF_BLOCKPLAYER then goes as well. For 257, ML_EFFECT5 adds the single bit 0x40000000.
  const Case cases[] = {
      {100, 0, 0x19F},
      {102, 0, 0x195F},
      {102, ML_NOCLIMB, 0x94DF},
      // 104 drops NOSHADE with ML_NOCLIMB, 140 gains it.
      {104, 0, 0x1D7},
      {104, ML_NOCLIMB, 0x197},
      {140, 0, 0x200841F},
      {140, ML_NOCLIMB, 0x200845F},
      {221, ML_NOCLIMB, 0x1B19},
      {222, ML_NOCLIMB, 0x8009},
      // The water rule: shadow, colormap-only and ripple bits.
      {120, 0, 0x8F39},
      {121, ML_NOCLIMB | ML_EFFECT4 | ML_EFFECT5, 0x9F39 | FOF_DOUBLESHADOW | FOF_COLORMAPONLY | FOF_RIPPLE},
      // The EFFECT2 rule: solid-cutting instead of extra-cutting (and the
      // 3D floor itself then lets players through).
      {141, ML_EFFECT2, ((0x200191Fu | 0x8580) & ~0x900u) & ~UINT32{FOF_BLOCKPLAYER}},
      {145, ML_NOCLIMB | ML_EFFECT2, ((0x4001957u | 0x8580) & ~0x900u) & ~UINT32{FOF_BLOCKPLAYER}},
      {146, ML_NOCLIMB, 0x600800F},
      {160, 0, 0x4019F},
      {175, ML_NOCLIMB, 0x21895DF},
      {195, ML_NOCLIMB, 0x2009D5F},
      {202, 0, 0x3EF19},
      {252, ML_NOCLIMB, 0x8A0001F},
      {254, ML_NOCLIMB, 0x2080001F},
      {257, 0, 0x1008219},
      {257, ML_EFFECT5, 0x41008219},
  };
  // Comparing with a one-element vector also proves that exactly one 3D floor was made in the
  // target.
  for (const Case &c : cases)
    EXPECT_EQ(WordsFor(c.special, c.flags), std::vector<UINT32>{c.word}) << "special " << c.special << " flags "
                                                                         << c.flags;
  // Not a 3D-floor kind.
  EXPECT_TRUE(WordsFor(99, 0).empty());
  // Tag and control sector match here as well, so an empty result comes from the special alone.
  EXPECT_TRUE(WordsFor(300, 0).empty());
}

TEST_F(FFloorSpecials, SinkingPlatformsBlockMonstersWhereTheirKindSaysSo) {
  // The lines below are built without naming flags, so a set ML_BLOCKMONSTERS comes from
  // P_SpawnSpecials writing to the control line. The rows 152 and 178 show that it isn't set for
  // the whole range.
  const struct {
    INT16 special;
    bool blocks;
  } cases[] = {{150, true}, {151, true}, {152, false}, {176, true}, {177, true}, {178, false}, {180, true}};
  for (const auto &c : cases) {
    specfix::Level l;
    const INT32 control = l.Sector({});
    l.Sector({0, 128, 2});
    l.Line({.front = control, .special = c.special, .tag = 2});
    l.Install();
    P_SpawnSpecials(0);
    EXPECT_EQ((lines[0].flags & ML_BLOCKMONSTERS) != 0, c.blocks) << c.special;
  }
}

TEST_F(FFloorSpecials, OneCrushingBlockThinkerPerControlSectorAndAFloorPerTarget) {
  specfix::Level l;
  const INT32 control = l.Sector({16, 80});
  // Two targets share the tag, which tells work done per target (a 3D floor in both) from work
  // done per control sector (a single thinker).
  const INT32 a = l.Sector({0, 256, 2});
  const INT32 b = l.Sector({0, 256, 2});
  l.Line({.front = control, .special = 251, .tag = 2});
  l.Install();
  P_SpawnSpecials(0);
  const auto stompers = Thinkers<levelspecial_t>(T_StomperSector);
  // This must be an ASSERT, because the lines after it index element 0.
  ASSERT_EQ(stompers.size(), 1u);
  EXPECT_EQ(stompers[0]->vars[0], 2);
  EXPECT_EQ(stompers[0]->vars[3], 1);
  // Entries 4 and 5 hold the control sector's own floor and ceiling, 16 and 80 units, as they
  // stood at spawn.
  EXPECT_EQ(stompers[0]->vars[4], 16 * U);
  EXPECT_EQ(stompers[0]->vars[5], 80 * U);
  EXPECT_EQ(stompers[0]->sector, &sectors[control]);
  // The one thinker takes both the floor and the ceiling slot of the control sector.
  EXPECT_EQ(sectors[control].floorthinker, stompers[0]);
  EXPECT_EQ(sectors[control].ceilingthinker, stompers[0]);
  for (INT32 target : {a, b}) {
    const auto floors = FloorsIn(target);
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0]->controlsec, control);
    EXPECT_EQ(floors[0]->flags, 0x19Fu);
  }
}

TEST_F(FFloorSpecials, LasersAreLeftToTheWorldStateOfANetSavedGame) {
  // With argument 0 the kind does make its floor, so the empty list further down is due to the
  // argument 1. This call comes first because WordsFor installs a level of its own, which would
  // displace one installed earlier.
  EXPECT_EQ(WordsFor(258, 0), std::vector<UINT32>{0x959});
  specfix::Level l;
  const INT32 control = l.Sector({});
  l.Sector({0, 128, 2});
  l.Line({.front = control, .special = 258, .tag = 2});
  l.Install();
  P_SpawnSpecials(1);
  EXPECT_TRUE(FloorsIn(1).empty());
  // Without a 3D floor made, no laser thinker either.
  EXPECT_TRUE(Thinkers<laserflash_t>(T_LaserFlash).empty());
}

TEST_F(FFloorSpecials, RisingPlatformsStartWithTheHeightsAroundThem) {
  specfix::Level l;
  const INT32 control = l.Sector({0, 64});
  const INT32 high = l.Sector({0, 300});
  const INT32 low = l.Sector({0, 100});
  // The line runs from (0,0) to (32,0), so its length is exactly 32 units, from which the speed in
  // vars[2] is taken. No sector carries tag 9: the thinker is made for the control sector even
  // without a target.
  l.Line({.front = control, .x1 = 0, .y1 = 0, .x2 = 32, .y2 = 0, .special = 190, .tag = 9,
          .flags = ML_BLOCKMONSTERS});
  // The control sector is the front of this line and the back of the next, so both neighbours are
  // found only if the search looks at either side.
  l.Line({.front = control, .back = high});
  l.Line({.front = low, .back = control});
  l.Install();
  P_SpawnSpecials(0);
  const auto raise = Thinkers<levelspecial_t>(T_RaiseSector);
  ASSERT_EQ(raise.size(), 1u);
  EXPECT_EQ(raise[0]->vars[0], 1);
  EXPECT_EQ(raise[0]->vars[1], 0);
  EXPECT_EQ(raise[0]->vars[2], 8 * U);  // 32 units / 4
  // The platform is 64 units thick. Its top stops at the highest neighbouring ceiling, 300, which
  // puts its underside at 300 - 64 = 236; the lower stop is the lowest ceiling, 100, with the
  // underside at 100 - 64 = 36.
  EXPECT_EQ(raise[0]->vars[5], 300 * U);
  EXPECT_EQ(raise[0]->vars[4], 236 * U);
  EXPECT_EQ(raise[0]->vars[7], 100 * U);
  EXPECT_EQ(raise[0]->vars[6], 36 * U);
  EXPECT_EQ(raise[0]->sector, &sectors[control]);
  (void)high;
  (void)low;
}

TEST_F(FFloorSpecials, FogBlocksTurnTheirColormapToFog) {
  specfix::Level l;
  const INT32 control = l.Sector({});
  l.Sector({0, 128, 2});
  l.Line({.front = control, .special = 202, .tag = 2});
  l.Install();
  extracolormap_t map{};
  // The colormap is attached after Install has filled the sector array and before P_SpawnSpecials
  // looks at it. It starts zeroed, so a fog of 1 was set by the spawn.
  sectors[control].extracolormap = &map;
  P_SpawnSpecials(0);
  EXPECT_EQ(map.fog, 1);
}

TEST_F(FFloorSpecials, AMakeYourOwnBlockNeedsASecondSide) {
  specfix::Level l;
  const INT32 control = l.Sector({});
  l.Sector({0, 128, 2});
  l.Line({.front = control, .special = 259, .tag = 2});
  l.Install();
  // The statement runs in a child process, so the fatal exit doesn't end the test run. Both the
  // exit code and the text on stderr must match; the text is a regular expression, hence the
  // escaped brackets.
  EXPECT_EXIT(P_SpawnSpecials(0), ::testing::ExitedWithCode(255),
              "Make-Your-Own FOF \\(tag 2\\) found without a 2nd linedef side!");
}

// The flag word of a make-your-own block is the hexadecimal name in the
// upper texture of its line's second side, read from the map's raw SIDEDEFS
// lump (the side loader turned it into a texture number).
class MakeYourOwn : public FFloorSpecials {
 protected:
  static void SetUpTestSuite() {
    specfix::ZoneReady();
    // The process number in the name keeps test processes running side by side out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("qvr2-myofof-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    wadwriter::WadWriter w(wadwriter::WadKind::PWAD);
    w.addMarker("MAP01");
    // The empty THINGS and LINEDEFS lumps keep SIDEDEFS in its usual third place after the map
    // marker.
    w.add("THINGS", std::vector<std::uint8_t>{});
    w.add("LINEDEFS", std::vector<std::uint8_t>{});
    std::vector<std::uint8_t> sidedefs;
    // These become side records 0 to 3, the numbers that the tests pass to Run.
    for (const char *upper : {"-", "1F", "f1", "8000001F"}) {
      // A raw side record is 30 bytes: 4 of offsets, 8 for the upper texture, then 18 for the
      // other two names and the sector number. Short names are padded with zeros, while "8000001F"
      // fills its field with no terminator.
      sidedefs.insert(sidedefs.end(), 4, 0);
      for (size_t i = 0; i < 8; i++) sidedefs.push_back(i < std::strlen(upper) ? upper[i] : 0);
      sidedefs.insert(sidedefs.end(), 18, 0);
    }
    w.add("SIDEDEFS", sidedefs);
    ASSERT_TRUE(w.write((dir / "myofof.wad").string()));
    ASSERT_NE(W_LoadWadFile((dir / "myofof.wad").c_str()), LUMP_ABSENT);
    // The file just loaded is the last one, and its marker is lump 0; loading another file before
    // this line would make the number wrong.
    marker = MAKELUMPNUM(static_cast<UINT16>(numwadfiles - 1), 0);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

  // A 259 line whose second side is raw side record `side`.
  void Run(UINT16 side) {
    specfix::Level l;
    const INT32 control = l.Sector({});
    l.Sector({0, 128, 2});
    l.Line({.front = control, .back = control, .special = 259, .tag = 2});
    l.Install();
    // Both this and the lump number are set between Install and P_SpawnSpecials: the side number
    // now counts records in the raw lump, and the lump number says which map's lump to read.
    lines[0].sidenum[1] = side;
    lastloadedmaplumpnum = marker;
    P_SpawnSpecials(0);
    words.clear();
    for (const ffloor_t *rover : FloorsIn(1)) words.push_back(rover->flags);
  }

  // Run clears this before filling it, so it holds the words of the latest run only.
  std::vector<UINT32> words;

  static inline std::filesystem::path dir;
  static inline lumpnum_t marker = LUMPERROR;
};

TEST_F(MakeYourOwn, TheHexadecimalNameIsTheFlagWord) {
  Run(1);
  EXPECT_EQ(words, std::vector<UINT32>{0x1Fu});
  // The eight-digit name sets the top bit, so it must be read as an unsigned 32-bit value; a
  // signed conversion couldn't hold it.
  Run(3);
  EXPECT_EQ(words, std::vector<UINT32>{0x8000001Fu});
  // A side number past the lump makes nothing.
  Run(4);
  EXPECT_TRUE(words.empty());
}

TEST_F(MakeYourOwn, ANameThatIsNoUpperCaseHexadecimalNumberIsFatal) {
  // Record 0 is "-", the usual mark for no texture, and record 2 is "f1", which fails only for its
  // lower case.
  for (UINT16 side : {0, 2})
    EXPECT_EXIT(Run(side), ::testing::ExitedWithCode(255),
                "Make-Your-Own-FOF \\(tag 2\\) needs a value in the linedef's second side upper texture field.");
}

}  // namespace
