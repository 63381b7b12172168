// Level special set-up. Each pass below walks the sectors or the lines in
// index order; the order of the passes matters: the tag chains come before
// any tag search, the friction and pusher thinkers before the 3D floors
// that take them over, the polyobjects after every line special, and the
// level-load triggers last of all.
#include "p_specsetup.h"
#include "p_specsetup_internal.h"

#include <vector>

#include "console.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "m_fixed.h"
#include "m_misc.h"
#include "p_areatrigger.h"
#include "p_elevator.h"
#include "p_ffloor.h"
#include "p_ffloorspec.h"
#include "p_floor.h"
#include "p_lineexec.h"
#include "p_lights.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_polymove.h"
#include "p_polyobj.h"
#include "p_precip.h"
#include "p_pusher.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "p_ceiling.h"
#include "p_specalloc.h"
#include "p_specsearch.h"
#include "p_spikes.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"
#include "tables.h"
#include "z_zone.h"

// Turns the specials stored on sectors and lines into level-wide globals, sector fields and
// running thinkers. P_SpawnSpecials drives it: the switches are reset, the sectors are read, and
// then a series of passes goes over the lines. In most line specials the line is a control: its
// length, direction and flags give the settings, the sector on its front side gives heights or
// light, and its tag picks the sectors acted on. Spike, friction and pusher thinkers made early
// are gathered into a table by sector, which lives just long enough for the main line pass to hand
// it to the 3D floor code.
boolean CheckForReverseGravity = false;
boolean CheckForBouncySector = false;

namespace {

// A sector's special packs four 4-bit numbers, and n runs from 1 for the lowest to 4 for the
// highest. For 0x0A05, section 1 is 5 and section 3 is 10. The cast to UINT16 keeps a negative
// special from shifting in sign bits.
INT32 Section(const sector_t &sec, int n) { return (static_cast<UINT16>(sec.special) >> (4 * (n - 1))) & 15; }

fixed_t LineLength(const line_t &line) { return P_AproxDistance(line.dx, line.dy); }

// The shift rounds down, not toward zero, so a height of -0.5 becomes -1.
INT32 WholeUnits(fixed_t v) { return v >> FRACBITS; }

// |v| as an unsigned number: the loader wraps vertex differences, so v may
// be the most negative 32-bit value.
UINT32 Magnitude(fixed_t v) { return v < 0 ? 0u - static_cast<UINT32>(v) : static_cast<UINT32>(v); }

// The sector that lends its properties to the tagged ones. The front side decides it, and
// frontsector stands in when the line has no front side.
sector_t *ControlSector(const line_t &line) {
  return line.sidenum[0] != NO_SIDEDEF ? sides[line.sidenum[0]].sector : line.frontsector;
}

// Calls f(sector index) for every sector tagged like the line.
template <typename F>
void ForEachTagged(line_t &line, F &&f) {
  // Each step reads the line's tag again, so f must not change that tag. A tag without sectors
  // calls f not once, and tag -1 reaches every sector.
  for (INT32 s = P_FindSectorFromLineTag(&line, -1); s >= 0; s = P_FindSectorFromLineTag(&line, s)) f(s);
}

bool SinglePlayerGame() { return !netgame && !multiplayer; }

// The character flags of a line keep it from the console player's
// character when it carries all three, or the one of that character.
bool BarsConsolePlayer(const line_t &line) {
  constexpr UINT16 all = ML_NOPELKO | ML_NORULTA | ML_NODROV;
  if ((line.flags & all) == all) return true;
  // The ability stands in for the character here. A player with an ability not listed is kept out
  // only by a line that carries all three flags.
  switch (players[consoleplayer].charability) {
    case CA_JOLT: return (line.flags & ML_NOPELKO) != 0;
    case CA_FLY: return (line.flags & ML_NORULTA) != 0;
    case CA_GLIDEANDCLIMB: return (line.flags & ML_NODROV) != 0;
    default: return false;
  }
}

// These defaults must be in place before SectorPass and the line passes, which only raise the
// flags or overwrite the numbers. Run later, this would wipe out what they found.
void ResetLevelSwitches() {
  CheckForReverseGravity = false;
  gravity = FRACUNIT / 2;
  sstimer = 3156;
  CheckForFloatBob = false;
  totalrings = 1;
  CheckForRetroBlocks = false;
  CheckForQuicksand = false;
  CheckForBouncySector = false;
  CheckForBustableBlocks = false;
  // A trigger of the previous level must not leave its caller sector here.
  triplinecaller = nullptr;
}

void SectorPass() {
  for (INT32 i = 0; i < numsectors; i++) {
    sector_t &sec = sectors[i];
    if (!sec.special) continue;
    // The sector is passed as its own referrer, so T_SpikeSector tests the body against this
    // sector's own floor and ceiling. The thinker must exist before P_BuildSectorThinkers, which
    // collects it for the 3D floors.
    if (Section(sec, 1) == 5) P_AddSpikeThinker(&sec, i);
    if (Section(sec, 1) == 15) CheckForBouncySector = true;
    if (Section(sec, 2) == 10) {
      // The heights serve as plain numbers: a floor at 60 units gives 60 * TICRATE + 6 tics, and a
      // ceiling at 50 units asks for 50 rings. With several such sectors, the one with the highest
      // index wins.
      sstimer = WholeUnits(sec.floorheight) * TICRATE + 6;
      totalrings = WholeUnits(sec.ceilingheight);
    }
    // A floor at 500 units gives FRACUNIT / 2, the same as the default set in ResetLevelSwitches.
    // A floor below zero makes gravity negative.
    if (Section(sec, 2) == 11) gravity = sec.floorheight / 1000;
    if (Section(sec, 4) == 10 && gametype == GT_RACE) circuitmap = true;
  }
}

void SetWeather() {
  // A map without a header gets no weather, and so does a header whose value is not one of the
  // cases below.
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  const INT32 weather = header ? INT32{header->weather} : INT32{PRECIP_NONE};
  switch (weather) {
    case PRECIP_STORM:
    case PRECIP_SNOW:
    case PRECIP_RAIN:
    case PRECIP_STORM_NORAIN:
    case PRECIP_STORM_NOSTRIKES: curWeather = static_cast<precipitation_t>(weather); break;
    default: curWeather = PRECIP_NONE; break;
  }
}

// ---- Scrollers ----

// A scroller's variant: plain, displacement-driven or accelerating, each
// keyed to the control sector when it is not plain.
struct ScrollVariant {
  // The plain special that the variant behaves like, which is what SpawnScroller switches on. The
  // control index is -1 for a plain scroller.
  INT32 base;
  INT32 control;
  INT32 accelerate;
};

// Folds the three forms of a scroller into one base number. For example 515 becomes base 513
// driven by the control sector, 514 becomes base 513 with accelerate set, and 513 itself stays as
// it is with no control.
ScrollVariant VariantOf(INT32 special, const line_t &line) {
  const INT32 control = static_cast<INT32>(ControlSector(line) - sectors);
  switch (special) {
    case 504: case 512: case 515: case 522: case 525: case 532: case 535: return {special - 2, control, 0};
    case 503: case 511: case 514: case 521: case 524: case 531: case 534: return {special - 1, control, 1};
    default: return {special, -1, 0};
  }
}

// FixedDiv's saturation for quotients of magnitudes up to 2^32.
fixed_t SaturatingDiv(INT64 a, INT64 b) {
  // The 64-bit product has room for a magnitude of 2^32 times 2^16. A zero divisor gives the limit
  // on the side of a's sign, and the checks below clamp other quotients that do not fit.
  const INT64 q = b ? (a * FRACUNIT) / b : (a < 0 ? INT32_MIN : INT32_MAX);
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<fixed_t>(q);
}

// Special 502: the walls of the other lines with this tag scroll along
// themselves at the speed this line gives, whatever way they face.
void ScrollTaggedWalls(INT32 i, fixed_t dx, fixed_t dy, INT32 control, INT32 accel, INT32 exclusive) {
  line_t &line = lines[i];
  for (INT32 j = P_FindLineFromLineTag(&line, -1); j >= 0; j = P_FindLineFromLineTag(&line, j)) {
    // The search also returns the line that gives the speed, and that one must not scroll itself.
    if (j == i) continue;
    const line_t &other = lines[j];
    const UINT32 ax = Magnitude(other.dx), ay = Magnitude(other.dy);
    const UINT64 a = ax < ay ? ax : ay, b = ax < ay ? ay : ax;
    // A line of no length has no direction to scroll along.
    if (b == 0 || other.sidenum[0] == NO_SIDEDEF) continue;
    const UINT64 slope = (a * SLOPERANGE) / b;  // FixedDiv(a, b) >> DBITS, never above SLOPERANGE
    const angle_t angle = tantoangle[slope] + ANGLE_90;
    const fixed_t sine = finesine[angle >> ANGLETOFINESHIFT];
    // d is the wall's length, worked out from its longer side and the angle. For a wall of 64 by
    // 48 the slope is 0.75 and the sine about 0.8, so d is about 80. Adding ANGLE_90 above turns
    // the table's sine into the cosine of the slope angle, which stays well above zero.
    const fixed_t d = SaturatingDiv(static_cast<INT64>(b), sine);
    // Splits the speed into a part along the wall, x, and a part across it, y, which moves the
    // texture vertically. With a speed of (1, 0) and the 64 by 48 wall, x is -64/80 = -0.8 and y
    // is -48/80 = -0.6.
    const fixed_t x = -FixedDiv(FixedMul(dy, other.dy) + FixedMul(dx, other.dx), d);
    const fixed_t y = -FixedDiv(FixedMul(dx, other.dy) - FixedMul(dy, other.dx), d);
    Add_Scroller(0, x, y, control, other.sidenum[0], accel, exclusive);
  }
}

void SpawnScroller(INT32 i) {
  line_t &line = lines[i];
  const fixed_t dx = line.dx >> 5, dy = line.dy >> 5;
  const ScrollVariant v = VariantOf(line.special, line);
  const INT32 exclusive = (line.flags & ML_NOCLIMB) ? 1 : 0;
  const INT32 front = line.sidenum[0];
  // Carrying uses 0x1800 / 0x10000, or 3/32, of the scroll speed: 4 units of scrolling go with
  // 0.375 units of carrying.
  const auto carry = [&](INT32 type) {
    ForEachTagged(line, [&](INT32 s) {
      Add_Scroller(type, FixedMul(dx, 0x1800), FixedMul(dy, 0x1800), v.control, s, v.accelerate, exclusive);
    });
  };
  const auto flats = [&](INT32 type) {
    // The x speed is negated here while carry keeps its sign, because this one shifts a texture
    // offset and the other pushes objects.
    ForEachTagged(line, [&](INT32 s) { Add_Scroller(type, -dx, dy, v.control, s, v.accelerate, exclusive); });
  };
  switch (v.base) {
    case 500:
      if (front != NO_SIDEDEF) Add_Scroller(0, FRACUNIT, 0, v.control, front, v.accelerate, 0);
      break;
    case 501:
      if (front != NO_SIDEDEF) Add_Scroller(0, -FRACUNIT, 0, v.control, front, v.accelerate, exclusive);
      break;
    case 502: ScrollTaggedWalls(i, dx, dy, v.control, v.accelerate, exclusive); break;
    case 505:
      if (front != NO_SIDEDEF)
        Add_Scroller(0, -sides[front].textureoffset, sides[front].rowoffset, -1, front, v.accelerate, exclusive);
      break;
    case 506:
      if (line.sidenum[1] == NO_SIDEDEF) {
        CONS_Debug(DBG_ACTIONS, "Line special 506 (line #%s) missing 2nd side!\n", sizeu1(static_cast<size_t>(i)));
        break;
      }
      if (front != NO_SIDEDEF) {
        // The speed comes from the back side's offsets but the front side scrolls, so the front
        // side's own offsets stay free to align its texture.
        const side_t &back = sides[line.sidenum[1]];
        Add_Scroller(0, -back.textureoffset, back.rowoffset, -1, front, v.accelerate, exclusive);
      }
      break;
    case 510: flats(1); break;
    case 530:
      // Each tagged sector gets two separate scrollers, one for the flat and one for the objects
      // on it, both with the same control and acceleration.
      flats(1);
      carry(3);
      break;
    case 520: carry(3); break;
    case 513: flats(2); break;
    case 533:
      flats(2);
      carry(4);
      break;
    case 523: carry(4); break;
    default: break;
  }
}

void ScrollerPass() {
  // Numbers in this range without a case in SpawnScroller, such as 507 or 519, make nothing.
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special >= 500 && lines[i].special <= 535) SpawnScroller(i);
}

// ---- Friction and pushers ----

void FrictionPass() {
  for (INT32 i = 0; i < numlines; i++) {
    line_t &line = lines[i];
    if (line.special != 540) continue;
    const INT64 length = WholeUnits(LineLength(line));
    // Longer lines mean more slippery ground, as friction is the share of speed kept. A length of
    // 0 gives 0xD000, a length of 200 gives 65535, and anything longer is held at FRACUNIT so that
    // objects never gain speed.
    INT64 friction = (0x1EB8 * length) / 0x80 + 0xD000;
    if (friction > FRACUNIT) friction = FRACUNIT;
    if (friction < 0) friction = 0;
    // Above 0xE800 the ground is slippery and the move factor falls as friction grows: length 200
    // gives (65682 - 65535) * 112 / 344 = 47. At or below it the factor falls as friction drops;
    // length 0 would give a negative number, so the next line holds it at 32.
    INT64 movefactor = friction > 0xE800 ? ((0x10092 - friction) * 0x70) / 0x158 : (10 * friction - 0x89008) / 0x80;
    if (movefactor < 32) movefactor = 32;
    ForEachTagged(line, [&](INT32 s) {
      Add_Friction(static_cast<INT32>(friction), static_cast<INT32>(movefactor), s, -1);
    });
  }
}

INT32 PusherType(INT32 special) {
  switch (special) {
    case 541: return 1;
    case 542: return 5;
    case 543: return 6;
    case 544: return 2;
    case 545: return 3;
    case 546: return 4;
    default: return 0;  // 547: a point pusher
  }
}

void PusherPass() {
  for (INT32 i = 0; i < numlines; i++) {
    line_t &line = lines[i];
    if (line.special < 541 || line.special > 547) continue;
    const INT32 type = PusherType(line.special);
    const INT32 exclusive = (line.flags & ML_NOCLIMB) ? 1 : 0;
    const INT32 slider = (line.flags & ML_EFFECT4) ? 1 : 0;
    ForEachTagged(line, [&](INT32 s) {
      mobj_t *source = nullptr;
      // A point pusher needs an object to push from. A tagged sector without one is skipped, and
      // the search goes on with the next sector.
      if (type == 0) {
        source = P_GetPushThing(static_cast<UINT32>(s));
        if (!source) return;
      }
      Add_Pusher(type, line.dx, line.dy, source, s, -1, exclusive, slider);
    });
  }
}

// ---- Character lines ----

// A special-6 line takes the specials off the lines of its tag unless they
// are meant for the console player's character; it always clears itself.
void CharacterLinePass() {
  for (INT32 i = 0; i < numlines; i++) {
    line_t &line = lines[i];
    if (line.special != 6) continue;
    if (SinglePlayerGame() && !BarsConsolePlayer(line)) {
      // The search runs on this line's tag, which clearing the lines of
      // that tag would otherwise change under it.
      line_t probe = line;
      for (INT32 j = P_FindLineFromLineTag(&probe, -1); j >= 0; j = P_FindLineFromLineTag(&probe, j)) {
        lines[j].special = 0;
        lines[j].tag = 0;
      }
    }
    // This runs in net games too, where the tagged lines keep their specials, so no later pass
    // meets a special 6.
    line.special = 0;
    line.tag = 0;
  }
}

// ---- Per-sector thinker lists ----

// The sector a spike, friction or pusher thinker acts on, or -1.
INT32 ThinkerSector(thinker_t *th) {
  // The think function is the only sign of what a thinker really is, so each cast is valid only
  // after its own comparison.
  if (th->function == T_SpikeSector) {
    const sector_t *sec = reinterpret_cast<levelspecial_t *>(th)->sector;
    return sec ? static_cast<INT32>(sec - sectors) : -1;
  }
  if (th->function == T_Friction) return reinterpret_cast<friction_t *>(th)->affectee;
  if (th->function == T_Pusher) return reinterpret_cast<pusher_t *>(th)->affectee;
  return -1;
}

// Walks the thinker ring once, from the cap back to the cap, and skips thinkers whose sector index
// is out of range. The next link is read after f returns, so f must not free the thinker it is
// given.
template <typename F>
void ForEachSectorThinker(F &&f) {
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    const INT32 s = ThinkerSector(th);
    if (s >= 0 && s < numsectors) f(s, th);
  }
}

// ---- The main line pass ----

void SetGravitySources(line_t &line) {
  sector_t *control = ControlSector(line);
  ForEachTagged(line, [&](INT32 s) {
    // Stores the address of the control floor's height, not its value, so moving that floor
    // changes the gravity of the tagged sectors during play.
    sectors[s].gravitysource = &control->floorheight;
    sectors[s].verticalflip = (line.flags & ML_NOCLIMB) ? 1 : 0;
    if (sectors[s].verticalflip) CheckForReverseGravity = true;
  });
}

void AddCameraScanners(line_t &line) {
  sector_t *control = ControlSector(line);
  // The direction runs from v2 to v1, the reverse of the line's own. It travels in the scanner's
  // crush field, as the whole part of what AngleFixed returns.
  const angle_t angle = R_PointToAngle2(line.v2->x, line.v2->y, line.v1->x, line.v1->y);
  ForEachTagged(line, [&](INT32 s) {
    moveelevator_t *scanner = P_NewSpecialThinker<moveelevator_t>(T_CameraScanner);
    scanner->type = 4;
    scanner->sector = control;
    scanner->triggersector = &sectors[s];
    scanner->crush = AngleFixed(angle) >> FRACBITS;
  });
}

void AlignFlats(line_t &line) {
  // Without ML_EFFECT4 the line's vector is added to the flat offsets, so several lines with one
  // tag add up. With it the line's direction replaces the flat angle, and the last line wins. In
  // both forms one flag spares the floor and another the ceiling.
  if (!(line.flags & ML_EFFECT4)) {
    if (!(line.flags & ML_BLOCKMONSTERS))
      ForEachTagged(line, [&](INT32 s) {
        sectors[s].floorxoffs += line.dx;
        sectors[s].flooryoffs += line.dy;
      });
    if (!(line.flags & ML_NOCLIMB))
      ForEachTagged(line, [&](INT32 s) {
        sectors[s].ceilingxoffs += line.dx;
        sectors[s].ceilingyoffs += line.dy;
      });
    return;
  }
  const angle_t angle = R_PointToAngle2(line.v1->x, line.v1->y, line.v2->x, line.v2->y);
  ForEachTagged(line, [&](INT32 s) {
    if (!(line.flags & ML_EFFECT5)) sectors[s].floorangle = angle;
    if (!(line.flags & ML_BOUNCY)) sectors[s].ceilingangle = angle;
  });
}

void SetSpecialPlace(line_t &line) {
  ForEachTagged(line, [&](INT32 s) {
    INT32 &flags = sectors[s].specialflags;
    // ML_NOCLIMB takes precedence over ML_EFFECT4 and moves the special to the ceiling alone. With
    // neither flag the floor and ceiling bits stay as they were. T_SpikeSector reads these bits
    // each tic, so setting them after its thinker was made still works.
    if (line.flags & ML_NOCLIMB) {
      flags = (flags & ~SECSPEC_FLOOR) | SECSPEC_CEILING;
    } else if (line.flags & ML_EFFECT4) {
      flags |= SECSPEC_FLOOR | SECSPEC_CEILING;
    }
    if (line.flags & ML_EFFECT3) flags |= SECSPEC_TOUCH;
  });
}

void AddLevelSpecial(line_t &line, thinkfunc_t think) {
  levelspecial_t *th = P_NewSpecialThinker<levelspecial_t>(think);
  th->sourceline = &line;
  th->sector = ControlSector(line);
}

// The numbers in StartMover are cast straight to the enumerations, so they must keep matching the
// order of floor_e and ceiling_e.
floor_e FloorType(INT32 n) { return static_cast<floor_e>(n); }
ceiling_e CeilingType(INT32 n) { return static_cast<ceiling_e>(n); }

// The plane movers a level starts with; the ones that need a back sector
// make nothing without one.
void StartMover(line_t &line) {
  const bool back = line.backsector != nullptr;
  switch (line.special) {
    case 50: EV_DoFloor(&line, FloorType(2)); break;
    case 51: EV_DoCeiling(&line, CeilingType(4)); break;
    case 52:
      // The length of the line is the speed of the fall, and ML_NOCLIMB reverses its direction
      // flag.
      EV_DoContinuousFall(line.frontsector, line.backsector, LineLength(line), (line.flags & ML_NOCLIMB) ? 1 : 0);
      break;
    case 53:
      if (back) EV_DoFloor(&line, FloorType(6));
      if (back) EV_DoCeiling(&line, CeilingType(13));
      break;
    case 54:
      if (back) EV_DoFloor(&line, FloorType(6));
      break;
    case 55:
      if (back) EV_DoCeiling(&line, CeilingType(13));
      break;
    case 56:
      if (back) EV_DoFloor(&line, FloorType(7));
      if (back) EV_DoCeiling(&line, CeilingType(14));
      break;
    case 57:
      if (back) EV_DoFloor(&line, FloorType(7));
      break;
    case 58:
      if (back) EV_DoCeiling(&line, CeilingType(14));
      break;
    case 59: EV_DoElevator(&line, static_cast<elevator_e>(3), false); break;
    case 60: EV_DoElevator(&line, static_cast<elevator_e>(3), true); break;
    case 61: EV_DoCrush(&line, CeilingType(6)); break;
    case 62: EV_DoCrush(&line, CeilingType(7)); break;
    default: break;
  }
}

void SetLights(line_t &line) {
  sector_t *control = ControlSector(line);
  const INT32 controlindex = static_cast<INT32>(control - sectors);
  const INT32 length = WholeUnits(LineLength(line));
  ForEachTagged(line, [&](INT32 s) {
    sector_t *sec = &sectors[s];
    switch (line.special) {
      // What is stored is the control sector's index, not its light level, so the level can be
      // looked up when it is needed.
      case 600: sec->floorlightfrom = controlindex; break;
      case 601: sec->ceilinglightfrom = controlindex; break;
      case 602: P_SpawnAdjustableGlowingLight(control, sec, length); break;
      case 603: P_SpawnAdjustableFireFlicker(control, sec, length); break;
      case 604:
      case 605:
        // The two sides of the line carry two separate times: a line of 20 by 10 units passes 20
        // and 10, whichever way it points. Magnitude keeps even the most negative difference
        // usable, as 32768.
        P_SpawnAdjustableStrobeFlash(control, sec, static_cast<INT32>(Magnitude(line.dx) >> FRACBITS),
                                     static_cast<INT32>(Magnitude(line.dy) >> FRACBITS), line.special == 605);
        break;
      case 606: sec->colormapnum = line.frontsector->colormapnum; break;
      default: break;
    }
  });
}

void SpawnLineSpecial(INT32 i, sectorthinkers_t *secthinkers, boolean fromnetsave) {
  line_t &line = lines[i];
  // The 3D floor code gets the first look at each line; when it returns true the line is dealt
  // with and the switch below is skipped.
  if (P_SpawnFFloorSpecial(i, secthinkers, fromnetsave)) return;
  switch (line.special) {
    case 1: SetGravitySources(line); break;
    case 5: AddCameraScanners(line); break;
    case 7: AlignFlats(line); break;
    case 8: SetSpecialPlace(line); break;
    case 10: ForEachTagged(line, [&](INT32 s) { sectors[s].cullline = &line; }); break;
    case 63: {
      const INT32 control = static_cast<INT32>(ControlSector(line) - sectors);
      ForEachTagged(line, [&](INT32 s) { sectors[s].fakeheightsec = control; });
      break;
    }
    case 301: case 306: case 310: case 312: AddLevelSpecial(line, T_EachTimeThinker); break;
    case 308:
      // Clearing the special in other game types leaves nothing for a later search by special
      // number to find.
      if (gametype != GT_COMPETITION && gametype != GT_RACE) line.special = 0;
      break;
    case 309: case 311:
      if (gametype != GT_CTF) line.special = 0;
      break;
    case 313: AddLevelSpecial(line, T_NoEnemiesSector); break;
    case 600: case 601: case 602: case 603: case 604: case 605: case 606: SetLights(line); break;
    default:
      if (line.special >= 50 && line.special <= 62) StartMover(line);
      break;
  }
}

void MainLinePass(sectorthinkers_t *secthinkers, boolean fromnetsave) {
  for (INT32 i = 0; i < numlines; i++) {
    line_t &line = lines[i];
    if (SinglePlayerGame() && BarsConsolePlayer(line)) {
      // Only the special goes, and the tag stays. StartPolyobjects and RunLevelLoadTriggers look
      // for specials as well, so a barred line is also passed over there.
      line.special = 0;
      continue;
    }
    SpawnLineSpecial(i, secthinkers, fromnetsave);
  }
}

void StartPolyobjects() {
  // The polyobjects must exist before a line can set one in motion.
  Polyobj_InitLevel();
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 30) EV_DoPolyObjFlag(&lines[i]);
}

void RunLevelLoadTriggers() {
  // Nothing set these triggers off, so the executors run with neither an object nor a calling
  // sector.
  for (INT32 i = 0; i < numlines; i++)
    if (lines[i].special == 399) P_LinedefExecute(lines[i].tag, nullptr, nullptr);
}

}  // namespace

sectorthinkers_t *P_BuildSectorThinkers() {
  auto *table = static_cast<sectorthinkers_t *>(
      Z_Calloc(sizeof(sectorthinkers_t) * static_cast<size_t>(numsectors), ZT_STATIC, nullptr));
  // Two walks over the ring: the first counts, the second fills arrays of exactly that size. No
  // thinker may be added between them, or an array would overflow. A sector with three thinkers
  // gets three slots, restarts its count at 0 and ends at 3 again; one with none keeps the null
  // pointer from Z_Calloc.
  ForEachSectorThinker([&](INT32 s, thinker_t *) { table[s].count++; });
  for (INT32 s = 0; s < numsectors; s++) {
    if (!table[s].count) continue;
    table[s].thinkers = static_cast<thinker_t **>(Z_Malloc(sizeof(thinker_t *) * table[s].count, ZT_STATIC, nullptr));
    table[s].count = 0;  // counts again while filling
  }
  ForEachSectorThinker([&](INT32 s, thinker_t *th) { table[s].thinkers[table[s].count++] = th; });
  return table;
}

void P_FreeSectorThinkers(sectorthinkers_t *table) {
  // Relies on numsectors being the same as when the table was built, and on the null pointers of
  // sectors without thinkers.
  for (INT32 s = 0; s < numsectors; s++)
    if (table[s].thinkers) Z_Free(table[s].thinkers);
  Z_Free(table);
}

void P_SpawnSpecials(INT32 fromnetsave) {
  ResetLevelSwitches();
  SectorPass();
  SetWeather();
  P_InitTagLists();
  ScrollerPass();
  FrictionPass();
  PusherPass();
  // The scrollers, friction and pushers already exist at this point, so clearing a line here
  // affects only the passes that follow.
  CharacterLinePass();
  // The table is a snapshot: thinkers that the main line pass creates do not appear in it.
  sectorthinkers_t *secthinkers = P_BuildSectorThinkers();
  MainLinePass(secthinkers, fromnetsave != 0);
  P_FreeSectorThinkers(secthinkers);
  StartPolyobjects();
  RunLevelLoadTriggers();
}
