// 3D-floor line specials: one 3D floor per tagged sector, with the flag
// word of the special's kind, and the platform, crusher and laser thinkers
// that some kinds need.
#include "p_ffloorspec.h"

#include <array>
#include <cstring>

#include "i_system.h"
#include "m_fixed.h"
#include "m_misc.h"
#include "p_elevator.h"
#include "p_ffloor.h"
#include "p_floor.h"
#include "p_laser.h"
#include "p_maputl.h"
#include "p_setup.h"
#include "p_specalloc.h"
#include "p_specsearch.h"
#include "p_spikes.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_defs.h"
#include "r_state.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// Extra work a kind does besides making its 3D floors.
enum class Extra : UINT8 {
  none,
  water,        // line flags add shadow, colormap-only and ripple bits
  effect2,      // ML_EFFECT2 turns the extra-cutting into solid-cutting
  airbob,       // blocks monsters, then a sinking platform 16 units deep
  airbobdepth,  // the same, sinking by the line's length
  airbobkeep,   // sinking platform 16 deep; the line flags stay
  airbobafter,  // blocks monsters; the platform is made after the floors
  raise,        // rising platform
  fog,          // the control sector's colormap becomes fog
  stomper,      // crushing block
  laser,
  custom,       // flag word from the back side's upper texture name
};

struct FFloorKind {
  INT16 special;
  UINT32 word;
  UINT32 noclimbword;  // with ML_NOCLIMB; the same as word when it does not change
  Extra extra;
};

constexpr FFloorKind K(INT16 s, UINT32 w, Extra e = Extra::none) { return {s, w, w, e}; }
constexpr FFloorKind K(INT16 s, UINT32 w, UINT32 n, Extra e = Extra::none) { return {s, w, n, e}; }

constexpr std::array FFLOOR_KINDS = {
    K(100, 0x19F), K(101, 0x1DF), K(102, 0x195F, 0x94DF), K(103, 0x1CF), K(104, 0x1D7, 0x197), K(105, 0x47),
    K(120, 0x8F39, Extra::water), K(121, 0x9F39, Extra::water), K(122, 0xF31, Extra::water),
    K(123, 0x1F31, Extra::water), K(124, 0x209F39, Extra::water), K(125, 0x201F31, Extra::water),
    K(140, 0x200841F, 0x200845F), K(141, 0x200191F, 0x200195F, Extra::effect2),
    K(142, 0x2001917, 0x2001957, Extra::effect2), K(143, 0x400841F, 0x400845F),
    K(144, 0x400191F, 0x400195F, Extra::effect2), K(145, 0x4001917, 0x4001957, Extra::effect2),
    K(146, 0x600800F), K(150, 0x19F, Extra::airbob), K(151, 0x19F, Extra::airbobdepth),
    K(152, 0x19F, Extra::airbobkeep), K(160, 0x4019F), K(170, 0x10019F), K(171, 0x18019F),
    K(172, 0x210841F, 0x210845F), K(173, 0x218841F, 0x218845F), K(174, 0x210959F, 0x21095DF),
    K(175, 0x218959F, 0x21895DF), K(176, 0x14001F, Extra::airbobafter), K(177, 0x1C019F, Extra::airbob),
    K(178, 0x14001F), K(179, 0x1C019F), K(180, 0x10019F, Extra::airbob), K(190, 0x19F, Extra::raise),
    K(191, 0x1DF, Extra::raise), K(192, 0x195F, Extra::raise), K(193, 0x47, Extra::raise),
    K(194, 0x200841F, 0x200845F, Extra::raise), K(195, 0x2009D1F, 0x2009D5F, Extra::raise),
    K(200, 0x20201), K(201, 0x201), K(202, 0x3EF19, Extra::fog), K(220, 0x8F19), K(221, 0x1B59, 0x1B19),
    K(222, 0x8249, 0x8009), K(223, 0x41), K(250, 0x40019F), K(251, 0x19F, Extra::stomper),
    K(252, 0x8800019, 0x8A0001F), K(253, 0x8801019), K(254, 0x80001F, 0x2080001F), K(255, 0x1080001F),
    K(256, 0x1080101F), K(257, 0x1008219), K(258, 0x959, Extra::laser), K(259, 0, Extra::custom),
};

const FFloorKind *FindKind(INT16 special) {
  for (const FFloorKind &k : FFLOOR_KINDS)
    if (k.special == special) return &k;
  return nullptr;
}

UINT32 WholeUnitsMadePositive(fixed_t v) {
  const UINT32 magnitude = v < 0 ? 0u - static_cast<UINT32>(v) : static_cast<UINT32>(v);
  return magnitude >> FRACBITS;
}

fixed_t LineLength(const line_t &line) { return P_AproxDistance(line.dx, line.dy); }

sector_t *ControlSector(const line_t &line) { return sides[line.sidenum[0]].sector; }

// The word of a kind for this line, with the rules its line flags add.
UINT32 FlagWord(const FFloorKind &kind, const line_t &line) {
  UINT32 word = (line.flags & ML_NOCLIMB) ? kind.noclimbword : kind.word;
  if (kind.extra == Extra::water) {
    if (line.flags & ML_NOCLIMB) word |= FOF_DOUBLESHADOW;
    if (line.flags & ML_EFFECT4) word |= FOF_COLORMAPONLY;
    if (line.flags & ML_EFFECT5) word |= FOF_RIPPLE;
  }
  if (kind.extra == Extra::effect2 && (line.flags & ML_EFFECT2)) word = (word | 0x8580) & ~0x900u;
  if (kind.special == 257 && (line.flags & ML_EFFECT5)) word |= FOF_RIPPLE;
  return word;
}

// One crushing block per control sector, however many sectors show it.
void AddStomperThinkers(INT32 i, sectorthinkers_t *secthinkers) {
  line_t &line = lines[i];
  sector_t *control = ControlSector(line);
  for (INT32 s = P_FindSectorFromLineTag(&line, -1); s >= 0; s = P_FindSectorFromLineTag(&line, s)) {
    if (!control->floorthinker && !control->ceilingthinker) {
      levelspecial_t *stomper = P_NewSpecialThinker<levelspecial_t>(T_StomperSector);
      stomper->vars[0] = static_cast<UINT16>(sectors[s].tag);
      stomper->vars[2] = 0;
      stomper->vars[3] = 1;
      stomper->vars[4] = control->floorheight;
      stomper->vars[5] = control->ceilingheight;
      stomper->sourceline = &line;
      stomper->sector = control;
      control->floorthinker = control->ceilingthinker = stomper;
    }
    P_AddFakeFloor(&sectors[s], control, &line, 0x19F, secthinkers);
  }
}

void AddLasers(INT32 i, sectorthinkers_t *secthinkers) {
  line_t &line = lines[i];
  sector_t *control = ControlSector(line);
  for (INT32 s = P_FindSectorFromLineTag(&line, -1); s >= 0; s = P_FindSectorFromLineTag(&line, s)) {
    ffloor_t *rover = P_AddFakeFloor(&sectors[s], control, &line, 0x959, secthinkers);
    if (!rover) continue;
    laserflash_t *flash = P_NewSpecialThinker<laserflash_t>(T_LaserFlash);
    flash->ffloor = rover;
    flash->sector = &sectors[s];
    flash->controlsector = control;
    flash->sourceline = &line;
  }
}

// The upper texture name of a side as the map stores it: the side loader
// turned the field into a texture number, so the raw record is read again.
bool RawUpperTexture(UINT16 side, char name[9]) {
  constexpr size_t SIDE_RECORD_SIZE = 30, UPPER_TEXTURE_OFFSET = 4;
  const lumpnum_t lump = lastloadedmaplumpnum + 3;
  const size_t length = W_LumpLength(lump);
  if (side >= length / SIDE_RECORD_SIZE) return false;
  std::memset(name, 0, 9);
  return W_ReadLumpHeader(lump, name, 8, side * SIDE_RECORD_SIZE + UPPER_TEXTURE_OFFSET) == 8;
}

void AddCustomFFloors(INT32 i, sectorthinkers_t *secthinkers) {
  const line_t &line = lines[i];
  if (line.sidenum[1] == NO_SIDEDEF)
    I_Error("Make-Your-Own FOF (tag %d) found without a 2nd linedef side!", line.tag);
  char name[9];
  if (!RawUpperTexture(line.sidenum[1], name)) return;
  const char c = name[0];
  if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
    I_Error("Make-Your-Own-FOF (tag %d) needs a value in the linedef's second side upper texture field.",
            line.tag);
  P_AddFakeFloorsByLine(static_cast<size_t>(i), static_cast<UINT32>(axtoi(name)), secthinkers);
}

// Blinking blocks: the 3D-floor lines whose floors this line makes blink.
void AddBlinkingBlocks(INT32 i) {
  line_t &line = lines[i];
  const tic_t appear = WholeUnitsMadePositive(line.dx);
  const tic_t disappear = WholeUnitsMadePositive(line.dy);
  const tic_t offset = WholeUnitsMadePositive(line.frontsector->floorheight);
  if (line.flags & ML_BLOCKMONSTERS) {
    for (INT32 s = P_FindSectorFromLineTag(&line, -1); s >= 0; s = P_FindSectorFromLineTag(&line, s)) {
      const sector_t &sec = sectors[s];
      for (size_t j = 0; j < sec.linecount; j++) {
        const line_t *l = sec.lines[j];
        if (l->special >= 100 && l->special < 300)
          Add_MasterDisappearer(appear, disappear, offset, static_cast<INT32>(l - lines), i);
      }
    }
    return;
  }
  for (INT32 j = P_FindLineFromLineTag(&line, -1); j >= 0; j = P_FindLineFromLineTag(&line, j)) {
    if (j == i || !lines[j].frontsector) continue;
    if (lines[j].frontsector->tag == line.frontsector->tag)
      Add_MasterDisappearer(appear, disappear, offset, j, i);
  }
}

}  // namespace

void P_AddRaiseThinker(sector_t *sec, line_t *sourceline) {
  levelspecial_t *raise = P_NewSpecialThinker<levelspecial_t>(T_RaiseSector);
  const fixed_t height = sec->ceilingheight - sec->floorheight;
  raise->vars[0] = (sourceline->flags & ML_BLOCKMONSTERS) ? 1 : 0;
  raise->vars[1] = (sourceline->flags & ML_NOCLIMB) ? 1 : 0;
  raise->vars[2] = raise->vars[3] = FixedDiv(LineLength(*sourceline), 4 * FRACUNIT);
  raise->vars[5] = P_FindHighestCeilingSurrounding(sec);
  raise->vars[4] = raise->vars[5] - height;
  raise->vars[7] = P_FindLowestCeilingSurrounding(sec);
  raise->vars[6] = raise->vars[7] - height;
  raise->sourceline = sourceline;
  raise->sector = sec;
}

boolean P_SpawnFFloorSpecial(INT32 i, sectorthinkers_t *secthinkers, boolean fromnetsave) {
  line_t &line = lines[i];
  if (line.special == 64) {
    AddBlinkingBlocks(i);
    return true;
  }
  const FFloorKind *kind = FindKind(line.special);
  if (!kind) return false;
  // Every 3D floor's control sector is its line's front side's sector.
  if (line.sidenum[0] == NO_SIDEDEF) return true;
  const UINT32 word = FlagWord(*kind, line);
  sector_t *control = ControlSector(line);
  switch (kind->extra) {
    case Extra::stomper: AddStomperThinkers(i, secthinkers); return true;
    case Extra::laser:
      if (!fromnetsave) AddLasers(i, secthinkers);
      return true;
    case Extra::custom: AddCustomFFloors(i, secthinkers); return true;
    case Extra::fog:
      if (control->extracolormap) control->extracolormap->fog = 1;
      break;
    case Extra::airbob:
    case Extra::airbobdepth:
    case Extra::airbobafter: line.flags |= ML_BLOCKMONSTERS; break;
    default: break;
  }
  P_AddFakeFloorsByLine(static_cast<size_t>(i), word, secthinkers);
  switch (kind->extra) {
    case Extra::airbob:
    case Extra::airbobkeep:
    case Extra::airbobafter: P_AddOldAirbob(line.frontsector, &line, true); break;
    case Extra::airbobdepth: P_AddOldAirbob(line.frontsector, &line, false); break;
    case Extra::raise: P_AddRaiseThinker(line.frontsector, &line); break;
    default: break;
  }
  return true;
}
