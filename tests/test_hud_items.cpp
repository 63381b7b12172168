// The status overlay's game-type and power items and the replay read-out,
// drawn with the base data set at 320 x 200: the match weapon rings, the
// power icons, the emblem finder, the respawn line, the flight-mode
// display, the replay overlay and the single-player emblem count. Pictures
// are compared with golden PNGs; the rules (which rings, which icons, which
// lines) are checked on the screen's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvar.h"
#include "console.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "kdf_maincfg.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "g_demo.h"
#include "hu_rankings.h"
#include "hu_stuff.h"
#include "g_state.h"
#include "info.h"
#include "m_cond.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "r_defs.h"
#include "screen.h"
#include "screen_golden.h"
#include "st_internal.h"
#include "st_pics.h"
#include "st_stuff.h"
#include "v_video.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

class HudItemsEnvironment : public ::testing::Environment {
 public:
  // A fatal failure here keeps googletest from running the tests, which would otherwise draw on a
  // screen that was never set up.
  void SetUp() override { ASSERT_TRUE(screengolden::StartScreen(QVR2DATA_DIR)); }
};
const auto *const env = ::testing::AddGlobalTestEnvironment(new HudItemsEnvironment);

void ExpectScreenMatches(const std::string &name) { screengolden::ExpectScreenMatches(QVR2_GOLDEN_DIR, name); }

// A colour no picture of the data set uses.
constexpr UINT8 BACKGROUND = 247;

// Fetches a picture by name for the expected images. Tests draw these with V_DrawScaledPatch at
// fixed places and compare them with what the status code drew.
patch_t *Pic(const char *name) { return static_cast<patch_t *>(W_CachePatchName(name, ZT_STATIC)); }

// Shared base of the tests below: a cleared screen, two players in the game and a match seen by a
// living player 0. Derived fixtures call this SetUp first and then change the game type or add
// objects, and call this TearDown last.
class HudItems : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear();
    // The players are wiped before the fields below are filled in; the other way round, the loop
    // would erase them.
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      players[i] = player_t{};
      playeringame[i] = i < 2;
    }
    std::strcpy(player_names[0], "Alice");
    consoleplayer = displayplayer = 0;
    secondarydisplayplayer = 1;
    // The ST_ drawing works on the player stplyr points to. Tests that change the view move stplyr
    // and displayplayer together.
    stplyr = &players[0];
    players[0].health = 11;
    players[0].lives = 3;
    players[0].playerstate = PST_LIVE;
    leveltime = 10 * TICRATE;
    gametype = GT_MATCH;
  }
  // Leaves player 0 alone in a cooperative game. Wiping the players also drops the pointers to map
  // objects and capsules that belong to a fixture about to be destroyed.
  void TearDown() override {
    for (INT32 i = 0; i < MAXPLAYERS; i++) {
      players[i] = player_t{};
      playeringame[i] = i == 0;
    }
    gametype = GT_COOP;
    splitscreen = false;
    netgame = multiplayer = false;
    leveltime = 0;
    maptol = 0;
    modeattacking = 0;
  }
  static void Clear() { screengolden::ClearScreen(BACKGROUND); }
  // Returns a copy, so a picture taken before Clear can be compared with one drawn after it.
  static std::vector<UINT8> Screen() { return {screens[0], screens[0] + vid.width * vid.height}; }
  static bool Blank() { return Screen() == std::vector<UINT8>(static_cast<size_t>(vid.width) * vid.height, BACKGROUND); }
  // Whether anything was drawn in the box.
  static bool DrawnIn(INT32 x, INT32 y, INT32 w, INT32 h) {
    for (INT32 row = y; row < y + h; row++)
      for (INT32 col = x; col < x + w; col++)
        if (screens[0][row * vid.width + col] != BACKGROUND) return true;
    return false;
  }
};

// ---- The match display ----

using MatchDisplay = HudItems;

// The four counts set here cover the number styles, and the held weapons differ from those with
// ammo, so one golden picture shows the mixed states together.
TEST_F(MatchDisplay, RingsAmmoAndTheSelector) {
  player_t &p = players[0];
  p.ringweapons = RW_AUTO | RW_BOUNCE | RW_RAIL;
  p.powers[pw_automaticring] = 400;  // at its limit: a yellow count
  p.powers[pw_bouncering] = 30;
  p.powers[pw_scatterring] = 20;     // ammo, but the weapon is not held
  p.powers[pw_grenadering] = 150;    // three digits: the thin font
  p.currentweapon = WEP_BOUNCE;
  p.powers[pw_emeralds] = EMERALD1 | EMERALD3 | EMERALD6 | EMERALD7;
  ST_drawMatchHUD();
  ExpectScreenMatches("overlay_match_weapons");
}

// A slot shows when the weapon is held or has ammo, and stays empty when neither is true. Each
// case sets up one weapon, and the loop also checks that the other five slots stay empty.
TEST_F(MatchDisplay, WhichRingsShow) {
  // Each weapon ring's picture takes x + 8 .. x + 24 of its slot.
  struct Case {
    const char *what;
    INT32 power, bit, x;
    UINT16 ammo;
    bool held, shown;
  };
  const Case cases[] = {
      {"ammo and held", pw_automaticring, RW_AUTO, 110, 10, true, true},
      {"ammo, not held", pw_bouncering, RW_BOUNCE, 130, 10, false, true},
      {"held without ammo", pw_scatterring, RW_SCATTER, 150, 0, true, true},
      {"neither", pw_grenadering, RW_GRENADE, 170, 0, false, false},
      {"explosion held", pw_explosionring, RW_EXPLODE, 190, 0, true, true},
      {"rail neither", pw_railring, RW_RAIL, 210, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    players[0] = player_t{};
    players[0].health = 5;
    players[0].powers[c.power] = c.ammo;
    players[0].ringweapons = c.held ? c.bit : 0;
    // Matches no weapon, so the selector cannot put pixels into a slot that should be empty.
    players[0].currentweapon = -1;
    Clear();
    ST_drawMatchHUD();
    // For the automatic ring, x 110 gives columns 118 to 133 and rows 162 to 177.
    EXPECT_EQ(DrawnIn(c.x + 8, 162, 16, 16), c.shown);
    for (const Case &other : cases)
      if (other.x != c.x) EXPECT_FALSE(DrawnIn(other.x + 8, 162, 16, 16)) << "slot " << other.x;
  }
}

TEST_F(MatchDisplay, TheFirstSlotIsTheRedRingOrTheInfinityRing) {
  players[0].currentweapon = 0;
  ST_drawMatchHUD();
  const std::vector<UINT8> red = Screen();
  Clear();
  V_DrawScaledPatch(98, 162, V_SNAPTOLEFT, Pic("RINGIND"));
  // The selector starts two pixels up and left of the ring, so it frames it. Comparing the whole
  // screen also proves that nothing else was drawn for a player without weapons.
  V_DrawScaledPatch(96, 160, V_SNAPTOLEFT, Pic("CURWEAP"));
  EXPECT_EQ(red, Screen());
  // Infinity ammo replaces the red ring with the infinity ring, one slot
  // further left, selected on weapon 0 too.
  Clear();
  players[0].powers[pw_infinityring] = 60;
  ST_drawMatchHUD();
  EXPECT_TRUE(DrawnIn(98, 162, 16, 16));
  const std::vector<UINT8> infinity = Screen();
  Clear();
  V_DrawScaledPatch(98, 162, V_SNAPTOLEFT, Pic("INFNIND"));
  // The bare infinity picture is not the full result, so the comparison must differ. Together with
  // the next check it rules out both a missing count or selector and a red ring left in place.
  EXPECT_NE(infinity, Screen()) << "the count and selector are drawn too";
  EXPECT_NE(infinity, red);
}

TEST_F(MatchDisplay, TagShowsItOnlyToThePlayerWhoIsIt) {
  netgame = multiplayer = true;
  gametype = GT_TAG;
  ST_overlayDrawer();
  EXPECT_FALSE(DrawnIn(98, 162, 16, 16));
  Clear();
  // The one change from the first draw, so the flag alone makes the rings appear in tag.
  players[0].pflags |= PF_TAGIT;
  ST_overlayDrawer();
  EXPECT_TRUE(DrawnIn(98, 162, 16, 16));
  Clear();
  // PF_TAGIT is still set here; the game type must hide the rings by itself.
  gametype = GT_COOP;  // not a ring-slinger game
  ST_overlayDrawer();
  EXPECT_FALSE(DrawnIn(98, 162, 16, 16));
}

// ---- Power icons ----

using PowerIcons = HudItems;

// The shield, invulnerability and sneakers have rows in one column, drawn by ST_drawPowerIcons.
// The gravity boots have a place of their own and a separate function, so both calls are needed
// for the picture.
TEST_F(PowerIcons, ShieldInvincibilityAndSneakersDownTheRightEdge) {
  players[0].powers[pw_shield] = SH_ELEMENTAL;
  players[0].powers[pw_invulnerability] = 20 * TICRATE;
  players[0].powers[pw_sneakers] = 15 * TICRATE;
  players[0].powers[pw_gravityboots] = 10 * TICRATE;
  ST_drawPowerIcons();
  ST_drawGravityBoots();
  ExpectScreenMatches("overlay_power_icons");
}

// A timed power is drawn steadily while plenty is left and then shows on odd tics. Invulnerability
// marks the border: 106 left is drawn on even tic 100, 105 is not, and 105 on tic 101 is drawn
// again. A force shield blinks by its hits instead, once the spare one in its low bits is gone.
TEST_F(PowerIcons, RunningOutTheyBlinkOnOddTics) {
  struct Case {
    const char *what;
    INT32 power;
    UINT16 value;
    tic_t tic;
    INT32 row;  // -1: the gravity boots' own place
    bool shown;
  };
  const Case cases[] = {
      {"invincible for long", pw_invulnerability, 106, 100, 1, true},
      {"invincible, last seconds, even tic", pw_invulnerability, 105, 100, 1, false},
      {"invincible, last seconds, odd tic", pw_invulnerability, 105, 101, 1, true},
      {"sneakers for long", pw_sneakers, 200, 100, 2, true},
      {"sneakers, last seconds, even tic", pw_sneakers, 30, 100, 2, false},
      {"no sneakers", pw_sneakers, 0, 101, 2, false},
      {"force shield with a spare hit", pw_shield, SH_FORCE | 1, 100, 0, true},
      {"force shield, last hit, even tic", pw_shield, SH_FORCE, 100, 0, false},
      {"force shield, last hit, odd tic", pw_shield, SH_FORCE, 101, 0, true},
      {"pity shield", pw_shield, SH_PITY, 100, 0, true},
      {"a shield kind without an icon", pw_shield, SH_BUBBLEWRAP, 100, 0, false},
      {"gravity boots for long", pw_gravityboots, 200, 100, -1, true},
      {"gravity boots, last seconds, even tic", pw_gravityboots, 100, 100, -1, false},
      {"gravity boots, last seconds, odd tic", pw_gravityboots, 100, 101, -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    players[0] = player_t{};
    // One power per case, so whatever appears on the screen belongs to it.
    players[0].powers[c.power] = c.value;
    leveltime = c.tic;
    Clear();
    ST_drawPowerIcons();
    ST_drawGravityBoots();
    if (c.row >= 0) {
      // Rows count from POWERICON_TOP in steps of POWERICON_STEP: 0 is the shield, 1
      // invulnerability, 2 the sneakers.
      EXPECT_EQ(DrawnIn(304, POWERICON_TOP + c.row * POWERICON_STEP, 16, 16), c.shown);
    } else {
      const hudinfo_t &at = hudinfo[HUD_GRAVBOOTSICO];
      EXPECT_EQ(DrawnIn(at.x, at.y, 16, 16), c.shown);
    }
    // A hidden icon must not turn up elsewhere either, so the whole screen is checked and not just
    // its own place.
    if (!c.shown) EXPECT_TRUE(Blank());
  }
}

TEST_F(PowerIcons, OnlyInTheLocalPlayersOwnLiveView) {
  players[0].powers[pw_invulnerability] = 20 * TICRATE;
  // The second player has the power too, so the missing icon in his view below comes from whose
  // view it is and not from a lack of power.
  players[1].powers[pw_invulnerability] = 20 * TICRATE;
  // Row 1 of the icon column, where invulnerability is drawn.
  const INT32 y = POWERICON_TOP + POWERICON_STEP;
  ST_overlayDrawer();
  EXPECT_TRUE(DrawnIn(304, y, 16, 16));
  Clear();
  players[0].playerstate = PST_DEAD;
  ST_overlayDrawer();
  EXPECT_FALSE(DrawnIn(304, y, 16, 16));
  Clear();
  stplyr = &players[1];  // another player's view
  displayplayer = 1;
  ST_overlayDrawer();
  EXPECT_FALSE(DrawnIn(304, y, 16, 16));
}

// ---- The emblem finder ----

class EmblemFinder : public HudItems {
 protected:
  void SetUp() override {
    HudItems::SetUp();
    gametype = GT_COOP;
    // Empties the thinker list before the fixture's own objects join it, so objects from elsewhere
    // cannot add icons.
    P_InitThinkers();
    players[0].mo = &body_;
    savednum_ = numemblems;
    numemblems = 3;
    for (INT32 i = 0; i < 3; i++) {
      emblemlocations[i] = emblem_t{};
      emblemlocations[i].type = i == 2 ? ET_SCORE : ET_GLOBAL;
      objects_[i] = mobj_t{};
      objects_[i].type = MT_EMBLEM;
      // The object's health carries its emblem number counted from one, so health 1 belongs to
      // emblemlocations[0].
      objects_[i].health = i + 1;
      objects_[i].thinker.function = P_MobjThinker;
      objects_[i].x = (i == 0 ? 1000 : 100) * FRACUNIT;
      P_AddThinker(&objects_[i].thinker);
    }
  }
  void TearDown() override {
    // The list still points at objects_, which are members of this fixture. It has to be emptied
    // before they are destroyed, or the next walk would follow dead pointers.
    P_InitThinkers();
    numemblems = savednum_;
    for (INT32 i = 0; i < 3; i++) emblemlocations[i] = emblem_t{};
    for (unlockable_t &u : unlockables) u = unlockable_t{};
    cv_itemfinder.value = 0;
    HudItems::TearDown();
  }
  static void DrawIcon(const char *name, INT32 offset) {
    const hudinfo_t &at = hudinfo[HUD_HUNTPICS];
    // V_NOSCALESTART takes the position in real screen pixels, so SCX and SCY scale it beforehand.
    // The offset is therefore given in 320 x 200 units.
    V_DrawScaledPatch(SCX(at.x + offset), SCY(at.y), V_NOSCALESTART | V_HUDTRANS, Pic(name));
  }
  mobj_t body_{};
  mobj_t objects_[3];
  INT32 savednum_ = 0;
};

TEST_F(EmblemFinder, UncollectedMapEmblemsSpreadAroundTheirPlace) {
  ST_drawEmblemFinder();
  const std::vector<UINT8> both = Screen();
  // Emblem 1 is 1000 units away, emblem 2 100; emblem 3 is a record emblem.
  Clear();
  // Two icons stand 20 apart, centred on the finder's place: -10 and +10. The picture follows the
  // distance, HOMITM4 for 1000 units and HOMITM6 for 100.
  DrawIcon("HOMITM4", -10);
  DrawIcon("HOMITM6", 10);
  EXPECT_EQ(both, Screen());
  // A collected one is no longer sought: the other is alone, centred.
  emblemlocations[1].collected = true;
  Clear();
  ST_drawEmblemFinder();
  const std::vector<UINT8> one = Screen();
  Clear();
  DrawIcon("HOMITM4", 0);
  EXPECT_EQ(one, Screen());
  // An object whose number names no emblem is passed over.
  objects_[0].health = 40;
  Clear();
  ST_drawEmblemFinder();
  // Emblem 2 is still collected, 3 is a record emblem, and number 40 lies beyond the three that
  // exist, so nothing is left to seek.
  EXPECT_TRUE(Blank());
}

// The finder takes over from the emerald radar when it is both switched on and unlocked. With
// either one missing, the radar's HOMING2 for the emerald stays, which is why an emerald is set up
// as well.
TEST_F(EmblemFinder, TheOverlayUsesItWhenSwitchedOnAndUnlocked) {
  mobj_t emerald{};
  emerald.health = 1;
  emerald.x = 3000 * FRACUNIT;
  hunt1 = &emerald;
  const hudinfo_t &at = hudinfo[HUD_HUNTPICS];
  struct Case {
    bool on, unlocked;
    const char *icon;  // what shows at the first icon's place
  };
  const Case cases[] = {{false, false, "HOMING2"}, {true, false, "HOMING2"}, {false, true, "HOMING2"},
                        {true, true, "HOMITM4"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.on ? "on" : "off") + (c.unlocked ? ", unlocked" : ", locked"));
    cv_itemfinder.value = c.on;
    unlockables[0].type = SECRET_ITEMFINDER;
    unlockables[0].unlocked = c.unlocked;
    Clear();
    ST_overlayDrawer();
    std::vector<UINT8> drawn = Screen();
    // Compare only the finder's place (the lives counter shares its rows).
    Clear();
    if (std::string(c.icon) == "HOMITM4") {
      DrawIcon("HOMITM4", -10);
      DrawIcon("HOMITM6", 10);
    } else {
      // The emerald icon stands at -20, the first place in the radar's row, and not centred as a
      // lone emblem would be.
      DrawIcon(c.icon, -20);
    }
    // Forty pixels to each side take in the icons of both displays, from -20 to +10, and 16 rows
    // take in their height.
    for (INT32 y = at.y; y < at.y + 16; y++)
      for (INT32 x = at.x - 40; x < at.x + 40; x++)
        ASSERT_EQ(drawn[y * vid.width + x], screens[0][y * vid.width + x]) << x << "," << y;
  }
  // The emerald is a local of this test, so the global must let go of it before the test returns.
  hunt1 = nullptr;
}

// ---- The respawn line ----

using RespawnLine = HudItems;

// Covers who gets a line at all and which one. It takes a dead player with a life left in a game
// type such as match, tag or CTF; co-op and race give none. A spectator skips the countdown.
TEST_F(RespawnLine, CountsDownTheSecondsThenAsksForJump) {
  struct Case {
    const char *what;
    INT16 type;
    INT32 state;
    INT8 lives;
    INT32 deadtics;
    bool spectator;
    const char *line;  // null: none
  };
  // The time left is rounded up to whole seconds: of five seconds, 2 * TICRATE + 5 tics have
  // passed, a little under three remain, and the line says 3. At exactly four seconds 1 remains
  // and the word loses its s.
  const Case cases[] = {
      {"just died", GT_MATCH, PST_DEAD, 1, 0, false, "Respawn in: 5 seconds."},
      {"two and a bit seconds dead", GT_MATCH, PST_DEAD, 1, 2 * TICRATE + 5, false, "Respawn in: 3 seconds."},
      {"one second left", GT_MATCH, PST_DEAD, 1, 4 * TICRATE, false, "Respawn in: 1 second."},
      {"time is up", GT_MATCH, PST_DEAD, 1, 5 * TICRATE, false, "Press Jump to respawn."},
      {"long dead", GT_TAG, PST_DEAD, 1, 60 * TICRATE, false, "Press Jump to respawn."},
      {"a dead spectator", GT_CTF, PST_DEAD, 1, 0, true, "Press Jump to respawn."},
      {"alive", GT_MATCH, PST_LIVE, 1, 0, false, nullptr},
      {"no lives left", GT_MATCH, PST_DEAD, 0, 0, false, nullptr},
      {"a platform game type", GT_COOP, PST_DEAD, 1, 0, false, nullptr},
      {"race", GT_RACE, PST_DEAD, 1, 0, false, nullptr},
  };
  // The respawn time is a console variable shared with other tests, so its value is kept and put
  // back.
  const INT32 saved = cv_respawntime.value;
  cv_respawntime.value = 5;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gametype = c.type;
    player_t p{};
    p.playerstate = c.state;
    p.lives = c.lives;
    p.deadtimer = c.deadtics;
    p.spectator = c.spectator;
    char text[40] = "";
    const bool shown = ST_RespawnLine(&p, text, sizeof text);
    EXPECT_EQ(shown, c.line != nullptr);
    // The text is compared when a line is expected; for the other cases the return value is what
    // counts.
    if (c.line) EXPECT_STREQ(text, c.line);
  }
  cv_respawntime.value = saved;
}

TEST_F(RespawnLine, IsTheOnlyNetLineADeadPlayerSees) {
  netgame = multiplayer = true;
  const INT32 saved = cv_respawntime.value;
  cv_respawntime.value = 10;
  players[0].playerstate = PST_DEAD;
  // Three of the ten seconds have passed, so by the rule above the golden picture shows seven
  // left.
  players[0].deadtimer = 3 * TICRATE;
  ST_drawNetMessages();
  ExpectScreenMatches("overlay_respawn");
  cv_respawntime.value = saved;
}

// ---- The flight-mode display ----

class FlightDisplay : public HudItems {
 protected:
  void SetUp() override {
    HudItems::SetUp();
    gametype = GT_COOP;
    maptol = TOL_ZELKIN;
    player_t &p = players[0];
    p.pflags |= PF_ZELKINMODE;
    p.health = 23;
    p.linkcount = 12;
    p.linktimer = 60;
    p.drillmeter = 1200;
    // Eight seconds and ten tics, so the time is not a whole number of seconds.
    p.zelkintime = 8 * TICRATE + 10;
    p.marescore = 4560;
    capsule_.health = 15;
    // The capsule borrows the real goal capsule's info, which supplies its full health; the bar
    // compares the current 15 with that.
    capsule_.info = &mobjinfo[MT_GOALCAPSULE];
    thing_.angle = 40;
    capsule_.spawnpoint = &thing_;
    p.capsule = &capsule_;
  }
  mobj_t capsule_{};
  mapthing_t thing_{};
};

TEST_F(FlightDisplay, LinksDrillSpheresCapsuleScoreAndTime) {
  ST_overlayDrawer();
  ExpectScreenMatches("overlay_flight");
}

TEST_F(FlightDisplay, TheMareTallyWithItsGrade) {
  player_t &p = players[0];
  // Flight mode, capsule, time and chain are turned off, so the picture holds the tally without
  // the displays of a running mare.
  p.pflags &= ~PF_ZELKINMODE;
  p.capsule = nullptr;
  p.zelkintime = 0;
  p.linkcount = 0;
  p.texttimer = 90;
  // textvar picks the text to draw while texttimer runs: 4 is the tally here, and the next test
  // uses 2 and 3 for the sphere targets.
  p.textvar = 4;
  p.finishedrings = 42;
  p.lastmarescore = 9000;
  // A map of its own whose first mare grades 9000 an A (five thresholds met).
  constexpr INT16 MAP = 600;
  const INT16 savedmap = gamemap;
  gamemap = MAP;
  // Headers are stored from index 0, so map 600 is entry 599. One is allocated if there is none
  // yet, since the grades are attached to it.
  if (!mapheaderinfo[MAP - 1]) P_AllocMapHeader(MAP - 1);
  char grades[] = "1000,2000,4000,6000,8000,10000";
  P_AddGradesForMare(MAP - 1, 0, grades);
  // The score of 9000 passes 1000, 2000, 4000, 6000 and 8000 and falls short of 10000, which
  // settles the grade in the picture.
  ST_drawZelkinHUD();
  // The grades and the map number are put back before the picture is compared, so a mismatch
  // leaves nothing behind for later tests.
  P_DeleteGrades(MAP - 1);
  gamemap = savedmap;
  ExpectScreenMatches("overlay_flight_tally");
}

TEST_F(FlightDisplay, TheSphereTargetText) {
  players[0].texttimer = 60;
  struct Case {
    UINT8 kind;
    INT32 needed;
    const char *golden;
  };
  // One sphere and twelve spheres have texts of their own, so singular and plural each get a
  // golden picture. The number comes from the capsule's health.
  const Case cases[] = {{2, 1, "overlay_flight_get_one"}, {3, 12, "overlay_flight_get_more"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    Clear();
    players[0].textvar = c.kind;
    capsule_.health = c.needed;
    players[0].linkcount = 0;
    players[0].pflags &= ~PF_ZELKINMODE;
    // Set again in each turn, together with the link count and the mode flag, so the target text
    // is not mixed with a running flight display.
    players[0].zelkintime = 0;
    ST_drawZelkinHUD();
    ExpectScreenMatches(c.golden);
  }
}

TEST_F(FlightDisplay, OneLinkIsNoChainAndRacesShowScoreAndTime) {
  players[0].pflags &= ~PF_ZELKINMODE;
  players[0].capsule = nullptr;
  players[0].zelkintime = 0;
  players[0].linkcount = 1;
  gametype = GT_RACE;
  ST_drawZelkinHUD();
  const std::vector<UINT8> race = Screen();
  Clear();
  // The race display is rebuilt from the ordinary score and time functions. Equal screens mean
  // that the single link added no pixel.
  ST_drawScore();
  ST_drawTime();
  EXPECT_EQ(race, Screen()) << "a single link shows no chain, and a race the normal score and time";
  // Two links make a chain, in the middle of the lower screen.
  Clear();
  players[0].linkcount = 2;
  ST_drawZelkinHUD();
  EXPECT_TRUE(DrawnIn(120, 160, 80, 20));
}

// Nothing is compared here: the test passes when both draws return. With a full health of zero,
// working out the bar's share by division would have no valid result, so the drawing has to handle
// that case before it divides.
TEST_F(FlightDisplay, ACapsuleOfNoHealthShowsAnEmptyBar) {
  capsule_.spawnpoint = nullptr;
  mobjinfo_t noinfo{};
  capsule_.info = &noinfo;  // full health 0: no share to divide
  capsule_.health = 0;
  ST_drawZelkinHUD();
  // The second draw repeats the empty bar with the capsule's reaction time set, so both states of
  // that field are covered.
  capsule_.reactiontime = 1;
  ST_drawZelkinHUD();
  SUCCEED();
}

TEST_F(FlightDisplay, InASpecialStageOnlyTheConsolePlayersViewShowsIt) {
  const INT16 savedmap = gamemap;
  gamemap = static_cast<INT16>(sstage_start);
  // The rest of the test means nothing on an ordinary map, so it stops here if the number is not a
  // special stage.
  ASSERT_TRUE(G_IsSpecialStage(gamemap));
  displayplayer = 1;
  stplyr = &players[1];
  // The second player gets the same flight state, capsule included. The missing bracket then
  // depends on the view and not on what he carries.
  players[1] = players[0];
  ST_overlayDrawer();
  EXPECT_FALSE(DrawnIn(16, 8, 24, 24)) << "no sphere bracket in another player's view";
  Clear();
  // The display player is the console player again, and the same draw must now show the bracket.
  displayplayer = 0;
  stplyr = &players[0];
  ST_overlayDrawer();
  EXPECT_TRUE(DrawnIn(16, 8, 24, 24));
  gamemap = savedmap;
}

// ---- The replay overlay and the emblem count ----

using ReplayOverlay = HudItems;

// The results come from the replay's stored score, time and rings, and appear while hu_showscores
// is set. The fixture knows nothing of these globals, so the test saves them and puts them back
// itself.
TEST_F(ReplayOverlay, ShowsTheRecordedResultsWhileTheScoresKeyIsHeld) {
  const UINT32 savedtime = hu_demotime, savedscore = hu_demoscore;
  const UINT16 savedrings = hu_demorings;
  demoplayback = true;
  hu_demoscore = 12345;
  // Two minutes, seven seconds and 17 tics, so minutes, seconds and the fraction each have a value
  // to show.
  hu_demotime = (2 * 60 + 7) * TICRATE + 17;
  hu_demorings = 87;
  HU_Drawer();
  EXPECT_TRUE(Blank()) << "nothing without the scores key";
  hu_showscores = true;
  HU_Drawer();
  ExpectScreenMatches("replay_overlay");
  Clear();
  // The largest 32-bit value stands for no time and must not be drawn as a huge one, hence a
  // golden picture of its own.
  hu_demotime = 0xFFFFFFFF;  // a replay that recorded no time
  HU_Drawer();
  ExpectScreenMatches("replay_overlay_notime");
  hu_showscores = false;
  demoplayback = false;
  hu_demotime = savedtime;
  hu_demoscore = savedscore;
  hu_demorings = savedrings;
}

class EmblemCount : public HudItems {
 protected:
  void TearDown() override {
    // With the counts at zero and the entries wiped, later tests find no emblems. The two game
    // flags are reset as well, since they decide whether the count is drawn.
    numemblems = numextraemblems = 0;
    for (INT32 i = 0; i < 5; i++) emblemlocations[i] = emblem_t{};
    extraemblems[0] = extraemblem_t{};
    modifiedgame = savemoddata = false;
    HudItems::TearDown();
  }
};

// Ordinary and extra emblems are added together on both sides: two and one collected, out of five
// and one, so three of six.
TEST_F(EmblemCount, SinglePlayerScoresShowCollectedOfAll) {
  numemblems = 5;
  numextraemblems = 1;
  emblemlocations[0].collected = emblemlocations[3].collected = true;
  extraemblems[0].collected = true;
  HU_DrawRankings();
  ExpectScreenMatches("scores_single_emblems");
  // A modified game that may not save them shows none.
  const std::vector<UINT8> shown = Screen();
  Clear();
  modifiedgame = true;
  HU_DrawRankings();
  // modifiedgame is set while savemoddata is still false, the one combination here that hides the
  // count.
  EXPECT_TRUE(Blank());
  savemoddata = true;
  HU_DrawRankings();
  // The draw before this one left the screen blank, so no Clear is needed. With saving allowed,
  // the picture must equal the one from the unmodified game.
  EXPECT_EQ(Screen(), shown);
}

}  // namespace
