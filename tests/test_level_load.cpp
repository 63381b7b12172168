// Loading map lumps into the level arrays: the records' values, the repairs
// the loader makes, the built and loaded blockmap, and the exact refusal of
// maps whose numbers point outside their own arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level_fixture.h"
#include "p_blockmap.h"
#include "p_loadmap.h"
#include "p_setup.h"
#include "r_sky.h"
#include "r_state.h"
#include "z_zone.h"

using levelfixture::Map;
using levelfixture::MapLumps;
using levelfixture::SquareRoom;

namespace {

// Zone memory, started once for the program.
class ZoneEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Z_Init(); }
};
// GoogleTest takes ownership of the environment and runs its SetUp before the first test, so the
// zone is ready by the time LevelLoad::SetUp frees from it. The constant exists only to make the
// registration happen during static initialisation.
const auto *const zoneEnvironment = ::testing::AddGlobalTestEnvironment(new ZoneEnvironment);

class LevelLoad : public ::testing::Test {
 protected:
  // Drops the level allocations an earlier test left behind, so pointers into the level arrays
  // must not be kept from one test to the next. It runs once per test, not before each Load within
  // a test.
  void SetUp() override { Z_FreeTags(ZT_LEVEL, 99); }

  static maplumps_t Spans(const MapLumps &m) { return levelfixture::Spans(m); }

  // Loads the map; the error text when it is refused, "" when it loads.
  std::string Load(const Map &map) {
    // The built lumps are kept in the fixture instead of a temporary, so the bytes Spans describes
    // outlive the load call.
    lumps_ = map.Build();
    maploaderror_t error;
    // The error is read only after a refusal. A load that succeeds leaves corrupt_ at its earlier
    // value, so corrupt_ has a meaning only when Load has just returned a message.
    if (P_LoadMapGeometry(Spans(lumps_), &error)) return "";
    corrupt_ = error.corrupt;
    return error.text;
  }

  MapLumps lumps_;
  bool corrupt_ = false;
};

// The shift is done on an unsigned value because shifting a negative signed number left is
// undefined before C++20, and negative coordinates are used here. With 16 fraction bits U(-128) is
// -8388608.
constexpr fixed_t U(int units) { return static_cast<fixed_t>(static_cast<UINT32>(units) << FRACBITS); }

// The room is 256 wide with its lower left corner at (-128, 64), so its far corner is (128, 320).
// Lines run clockwise from the left wall: 0 left, 1 top, 2 right, 3 bottom. Later tests count on
// this numbering.
TEST_F(LevelLoad, SquareRoomFillsTheRecords) {
  ASSERT_EQ(Load(SquareRoom(256, -128, 64)), "");
  EXPECT_EQ(numvertexes, 4);
  EXPECT_EQ(numlines, 4);
  EXPECT_EQ(numsides, 4);
  EXPECT_EQ(numsectors, 1);
  EXPECT_EQ(numsegs, 4);
  EXPECT_EQ(numsubsectors, 1);
  EXPECT_EQ(numnodes, 1);

  EXPECT_EQ(vertexes[2].x, U(128));
  EXPECT_EQ(vertexes[2].y, U(320));

  const line_t &up = lines[0];  // (-128,64) -> (-128,320)
  EXPECT_EQ(up.dx, 0);
  EXPECT_EQ(up.dy, U(256));
  EXPECT_EQ(up.slopetype, ST_VERTICAL);
  EXPECT_EQ(lines[1].slopetype, ST_HORIZONTAL);
  EXPECT_EQ(up.bbox[BOXTOP], U(320));
  EXPECT_EQ(up.bbox[BOXBOTTOM], U(64));
  EXPECT_EQ(up.bbox[BOXLEFT], U(-128));
  EXPECT_EQ(up.frontsector, &sectors[0]);
  EXPECT_EQ(up.backsector, nullptr);
  EXPECT_EQ(up.firsttag, -1);

  const sector_t &s = sectors[0];
  EXPECT_EQ(s.ceilingheight, U(128));
  EXPECT_EQ(s.firsttag, -1);
  EXPECT_EQ(s.fakeheightsec, -1);
  EXPECT_EQ(s.extra_colormap, -1);
  EXPECT_EQ(s.colormapabove, -1);
  EXPECT_TRUE(s.moved);
  EXPECT_EQ(s.specialflags, 1);
  EXPECT_EQ(s.maxattached, 1u);
  EXPECT_DOUBLE_EQ(s.perimeter, -1.0);
  ASSERT_EQ(s.linecount, 4u);
  EXPECT_EQ(s.linelist[3], &lines[3]);
  // The sound origin is the middle of the sector's bounds: (-128 + 128) / 2 = 0 and (64 + 320) / 2
  // = 192.
  EXPECT_EQ(s.soundorg.x, U(0));
  EXPECT_EQ(s.soundorg.y, U(192));

  EXPECT_EQ(subsectors[0].sector, &sectors[0]);
  EXPECT_EQ(segs[2].linedef, &lines[2]);
  EXPECT_EQ(segs[2].sidedef, &sides[2]);
  EXPECT_EQ(segs[2].frontsector, &sectors[0]);

  // Two flats: FLOOR and the sky, which is also the ceiling.
  EXPECT_EQ(numlevelflats, 2u);
  EXPECT_EQ(skyflatnum, s.ceilingpic);
}

TEST_F(LevelLoad, SlopeTypesOfDiagonalLines) {
  Map m = SquareRoom();
  m.vertexes.push_back({10, 10});
  m.vertexes.push_back({20, 30});
  m.vertexes.push_back({20, -30});
  m.lines.push_back({4, 5});
  m.lines.push_back({4, 6});
  m.lines.push_back({5, 4});
  ASSERT_EQ(Load(m), "");
  EXPECT_EQ(lines[4].slopetype, ST_POSITIVE);
  EXPECT_EQ(lines[5].slopetype, ST_NEGATIVE);
  EXPECT_EQ(lines[6].slopetype, ST_POSITIVE);
}

// Bad side and sector numbers are mended and the map still loads, while bad vertex numbers are
// refused (see REFUSED). Each fault sits on its own line or side, so one repair cannot mask
// another.
TEST_F(LevelLoad, LinesAndSidesAreRepaired) {
  Map m = SquareRoom();
  m.lines[0].front = 0xFFFF;  // missing first side -> side 0
  m.lines[1].back = 77;       // out of range -> none
  m.lines[2].flags |= ML_TWOSIDED;  // without a second side
  m.sides[3].sector = 9;      // out of range -> sector 0
  ASSERT_EQ(Load(m), "");
  EXPECT_EQ(lines[0].sidenum[0], 0);
  EXPECT_EQ(lines[1].sidenum[1], NO_SIDEDEF);
  EXPECT_FALSE(lines[2].flags & ML_TWOSIDED);
  EXPECT_EQ(sides[3].sector, &sectors[0]);
}

TEST_F(LevelLoad, TwoSidedOffsetCarriesTheRepeatCount) {
  Map m = SquareRoom();
  // This fifth side is number 4, which the line below names as its back. Without it the number
  // would be out of range and be repaired to no side at all.
  m.sides.push_back({});
  m.lines[0].flags = ML_TWOSIDED;
  m.lines[0].back = 4;
  m.sides[0].xoff = static_cast<int16_t>(0x3005);  // repeat 3, offset 5 units
  ASSERT_EQ(Load(m), "");
  EXPECT_EQ(sides[0].repeatcnt, 3);
  EXPECT_EQ(sides[0].textureoffset, U(5));
  EXPECT_EQ(lines[0].backsector, &sectors[0]);
}

TEST_F(LevelLoad, HookLineJoinsTheNamesOfItsSides) {
  Map m = SquareRoom();
  m.sides.push_back({});
  m.lines[0].special = 443;
  m.lines[0].back = 4;
  m.sides[0] = {0, 0, "MYHOOK", "-", "-", 0};
  // The names are given in the order first, third, second part of the text: "ABC", then "GHI",
  // then "DEF" must come out as "ABCDEFGHI". A "-" on side 0 stands for no texture and adds
  // nothing to the text.
  m.sides[4] = {0, 0, "ABC", "GHI", "DEF", 0};
  ASSERT_EQ(Load(m), "");
  EXPECT_STREQ(sides[0].text, "MYHOOK");
  EXPECT_STREQ(sides[4].text, "ABCDEFGHI");
  // The line holds both side texts back to back, each with its own terminator: 6 + 1 + 9 + 1 = 17
  // characters. The length is passed explicitly because a plain C string would stop after
  // "MYHOOK".
  const std::string joined(lines[0].text, 6 + 1 + 9 + 1);
  EXPECT_EQ(joined, std::string("MYHOOK\0ABCDEFGHI\0", 17));
}

TEST_F(LevelLoad, ShortRejectReadsAsNotRejected) {
  Map m = SquareRoom();
  m.sectors.resize(20);  // 400 bits: 50 bytes
  m.reject = {0xFF, 0x01};
  ASSERT_EQ(Load(m), "");
  EXPECT_EQ(rejectmatrix[0], 0xFF);
  EXPECT_EQ(rejectmatrix[1], 0x01);
  // The bytes the lump did not supply must be zero. A set bit rules out sight between two sectors,
  // so leftover memory here could blind enemies at random.
  for (int i = 2; i < 50; i++) EXPECT_EQ(rejectmatrix[i], 0) << i;
}

// One way to spoil an otherwise valid room, and the refusal it must cause. The spoil functions
// capture nothing, which lets them convert to plain function pointers; the message is compared in
// full.
struct RefusedCase {
  const char *what;
  void (*spoil)(Map &);
  bool corrupt;
  const char *message;
};

// Empty lumps are refused with corrupt false, numbers out of range with corrupt true. "4 of 4"
// gives the index and then the count, so 3 is the last valid one. In a node child the top bit
// marks a subsector: 0x8001 is subsector 1.
const RefusedCase REFUSED[] = {
    {"no vertices", [](Map &m) { m.vertexes.clear(); }, false, "Level has no vertices"},
    {"no sectors", [](Map &m) { m.sectors.clear(); }, false, "Level has no sectors"},
    {"no sides", [](Map &m) { m.sides.clear(); }, false, "Level has no sidedefs"},
    {"no lines", [](Map &m) { m.lines.clear(); }, false, "Level has no linedefs"},
    {"no subsectors", [](Map &m) { m.subsectors.clear(); }, false,
     "Level has no subsectors (did you forget to run it through a nodesbuilder?)"},
    {"no nodes", [](Map &m) { m.nodes.clear(); }, false, "Level has no nodes"},
    {"no segs", [](Map &m) { m.segs.clear(); }, false, "Level has no segs"},
    {"line vertex past the end", [](Map &m) { m.lines[2].v2 = 4; }, true,
     "P_LoadLineDefs: linedef 2 refers to vertex 4 of 4"},
    {"negative line vertex", [](Map &m) { m.lines[1].v1 = 0xFFFF; }, true,
     "P_LoadLineDefs: linedef 1 refers to vertex -1 of 4"},
    {"seg vertex past the end", [](Map &m) { m.segs[3].v1 = 9; }, true, "P_LoadSegs: seg 3 refers to vertex 9 of 4"},
    {"seg line past the end", [](Map &m) { m.segs[0].line = 4; }, true, "P_LoadSegs: seg 0 refers to linedef 4 of 4"},
    {"seg side not 0 or 1", [](Map &m) { m.segs[1].side = 2; }, true, "P_LoadSegs: seg 1 has side 2"},
    {"seg on a missing back side", [](Map &m) { m.segs[1].side = 1; }, true,
     "P_LoadSegs: seg 1 uses side 1 of linedef 1, which has none"},
    {"subsector first seg past the end", [](Map &m) { m.subsectors[0].firstseg = 4; }, true,
     "P_GroupLines: ss->firstline invalid (subsector 0, firstline refers to 4 of 4)"},
    {"subsector segs run past the end", [](Map &m) { m.subsectors[0].numsegs = 5; }, true,
     "P_GroupLines: subsector 0 has 5 segs from 0, past the 4 segs"},
    {"subsector without segs", [](Map &m) { m.subsectors[0].numsegs = 0; }, true,
     "P_GroupLines: subsector 0 has 0 segs from 0, past the 4 segs"},
    {"node child subsector past the end", [](Map &m) { m.nodes[0].children[1] = 0x8001; }, true,
     "P_LoadNodes: node 0 refers to subsector 1 of 1"},
    {"node child node past the end", [](Map &m) { m.nodes[0].children[0] = 1; }, true,
     "P_LoadNodes: node 0 refers to node 1 of 1"},
    {"node that is its own child", [](Map &m) { m.nodes[0].children[0] = 0; }, true,
     "P_LoadNodes: node 0 leads back to itself"},
    {"two nodes in a loop",
     [](Map &m) {
       // With two nodes, children 0 and 1 are both in range, so a range check alone passes this
       // map. Only following the links finds the loop, in which a descent would never reach a
       // subsector.
       m.nodes.push_back(m.nodes[0]);
       m.nodes[0].children[0] = 1;  // root is node 1; 1 -> 0 -> 1
       m.nodes[1].children[1] = 0;
     },
     true, "P_LoadNodes: node 1 leads back to itself"},
};

// LevelLoad is already a test class, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class LevelRefused : public LevelLoad, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(LevelRefused, WithItsMessage) {
  Map m = SquareRoom();
  GetParam().spoil(m);
  EXPECT_EQ(Load(m), GetParam().message);
  EXPECT_EQ(corrupt_, GetParam().corrupt);
}

INSTANTIATE_TEST_SUITE_P(Maps, LevelRefused, ::testing::ValuesIn(REFUSED),
                         [](const auto &info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "no vertices" becomes "no_vertices". Two cases must not end
                           // up with the same name.
                           for (const char *c = info.param.what; *c; c++) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

TEST_F(LevelLoad, TooManyFlatsIsRefused) {
  Map m = SquareRoom();
  // 254 distinct floors, FLOOR on the ceilings and the sky: 256 flats.
  m.sectors.clear();
  for (int i = 0; i < 254; i++) {
    levelfixture::Sector s;
    s.floorpic = "FL" + std::to_string(i);
    s.ceilingpic = "FLOOR";
    m.sectors.push_back(s);
  }
  EXPECT_EQ(Load(m), "Too many flats in level\n");
  // 253 floors, FLOOR and the sky make 255, the largest number accepted. The sides use sector 0,
  // so taking a sector off the end leaves them valid.
  m.sectors.pop_back();
  EXPECT_EQ(Load(m), "");
  EXPECT_EQ(numlevelflats, 255u);
}

// ---- The blockmap ----

std::vector<INT32> CellLines(INT32 column, INT32 row) {
  std::vector<INT32> out;
  // The blockmap entry is an offset into blockmaplump. The list there opens with a 0 word, which +
  // 1 skips, and ends at -1. The cell must lie inside the map, since nothing here checks it.
  for (const INT32 *p = blockmaplump + blockmap[row * bmapwidth + column] + 1; *p != -1; p++) out.push_back(*p);
  return out;
}

TEST_F(LevelLoad, BuiltBlockmapSharesEmptyCellsAndListsHighestLineFirst) {
  // A room of 9 x 9 cells: the cells in the middle touch no line.
  ASSERT_EQ(Load(SquareRoom(1024)), "");
  EXPECT_EQ(bmapwidth, 9);  // 1024 / 128 + 1
  EXPECT_EQ(bmapheight, 9);
  EXPECT_EQ(bmaporgx, 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(blockmaplump[i], 0);
  // These are cells (4, 4) and (3, 5), indexed as row * width + column. Equal offsets mean both
  // use the same empty list.
  EXPECT_EQ(blockmap[4 * 9 + 4], blockmap[5 * 9 + 3]);
  EXPECT_TRUE(CellLines(4, 4).empty());
  // Cell (0, 0) holds the left line 0 and the bottom line 3.
  EXPECT_EQ(CellLines(0, 0), (std::vector<INT32>{3, 0}));
}

TEST_F(LevelLoad, BuiltBlockmapListsAxisLinesInTheirNeighbouringCells) {
  Map m = SquareRoom(512);
  m.vertexes.push_back({256, 64});
  m.vertexes.push_back({256, 200});
  m.lines.push_back({4, 5});  // vertical at x 256: column 2, rows 0 and 1
  ASSERT_EQ(Load(m), "");
  for (int row : {0, 1}) {
    for (int col : {1, 2, 3}) {
      const auto cell = CellLines(col, row);
      EXPECT_NE(std::find(cell.begin(), cell.end(), 4), cell.end()) << col << "," << row;
    }
  }
  // The line ends at y 200, inside row 1 (128 to 255). It spreads sideways into columns 1 and 3
  // but not beyond its end into row 2.
  const auto above = CellLines(2, 2);
  EXPECT_EQ(std::find(above.begin(), above.end(), 4), above.end());
}

TEST_F(LevelLoad, BuiltBlockmapListsAShortDiagonalInItsOwnCell) {
  Map m = SquareRoom(512);
  m.vertexes.push_back({270, 280});
  m.vertexes.push_back({300, 310});
  m.lines.push_back({4, 5});  // wholly inside cell (2, 2)
  ASSERT_EQ(Load(m), "");
  // Cell (2, 2) covers 256 to 383 both ways and is out of reach of the walls in columns and rows 0
  // and 4, so the list can be compared exactly.
  EXPECT_EQ(CellLines(2, 2), (std::vector<INT32>{4}));
}

TEST_F(LevelLoad, BuiltBlockmapListsALongDiagonalInEveryCellItCrosses) {
  Map m = SquareRoom(512);
  m.vertexes.push_back({10, 10});
  m.vertexes.push_back({500, 500});
  m.lines.push_back({4, 5});
  ASSERT_EQ(Load(m), "");
  for (int i = 0; i < 4; i++) {
    const auto cell = CellLines(i, i);
    EXPECT_NE(std::find(cell.begin(), cell.end(), 4), cell.end()) << i;
  }
  // Cell (3, 0) is inside the line's bounding box but far from the line itself, so listing by box
  // alone would fail here.
  const auto off = CellLines(3, 0);
  EXPECT_EQ(std::find(off.begin(), off.end(), 4), off.end());
}

// A blockmap lump of one cell listing the given words after its offset.
levelfixture::Bytes BlockmapLump(int originx, int originy, std::vector<int> list, int offset = 5) {
  levelfixture::Bytes b;
  // Four header words and one offset put the list at word 5, hence the default offset.
  for (int v : {originx, originy, 1, 1, offset}) levelfixture::Put16(b, v);
  for (int v : list) levelfixture::Put16(b, v);
  return b;
}

TEST_F(LevelLoad, BlockmapLumpIsWidened) {
  Map m = SquareRoom(100);
  // The lump names only two of the four lines, which shows that it was used and not rebuilt. Its
  // 0xFFFF must widen to -1, or CellLines would run past the end.
  m.blockmap = BlockmapLump(-8, -16, {0, 3, 1, 0xFFFF});
  ASSERT_EQ(Load(m), "");
  EXPECT_EQ(bmaporgx, U(-8));
  EXPECT_EQ(bmaporgy, U(-16));
  EXPECT_EQ(bmapwidth, 1);
  EXPECT_EQ(CellLines(0, 0), (std::vector<INT32>{3, 1}));
}

TEST_F(LevelLoad, ShortBlockmapLumpIsBuiltInstead) {
  Map m = SquareRoom(100);
  m.blockmap = {1, 2, 3};
  ASSERT_EQ(Load(m), "");
  EXPECT_EQ(blockmaplump[0], 0);  // built: header words stay 0
  EXPECT_EQ(CellLines(0, 0), (std::vector<INT32>{3, 2, 1, 0}));
}

struct BadBlockmap {
  const char *what;
  levelfixture::Bytes lump;
  const char *message;
};

TEST_F(LevelLoad, BrokenBlockmapLumpsAreRefused) {
  levelfixture::Bytes tooManyCells;
  // 200 * 200 = 40000 cells would need as many offsets, but the lump ends after these 5 words.
  for (int v : {0, 0, 200, 200, 5}) levelfixture::Put16(tooManyCells, v);
  const BadBlockmap cases[] = {
      {"offset past the end", BlockmapLump(0, 0, {0, 0xFFFF}, 90),
       "P_LoadBlockMap: cell 0 starts outside the lump"},
      {"list without end", BlockmapLump(0, 0, {0, 1, 2}), "P_LoadBlockMap: the list of cell 0 has no end"},
      {"line past the end", BlockmapLump(0, 0, {0, 4, 0xFFFF}), "P_LoadBlockMap: cell 0 lists line 4 of 4"},
      {"more cells than words", tooManyCells, "P_LoadBlockMap: 40000 cells do not fit in 5 words"},
  };
  for (const BadBlockmap &c : cases) {
    Map m = SquareRoom(100);
    m.blockmap = c.lump;
    EXPECT_EQ(Load(m), c.message) << c.what;
    EXPECT_TRUE(corrupt_) << c.what;
  }
}

TEST(LevelCorruptMap, StopsWithTheGeneralMessage) {
  // The call ends the program, so EXPECT_DEATH runs it in a child process and searches its error
  // output. The expected text is a regular expression, in which a full stop matches any character.
  EXPECT_DEATH(CorruptMapError("P_LoadSegs: seg 1 has side 2"),
               "Invalid or corrupt map.\nLook in log file or text console for technical details.");
}

}  // namespace
