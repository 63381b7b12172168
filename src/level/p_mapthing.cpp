// Map things become map objects: start records, gametype filters, the
// height an object is placed at, and the set-up that reads a thing's angle,
// options and extra value as parameters.
#include <cstdlib>
#include <functional>

#include "console.h"
#include "cvar.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_metal.h"
#include "g_state.h"
#include "kdf_maincfg.h"
#include "m_cheat.h"
#include "m_matrix.h"
#include "m_misc.h"
#include "m_random.h"
#include "p_mapthing.h"
#include "p_blockmap.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_shields.h"
#include "p_specsearch.h"
#include "p_tick.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_state.h"

// Turns map records into live objects and brings queued items back later. P_SpawnMapThing lets
// TakeStartOrRing claim the start records and the ring, wing and hoop numbers, then finds the
// object type, filters it by game mode, works out the height, spawns the object and applies the
// record in two stages, TypeSetUp and then CommonTail. The claimed ring and hoop numbers are built
// by P_SpawnHoopsAndRings, which is called separately. Several steps write back into the record,
// so code that reads it afterwards can see a changed type, angle, options or z.
mapthing_t *redctfstarts[MAX_CTF_STARTS];
mapthing_t *bluectfstarts[MAX_CTF_STARTS];

namespace {

// Shifting as unsigned keeps negative coordinates well defined: -2 becomes -131072.
constexpr fixed_t Units(INT32 n) { return static_cast<fixed_t>(static_cast<UINT32>(n) << FRACBITS); }
fixed_t AddWrap(fixed_t a, INT64 b) { return FixedWrap(INT64{a} + b); }

// The height offset packed in a thing's options, in whole units.
INT32 OptionUnits(const mapthing_t *mthing) { return mthing->options >> ZSHIFT; }

const sector_t *SectorAt(const mapthing_t *mthing) {
  return R_PointInSubsector(Units(mthing->x), Units(mthing->y))->sector;
}

// The first type placed by this thing number; NUMMOBJTYPES when none.
mobjtype_t TypeOfThing(INT32 thingnum) {
  // A linear search in enum order, so when two types share a number the lower one wins.
  for (INT32 i = 0; i < NUMMOBJTYPES; ++i)
    if (mobjinfo[i].editornum == thingnum) return static_cast<mobjtype_t>(i);
  return NUMMOBJTYPES;
}

bool IsThingOf(INT32 thingnum, mobjtype_t type) { return mobjinfo[type].editornum == thingnum; }

// The monitors whose map options (ambush, special) mean something.
bool InMonitorList(INT32 thingnum) {
  static constexpr mobjtype_t list[] = {MT_SUPERRINGBOX, MT_PRUP,     MT_SNEAKERTV, MT_INV,
                                        MT_WHITETV,      MT_GREENTV,  MT_YELLOWTV,  MT_BLUETV,
                                        MT_BLACKTV,      MT_PITYTV,   MT_RECYCLETV, MT_MIXUPBOX};
  for (mobjtype_t t : list)
    if (IsThingOf(thingnum, t)) return true;
  return false;
}

bool IsEnemyOrBoss(mobjtype_t type) { return mobjinfo[type].flags & (MF_ENEMY | MF_BOSS); }

void Flip(mobj_t *mobj) {
  mobj->eflags |= MFE_VERTICALFLIP;
  mobj->flags2 |= MF2_OBJECTFLIP;
}

// Appends a start record to one of the start arrays (full: ignored).
template <size_t N>
void AddStart(mapthing_t *(&starts)[N], INT32 &count, mapthing_t *mthing) {
  // The type is zeroed even when the array is full, and P_SpawnMapThing returns at once for type
  // 0, so a second pass over the records cannot add the same start twice.
  if (count < static_cast<INT32>(N)) starts[count++] = mthing;
  mthing->type = 0;
}

// Start records and the ring numbers: true when the thing is fully handled.
bool TakeStartOrRing(mapthing_t *mthing) {
  const INT32 t = mthing->type;
  switch (t) {
    case 33: AddStart(deathmatchstarts, numdmstarts, mthing); return true;
    case 34: AddStart(redctfstarts, numredctfstarts, mthing); return true;
    case 35: AddStart(bluectfstarts, numbluectfstarts, mthing); return true;
    // These numbers, and 600 to 609 below, are reported as handled without spawning anything,
    // because P_SpawnHoopsAndRings builds them.
    case 300: case 308: case 309: case 1705: case 1706: case 1713: case 1800:
      return true;
    default: break;
  }
  if (t >= 600 && t <= 609) return true;
  if (t >= 1 && t <= 32) {
    // Two records with the same player number leave the later one in place. Unlike the starts
    // above, the record keeps its type.
    if (!metalrecording) playerstarts[t - 1] = mthing;
    return true;
  }
  // While recording, this thing's record serves as the first player's start, and the false below
  // still lets its object spawn.
  if (metalrecording && IsThingOf(t, MT_METALPELKO_RACE)) playerstarts[0] = mthing;
  return false;
}

// The gametype and mode rules: may change the type; false leaves the
// thing without an object.
bool PassesFilters(mapthing_t *mthing, mobjtype_t &type) {
  if (metalrecording && (IsEnemyOrBoss(type) || type == MT_EMMY || type == MT_STARPOST)) return false;

  // The range test needs the seven emerald types to stay consecutive in the enum. Their speed
  // field is used as the bit to look up in emeralds.
  if (type >= MT_EMERALD1 && type <= MT_EMERALD7) {
    if (gametype != GT_COOP || metalrecording) return false;
    if (emeralds & mobjinfo[type].speed) return false;
  }

  if (P_WeaponOrPanel(type) && !(G_RingSlingerGametype() && cv_specialrings.value)) return false;

  if (type == MT_EMERHUNT) {
    if (gametype == GT_COOP) {
      // Hunt emeralds get no object here. The record's z is resolved to a map height and the
      // record is listed as a candidate; those past MAXHUNTEMERALDS are dropped.
      mthing->z = static_cast<INT16>((SectorAt(mthing)->floorheight >> FRACBITS) + OptionUnits(mthing));
      if (numhuntemeralds < MAXHUNTEMERALDS) huntemeralds[numhuntemeralds++] = mthing;
    }
    return false;
  }

  if (type == MT_EMERALDSPAWN) {
    if (!cv_powerstones.value || (gametype != GT_MATCH && gametype != GT_CTF)) return false;
    runemeraldmanager = true;
  }

  if (!G_PlatformGametype() && IsEnemyOrBoss(type)) return false;

  if (mobjinfo[type].flags & MF_MONITOR) {
    if (gametype == GT_COMPETITION) {
      switch (cv_competitionboxes.value) {
        case 1: type = MT_QUESTIONBOX; break;
        case 2: type = MT_MIXUPBOX; break;
        case 3: return false;
        default: break;
      }
    } else if (gametype != GT_COOP) {
      switch (cv_matchboxes.value) {
        case 1: type = MT_QUESTIONBOX; break;
        case 2:
          // This setting strips both options from the record itself, so the later option steps do
          // not act on them, and question boxes are left out altogether.
          mthing->options &= static_cast<UINT16>(~(MTF_OBJECTSPECIAL | MTF_AMBUSH));
          if (type == MT_QUESTIONBOX) return false;
          break;
        case 3: return false;
        default: break;
      }
    }
  }

  if (gametype == GT_CTF) {
    // The flag pointers are set in TypeRecord when the first flag of a team spawns, so a second
    // one is caught here.
    if ((type == MT_REDFLAG && redflag) || (type == MT_BLUEFLAG && blueflag)) {
      CONS_Alert(CONS_ERROR, "Only one flag per team allowed in CTF!\n");
      return false;
    }
  } else {
    // Outside CTF the team items fall back to their neutral kinds, while flags have no such
    // counterpart and are refused.
    if (type == MT_REDTEAMRING || type == MT_BLUETEAMRING) type = MT_RING;
    if (type == MT_REDRINGBOX || type == MT_BLUERINGBOX) type = MT_SUPERRINGBOX;
    if (type == MT_REDFLAG || type == MT_BLUEFLAG) return false;
  }

  if (!G_PlatformGametype() && (type == MT_SIGN || type == MT_STARPOST)) return false;

  if (modeattacking) {
    if (type == MT_STARPOST || type == MT_EMMY) return false;
    if (type == MT_PRUP)
      type = (mthing->options & (MTF_OBJECTSPECIAL | MTF_AMBUSH)) ? MT_SCORETVLARGE : MT_SCORETVSMALL;
  }

  if (ultimatemode) {
    switch (type) {
      case MT_GREENTV: case MT_PITYTV: case MT_YELLOWTV: case MT_BLUETV: case MT_BLACKTV: case MT_WHITETV:
        return false;
      case MT_SUPERRINGBOX:
        if (!G_IsSpecialStage(gamemap)) return false;
        break;
      default: break;
    }
  }

  // This comes last so that a number is used up only by a token that passed every other rule. It
  // is used up even when tokenlist already holds the token, which keeps the numbering of the
  // others the same on a reload. With tokenbits at 4, this token takes bit 4, tests mask 16 and
  // leaves tokenbits at 5.
  if (type == MT_EMMY) {
    if (gametype != GT_COOP || ultimatemode || tokenbits >= 30) return false;
    const UINT32 bit = tokenbits++;
    if (tokenlist & (1u << bit)) return false;
  }
  return true;
}

// Default hover height of types placed without a height offset.
INT32 DefaultOffset(mobjtype_t type) {
  switch (type) {
    case MT_CREEPERCOMMANDER: case MT_FUSEBOT: case MT_AEROBOMBER: case MT_AEROGUNNER: case MT_BOSSCRAFT2:
      return 33;
    case MT_BOSSCRAFT: return 128;
    case MT_GOLDBUZZ: case MT_REDBUZZ: return 288;
    default: return 0;
  }
}

// The z a thing's object is spawned at; writes the record's z where the
// rules say so.
fixed_t PlacementZ(mapthing_t *mthing, mobjtype_t type) {
  const sector_t *sec = SectorAt(mthing);
  const fixed_t units = Units(OptionUnits(mthing));
  const fixed_t typeheight = mobjinfo[type].height;
  const bool flip = mthing->options & MTF_OBJECTFLIP;

  switch (type) {
    // Bumpers and axes return before the write-back at the end, so their record keeps its z.
    case MT_ZELKINBUMPER: return AddWrap(sec->floorheight, units);
    case MT_AXIS: case MT_AXISTRANSFER: case MT_AXISTRANSFERLINE: return ONFLOORZ;
    default: break;
  }

  fixed_t z;
  if (type == MT_SPECIALSPIKEBALL || P_WeaponOrPanel(type) || type == MT_EMERALDSPAWN || type == MT_EMMY) {
    // The sum is taken in 64 bits and wrapped once at the end, so large offsets do not overflow on
    // the way. With 32 units and the ambush option the lift is 56: up from the floor, or down from
    // the ceiling less the type's height when flipped.
    const INT64 lift = ((mthing->options & MTF_AMBUSH) ? Units(24) : 0) + INT64{units};
    z = flip ? FixedWrap(INT64{sec->ceilingheight} - lift - typeheight) : FixedWrap(INT64{sec->floorheight} + lift);
  } else {
    // The flip option reverses the type's usual side: a ceiling type that is flipped stands on the
    // floor, and a floor type that is flipped hangs.
    const bool hang = flip != static_cast<bool>(mobjinfo[type].flags & MF_SPAWNCEILING);
    // A zero offset in the record means "use the type's default", so a type with a hover height
    // cannot be put exactly on the floor this way.
    const fixed_t offset = units ? units : Units(DefaultOffset(type));
    if (!hang)
      z = offset ? AddWrap(sec->floorheight, offset) : ONFLOORZ;
    else
      z = offset ? FixedWrap(INT64{sec->ceilingheight} - typeheight - offset) : ONCEILINGZ;
  }

  // The two markers are not real heights. They are tested before the shift and stored as 0 and
  // 32767.
  if (z == ONFLOORZ)
    mthing->z = 0;
  else if (z == ONCEILINGZ)
    mthing->z = 32767;
  else
    mthing->z = static_cast<INT16>(z >> FRACBITS);
  return z;
}

// Fine angles divide the circle into 8192 steps, so 90 degrees gives 2048.
fixed_t FineAngleOfDegrees(INT32 degrees) {
  return static_cast<fixed_t>(FixedAngle(Units(degrees)) >> ANGLETOFINESHIFT);
}

// A mace point with its parameter line: the mace and its chain links.
// False when the line is missing (the point stays, without a chain).
bool SetUpMaceChain(mobj_t *mobj, mapthing_t *mthing) {
  const INT32 lineindex = P_FindSpecialLineFromTag(9, mthing->angle, -1);
  // Records made outside the level's list (the placement editor) have no index.
  const bool listed = nummapthings && std::less_equal<const mapthing_t *>()(mapthings, mthing) &&
                      std::less<const mapthing_t *>()(mthing, mapthings + nummapthings);
  // std::less orders pointers even when they do not belong to the same array, which the built-in
  // comparison does not promise. An unlisted record is reported with the index nummapthings.
  const size_t thingindex = listed ? static_cast<size_t>(mthing - mapthings) : nummapthings;
  if (lineindex < 0 || lineindex >= numlines) {
    CONS_Debug(DBG_ACTIONS, "Mace chain (mapthing #%s) needs tagged to a #9 parameter line (trying to find tag %d).\n",
               sizeu1(thingindex), mthing->angle);
    return false;
  }
  const line_t *line = &lines[lineindex];
  const side_t *front = line->sidenum[0] < numsides ? &sides[line->sidenum[0]] : nullptr;
  const sector_t *fsec = line->frontsector;

  // The parameter line's shape carries the numbers: its x extent is the number of links and its y
  // extent the speed, both without sign. A line running 5 units across and 3 up gives 5 links and
  // speed 3. The front side's offsets and the front sector's heights supply the rest, or zero when
  // there is no such side or sector.
  const INT32 length = std::abs(line->dx >> FRACBITS);
  const INT32 speed = std::abs(line->dy >> FRACBITS);
  const INT32 xspeed = front ? (front->textureoffset >> FRACBITS) % 360 : 0;
  const INT32 zspeed = front ? (front->rowoffset >> FRACBITS) % 360 : 0;
  const INT32 startangle = fsec ? (fsec->floorheight >> FRACBITS) % 360 : 0;
  const INT32 maxspeed = fsec ? fsec->ceilingheight >> FRACBITS : 0;
  CONS_Debug(DBG_ACTIONS,
             "Mace Chain (mapthing #%s):\nLength is %d\nSpeed is %d\nXspeed is %d\nZspeed is %d\nstartangle is %d\nmaxspeed is %d\n",
             sizeu1(thingindex), length, speed, xspeed, zspeed, startangle, maxspeed);

  const fixed_t s = FineAngleOfDegrees(startangle);
  mobj->lastlook = mobj->movecount = speed * 16;
  mobj->health = FineAngleOfDegrees(zspeed) + s;
  mobj->threshold = mobj->movefactor = FineAngleOfDegrees(xspeed) + s;
  mobj->friction = maxspeed;
  if (line->flags & ML_NOCLIMB) mobj->flags |= MF_SLIDEME;
  mobj->reactiontime = 0;
  if (mthing->options & MTF_OBJECTSPECIAL) mobj->flags2 |= MF2_BOSSNOTRAP;

  const bool big = mthing->options & MTF_AMBUSH;
  const mobjtype_t macetype = big ? MT_BIGMACE : MT_SMALLMACE;
  const mobjtype_t chaintype = big ? MT_BIGMACECHAIN : MT_SMALLMACECHAIN;
  const bool swing = mobj->type == MT_SWINGMACEPOINT;

  bool macespawned = false;
  // Hanging and spinning points get links but no mace at the end.
  if (mobj->type != MT_HANGMACEPOINT && mobj->type != MT_SPINMACEPOINT) {
    if (mobj_t *mace = P_SpawnMobj(mobj->x, mobj->y, mobj->z, macetype)) {
      P_SetTarget(&mace->target, mobj);
      mace->movecount = swing ? s : 0;
      mace->threshold = s;
      // Each part stores its place on the chain in reactiontime. With length 5 the mace holds 6
      // and the links 5 down to 1, so the first link made is the outermost. They all start at the
      // point's own position.
      mace->reactiontime = length + 1;
      macespawned = true;
    }
  }
  for (INT32 j = 0; j < length; ++j) {
    mobj_t *link = P_SpawnMobj(mobj->x, mobj->y, mobj->z, chaintype);
    if (!link) continue;
    P_SetTarget(&link->target, mobj);
    link->movecount = (swing || mobj->type == MT_HANGMACEPOINT) ? s : 0;
    link->reactiontime = length - j;
    link->threshold = s;
    // Without a mace, because the type has none or its spawn failed, the outermost link is flagged
    // instead.
    if (j == 0 && !macespawned) link->flags |= MF_AMBUSH;
  }
  return true;
}

// The set-up a type reads from its record before the flags every placed
// object gets; false ends the spawn there.
bool TypeSetUp(mobj_t *mobj, mapthing_t *mthing) {
  const INT16 angle = mthing->angle;
  switch (mobj->type) {
    case MT_POPUPTURRET:
      // An angle of 0 cannot be used as a value here, as it selects the default of 69.
      mobj->threshold = angle ? angle : 69;
      break;
    case MT_FAN: {
      if (mthing->options & MTF_OBJECTSPECIAL) {
        // The object is unlinked before MF_NOSECTOR changes and linked again after, because the
        // flag decides which lists it belongs to; changing it while linked would leave the lists
        // and the flag in disagreement.
        P_UnsetThingPosition(mobj);
        mobj->flags |= MF_NOSECTOR;
        P_SetThingPosition(mobj);
      }
      if (angle) {
        mobj->health = angle;
      } else {
        const sector_t *sec = mobj->subsector->sector;
        // Without an angle the fan takes three quarters of the room's height: 400 units give 300.
        const INT64 lift = (INT64{sec->ceilingheight} - sec->floorheight) >> FRACBITS;
        mobj->health = static_cast<INT32>(lift * 3 / 4);
      }
      break;
    }
    case MT_WATERDRIP:
      mobj->tics = 105 + angle;
      break;
    case MT_MACEPOINT: case MT_SWINGMACEPOINT: case MT_HANGMACEPOINT: case MT_SPINMACEPOINT:
      return SetUpMaceChain(mobj, mthing);
    case MT_FLAMEJET: case MT_VERTICALFLAMEJET:
      // Two settings share the angle: bits 10 to 12 and the bits from 13 up, each in steps of 17.
      // An angle of 11264 gives 3 * 17 = 51 and 1 * 17 = 17.
      mobj->threshold = ((angle >> 10) & 7) * 17;
      mobj->movecount = (angle >> 13) * 17;
      mobj->movedir = mthing->extrainfo;
      break;
    case MT_TRAPGOYLE: case MT_TRAPGOYLEUP: case MT_TRAPGOYLEDOWN: case MT_TRAPGOYLELONG:
      // Whole turns in the angle lengthen the first state: 360 adds 8 tics and 720 adds 15. Angles
      // up to 359 add nothing.
      if (angle > 359) mobj->tics += (angle / 360) * 7 + 1;
      break;
    case MT_ZELKINDRONE:
      if (angle > 0) mobj->health = angle;
      break;
    case MT_ZELKINBUMPER:
      // The low four bits choose one of twelve states, with 12 to 15 wrapping to 0 to 3. They are
      // then cleared from the record so that CommonTail does not read them as options.
      mobj->threshold = (mthing->options & 15) % 12;
      P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->spawnstate + mobj->threshold));
      mthing->options &= static_cast<UINT16>(~15);
      break;
    case MT_GOALCAPSULE:
      // The default is written to the record as well, and CommonTail later takes the object's
      // angle from there.
      if (mthing->angle < 1) mthing->angle = 20;
      mobj->health = mthing->angle;
      mobj->threshold = mthing->extrainfo > 7 ? 7 : mthing->extrainfo;
      break;
    case MT_CHAOSSPAWNER:
      // The object stays in the level but gets none of the flags and links that CommonTail sets.
      return false;
    case MT_TUBEWAYPOINT:
      // The low byte is the point's number and the high byte its sequence, so 515 is point 3 of
      // sequence 2. P_FindTubeWaypoint and P_HighestTubeWaypoint search by these two fields.
      mobj->health = angle & 0xFF;
      mobj->threshold = angle >> 8;
      break;
    case MT_SKYBOX:
      mobj->angle = 0;
      P_SetTarget(&skyboxmo[(mthing->options & MTF_OBJECTSPECIAL) ? 1 : 0], mobj);
      break;
    case MT_ROCKSPAWNER:
      mobj->threshold = angle;
      mobj->movecount = mthing->extrainfo;
      break;
    default: break;
  }
  return true;
}

bool IsTubeWaypoint(const mobj_t *mo, INT32 sequence) {
  return mo->type == MT_TUBEWAYPOINT && mo->threshold == sequence;
}

bool StarPostNumberTaken(const mobj_t *self, INT32 number) {
  bool taken = false;
  // The callback returns false to end the walk, so the search stops at the first match. The post
  // itself is passed over, since its number has already been set.
  P_ForEachMobj([&](const mobj_t *mo) {
    taken = mo != self && mo->type == MT_STARPOST && mo->health == number;
    return !taken;
  });
  return taken;
}

void SpawnToken(mobj_t *emmy, const mapthing_t *mthing) {
  const bool flip = mthing->options & MTF_OBJECTFLIP;
  fixed_t z = emmy->z;
  // A flipped token is lined up with the top of its carrier, allowing for the token's height at
  // the carrier's scale.
  if (flip) z = FixedWrap(INT64{emmy->z} + emmy->height - FixedMul(mobjinfo[MT_TOKEN].height, emmy->scale));
  mobj_t *token = P_SpawnMobj(emmy->x, emmy->y, z, MT_TOKEN);
  if (!token) return;
  if (flip) Flip(token);
  P_SetTarget(&emmy->tracer, token);
  // Setting destscale together with the scale keeps the token from resizing afterwards.
  token->destscale = emmy->scale;
  P_SetScale(token, emmy->scale);
}

// A boss's record takes the height it stands at: its sector's floor plus
// the option units. The special option makes its death end the level
// instead of opening its arena.
void BossRecord(mobj_t *mobj, mapthing_t *mthing) {
  if (mthing->options & MTF_OBJECTSPECIAL) mobj->flags2 |= MF2_BOSSNOTRAP;
  // This replaces the z that PlacementZ wrote, and counts from the floor even for a boss placed
  // from the ceiling.
  mthing->z = static_cast<INT16>((SectorAt(mthing)->floorheight >> FRACBITS) + OptionUnits(mthing));
}

// An axis or axis transfer: its mare from the extra value, its options kept
// in health; an axis takes its radius from the angle.
void AxisSetUp(mobj_t *mobj, const mapthing_t *mthing) {
  const UINT16 options = mthing->options;
  mobj->threshold = mthing->extrainfo > 7 ? 7 : mthing->extrainfo;
  mobj->flags2 |= MF2_AXIS;
  mobj->health = options;
  if (mobj->type == MT_AXIS) {
    // AmbushOption leaves axes alone, so on an axis MF_AMBUSH reflects this bit and not the
    // ordinary ambush option.
    if (options & 0x4000) mobj->flags |= MF_AMBUSH;
    if (mthing->angle > 0) {
      // Only the low 14 bits count, so the radius is at most 16383 units.
      mobj->radius = Units(mthing->angle & 0x3FFF);
      P_BlockOrderMoved(mobj);
    }
  }
}

// An emerald hunt piece: the special option lets it fall; otherwise it
// carries a token. Its health is the bit of the next token.
void EmmySetUp(mobj_t *mobj, const mapthing_t *mthing) {
  if (mthing->options & MTF_OBJECTSPECIAL)
    mobj->flags &= ~(MF_NOGRAVITY | MF_NOCLIPHEIGHT);
  else
    SpawnToken(mobj, mthing);
  // PassesFilters has already moved tokenbits past this token, hence the minus one: after the
  // count reaches 5, the health is 1 << 4 = 16. The mask keeps the shift in range when object
  // placement skips the filter and the count may still be 0.
  mobj->health = static_cast<INT32>(1u << ((tokenbits - 1) & 31));
}

// The dreadnought with the ambush option raises its electric barrier, twice
// its size, facing the record's angle.
void DreadnoughtBarrier(mobj_t *mobj, const mapthing_t *mthing) {
  if (!(mthing->options & MTF_AMBUSH)) return;
  mobj_t *barrier = P_SpawnMobj(mobj->x, mobj->y, mobj->z, MT_DREADNOUGHT_ELECTRIC_BARRIER);
  if (!barrier) return;
  P_SetTarget(&barrier->target, mobj);
  // The angle is read from the record because CommonTail sets the object's own angle only after
  // this step.
  barrier->angle = FixedAngle(Units(mthing->angle));
  const fixed_t doubled = FixedWrap(INT64{mobj->scale} * 2);
  barrier->destscale = doubled;
  P_SetScale(barrier, doubled);
}

// A star post's number comes from its angle; each number counts once.
void StarPostNumber(mobj_t *mobj, const mapthing_t *mthing) {
  // Whole turns select the number and the rest is left for the facing: 45 is post 1, and 765 is
  // post 3 facing 45 degrees.
  mobj->health = mthing->angle / 360 + 1;
  if (!StarPostNumberTaken(mobj, mobj->health)) numstarposts++;
}

// The special option makes a spike blink with the angle as its period; the
// ambush option (outside recording) makes it solid.
void SpikeSetUp(mobj_t *mobj, const mapthing_t *mthing) {
  const UINT16 options = mthing->options;
  if (options & MTF_OBJECTSPECIAL) {
    mobj->flags &= ~MF_SCENERY;
    mobj->fuse = mthing->angle + mobj->info->speed;
  }
  if ((options & MTF_AMBUSH) && !metalrecording) {
    // MF_NOBLOCKMAP may only change while the spike is unlinked, so that linking it again enters
    // it in the blockmap, where other objects can collide with it.
    P_UnsetThingPosition(mobj);
    mobj->flags &= ~(MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIPHEIGHT);
    mobj->flags |= MF_SOLID;
    P_SetThingPosition(mobj);
  }
}

// A tumbleweed with the ambush option starts rolling: up, and either way
// along x and y.
void TumbleweedRolls(mobj_t *mobj, const mapthing_t *mthing) {
  if (!(mthing->options & MTF_AMBUSH)) return;
  const fixed_t push = FixedMul(Units(16), mobj->scale);
  mobj->momz = AddWrap(mobj->momz, push);
  // P_Random is drawn once for x and then once for y. Adding, dropping or swapping a draw would
  // shift the sequence for everything that uses it later.
  mobj->momx = AddWrap(mobj->momx, (P_Random() & 1) ? push : -INT64{push});
  mobj->momy = AddWrap(mobj->momy, (P_Random() & 1) ? push : -INT64{push});
}

// A gravity well keeps its options in health; in a special stage it takes
// its colour's look.
void GravityWellSetUp(mobj_t *mobj, const mapthing_t *mthing) {
  const UINT16 options = mthing->options;
  // Ambush counts 1 and special 2, so both together give 3.
  mobj->health = ((options & MTF_AMBUSH) ? 1 : 0) | ((options & MTF_OBJECTSPECIAL) ? 2 : 0);
  if (G_IsSpecialStage(gamemap)) P_SetMobjState(mobj, mobj->type == MT_PUSH ? S_GRAVWELLGREEN : S_GRAVWELLRED);
}

// What a type takes from its record once its own set-up has run.
void TypeRecord(mobj_t *mobj, mapthing_t *mthing) {
  switch (mobj->type) {
    case MT_AXIS: case MT_AXISTRANSFER: case MT_AXISTRANSFERLINE: AxisSetUp(mobj, mthing); break;
    case MT_SUPERRINGBOX: nummaprings += 10; break;
    case MT_EMMY: EmmySetUp(mobj, mthing); break;
    case MT_DREADNOUGHT: DreadnoughtBarrier(mobj, mthing); break;
    case MT_STARPOST: StarPostNumber(mobj, mthing); break;
    case MT_SPIKE: SpikeSetUp(mobj, mthing); break;
    case MT_LITTLETUMBLEWEED: case MT_BIGTUMBLEWEED: TumbleweedRolls(mobj, mthing); break;
    case MT_REDFLAG:
      P_SetTarget(&redflag, mobj);
      rflagpoint = mthing;
      break;
    case MT_BLUEFLAG:
      P_SetTarget(&blueflag, mobj);
      bflagpoint = mthing;
      break;
    case MT_PUSH: case MT_PULL: GravityWellSetUp(mobj, mthing); break;
    default: break;
  }
}

// The ambush option: a classic pushable with the special option too;
// otherwise diagonal springs turn a little further, flight-mode items become
// plain items, pushables become platforms to stand on, and everything but
// axes, bumpers, star posts and monitors not in the list waits in ambush.
// False when the object was removed on the way.
bool AmbushOption(mobj_t *mobj, const mapthing_t *mthing, bool &specialrule) {
  if (!(mthing->options & MTF_AMBUSH)) return true;
  if ((mobj->flags & MF_PUSHABLE) && (mthing->options & MTF_OBJECTSPECIAL)) {
    mobj->flags2 |= MF2_CLASSICPUSH;
    specialrule = false;
    return true;
  }
  // The turn is added to the angle that CommonTail has just set from the record, so it must come
  // after that assignment.
  if (mobj->type == MT_YELLOWDIAG || mobj->type == MT_REDDIAG) mobj->angle += ANGLE_22h;
  if (mobj->flags & MF_ZELKINITEM) {
    mobj->flags &= ~MF_ZELKINITEM;
    mobj->flags |= MF_SPECIAL;
    P_SetMobjState(mobj, static_cast<statenum_t>(mobj->info->seestate));
    // A state change can remove the object, so it must not be touched again without this check.
    if (P_MobjWasRemoved(mobj)) return false;
  }
  if (mobj->flags & MF_PUSHABLE) {
    mobj->flags2 |= MF2_STANDONME;
    mobj->flags &= ~MF_PUSHABLE;
  }
  // The lists are checked against the record's number, not the object's type, so a monitor swapped
  // by PassesFilters still follows the rules of the kind placed on the map.
  const INT32 t = mthing->type;
  const bool monitor = mobj->flags & MF_MONITOR;
  const bool noambush =
      monitor ? !InMonitorList(t)
              : (IsThingOf(t, MT_AXIS) || IsThingOf(t, MT_AXISTRANSFER) || IsThingOf(t, MT_AXISTRANSFERLINE) ||
                 IsThingOf(t, MT_ZELKINBUMPER) || IsThingOf(t, MT_STARPOST));
  if (!noambush) mobj->flags |= MF_AMBUSH;
  return true;
}

// The special option: listed monitors and flight-mode items become strong
// boxes, pushables slide and bounce.
void SpecialOption(mobj_t *mobj, const mapthing_t *mthing) {
  if (!(mthing->options & MTF_OBJECTSPECIAL)) return;
  // When the ambush option is also set, AmbushOption has already cleared MF_ZELKINITEM, so such an
  // item does not become a strong box.
  if (((mobj->flags & MF_MONITOR) && InMonitorList(mthing->type)) || (mobj->flags & MF_ZELKINITEM))
    mobj->flags2 |= MF2_STRONGBOX;
  if (mobj->flags & MF_PUSHABLE) {
    mobj->flags2 |= MF2_SLIDEPUSH;
    mobj->flags |= MF_BOUNCE;
  }
}

// Flags and links every placed object gets from its record.
void CommonTail(mobj_t *mobj, mapthing_t *mthing) {
  if (mobj->flags & MF_BOSS) BossRecord(mobj, mthing);
  TypeRecord(mobj, mthing);
  if (P_MobjWasRemoved(mobj)) return;

  mobj->angle = FixedAngle(Units(mthing->angle));

  bool specialrule = true;
  if (!AmbushOption(mobj, mthing, specialrule)) return;
  if (specialrule) SpecialOption(mobj, mthing);

  if (mthing->options & MTF_OBJECTFLIP) Flip(mobj);
  mthing->mobj = mobj;
}

}  // namespace

// Gives the first match in the object list, or null when the sequence has no point of that number.
mobj_t *P_FindTubeWaypoint(INT32 sequence, INT32 number) {
  mobj_t *found = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (IsTubeWaypoint(mo, sequence) && mo->health == number) found = mo;
    return !found;
  });
  return found;
}

mobj_t *P_HighestTubeWaypoint(INT32 sequence) {
  mobj_t *best = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    // The strict comparison keeps the earlier point when two share the highest number.
    if (IsTubeWaypoint(mo, sequence) && (!best || mo->health > best->health)) best = mo;
  });
  return best;
}

void P_SpawnMapThing(mapthing_t *mthing) {
  if (!mthing || mthing->type == 0) return;
  // Object placement skips the start records and the filters, so a ring number is spawned here as
  // an ordinary thing.
  if (!objectplacing && TakeStartOrRing(mthing)) return;

  mobjtype_t type = TypeOfThing(mthing->type);
  if (type == NUMMOBJTYPES) {
    if (mthing->type == 3328) return;
    CONS_Alert(CONS_WARNING, "Unknown thing type %d placed at (%d, %d)\n", mthing->type, mthing->x, mthing->y);
    type = MT_UNKNOWN;
  }

  if (!objectplacing && !PassesFilters(mthing, type)) return;

  const fixed_t z = PlacementZ(mthing, type);
  mobj_t *mobj = P_SpawnMobj(Units(mthing->x), Units(mthing->y), z, type);
  if (!mobj) return;
  mobj->spawnpoint = mthing;

  // TypeSetUp can change states, and a removed object must not reach CommonTail.
  if (!TypeSetUp(mobj, mthing) || P_MobjWasRemoved(mobj)) return;
  CommonTail(mobj, mthing);
}

// ---------------------------------------------------------------------------
// Rings, coins, wings, hoops and ring patterns

namespace {

// The blue-ball and wing variants need both the special stage and the flight rules.
bool ZelkinSpecialStage() { return G_IsSpecialStage(gamemap) && useZelkinSS; }

// In ultimate mode rings exist only in special stages and flight levels.
bool RingsAllowed() { return !ultimatemode || G_IsSpecialStage(gamemap) || (maptol & TOL_ZELKIN); }

void WingLook(mobj_t *wing) {
  if (ZelkinSpecialStage())
    P_SetMobjState(wing, static_cast<statenum_t>(wing->info->meleestate));
  else if (maptol & TOL_XMAS)
    P_SetMobjState(wing, static_cast<statenum_t>(wing->info->seestate));
}

mobjtype_t PatternRingType() { return ZelkinSpecialStage() ? MT_BLUEBALL : MT_RING; }

// A point of a vertical circle, turned by two rotations.
vector_t RingPoint(INT32 fineangle, fixed_t radius, const matrix_t &first, const matrix_t &second) {
  // The circle starts in the x-z plane with y at 0. The fourth component is 1.0, as 4x4 matrices
  // expect. Each result is copied out of the returned pointer before the next call.
  vector_t v{FixedMul(finecosine[fineangle & FINEMASK], radius), 0,
             FixedMul(finesine[fineangle & FINEMASK], radius), FRACUNIT};
  v = *VectorMatrixMultiply(v, first);
  return *VectorMatrixMultiply(v, second);
}

mobj_t *SpawnLowered(fixed_t x, fixed_t y, fixed_t z, mobjtype_t type) {
  mobj_t *mo = P_SpawnMobj(x, y, z, type);
  // The position given is the wanted centre, so the object drops by half its height. That height
  // is known only once it has spawned.
  if (mo) mo->z = FixedWrap(INT64{mo->z} - mo->height / 2);
  return mo;
}

// Appends an object to a hoop's hnext/hprev chain.
void Chain(mobj_t *&last, mobj_t *mo) {
  if (last) {
    P_SetTarget(&last->hnext, mo);
    P_SetTarget(&mo->hprev, last);
  }
  last = mo;
}

void SpawnHoop(mapthing_t *mthing, bool sized) {
  const sector_t *sec = SectorAt(mthing);
  const fixed_t x = Units(mthing->x), y = Units(mthing->y);
  // A sized hoop uses the low four option bits for its size, so its height comes from the bits
  // above them; the plain hoop takes the whole field as height.
  const fixed_t height = sized ? Units(OptionUnits(mthing)) : Units(mthing->options);

  mobj_t *centre = P_SpawnMobj(x, y, height, MT_HOOPCENTER);
  if (!centre) return;
  centre->spawnpoint = mthing;
  P_UnsetThingPosition(centre);
  centre->z = FixedWrap(INT64{sec->floorheight} + height - centre->height / 2);
  P_SetThingPosition(centre);
  const fixed_t cz = AddWrap(sec->floorheight, height);

  // Low byte: the turn in 256ths of a circle; high byte (signed): the tilt
  // in degrees.
  const INT32 turn = mthing->angle & 0xFF;
  const INT32 tilt = static_cast<INT8>((mthing->angle >> 8) & 0xFF);
  // An angle of 0x1E40 has the low byte 64, a turn of 64 * 360 / 256 = 90 degrees, and the high
  // byte 30, a tilt of 30 degrees.
  centre->movedir = turn * 360 / 256;
  centre->movecount = tilt;

  INT32 n = 32;
  // Sizes 0 to 15 give 8 to 68 segments, four more for each step.
  if (sized) n = (mthing->options & 15) * 4 + 8;
  centre->extravalue1 = n;
  // The hoop's radius divided by 12. For n = 24 the radius is 96 and the result 8, the same as the
  // plain hoop's fixed value.
  centre->extravalue2 = sized ? FixedDiv(Units(4 * n), Units(12)) : 8 * FRACUNIT;

  const matrix_t rx = *RotateXMatrix(FixedAngle(Units(centre->movedir)));
  const matrix_t rz = *RotateZMatrix(FixedAngle(Units(centre->movecount)));

  mobj_t *last = nullptr;
  const fixed_t radius = Units(sized ? 4 * n : 96);
  for (INT32 i = 0; i < n; ++i) {
    // The step divides the 8192 fine angles among the segments; 32 segments of 256 close the
    // circle exactly. Counts that do not divide evenly leave a small gap at the end: 12 * 682 =
    // 8184.
    const vector_t p = RingPoint(sized ? i * (8192 / n) : 256 * i, radius, rx, rz);
    mobj_t *seg = SpawnLowered(AddWrap(x, p.x), AddWrap(y, p.y), AddWrap(cz, p.z), MT_HOOP);
    if (!seg) continue;
    P_SetTarget(&seg->target, centre);
    seg->fuse = 0;
    Chain(last, seg);
    if (maptol & TOL_XMAS) P_SetMobjState(seg, static_cast<statenum_t>(seg->info->seestate + (i & 1)));
  }

  auto collisionCircle = [&](INT32 count, fixed_t r, INT32 step) {
    for (INT32 i = 0; i < count; ++i) {
      const vector_t p = RingPoint(i * step, r, rx, rz);
      if (mobj_t *c = SpawnLowered(AddWrap(x, p.x), AddWrap(y, p.y), AddWrap(cz, p.z), MT_HOOPCOLLIDE))
        Chain(last, c);
    }
  };
  if (!sized) {
    collisionCircle(16, Units(32), 512);
    collisionCircle(16, Units(64), 512);
    return;
  }
  // Fills the inside with ever smaller rings of collision objects. From 68 segments the counts run
  // 52, 36, 20, 10, 5, and from 8 there is a single ring of 4. The radius follows the count at 4
  // units each.
  do {
    n = n < 32 ? n / 2 : n - 16;
    if (n > 0) collisionCircle(n, Units(4 * n), 8192 / n);
  } while (n > 7);
}

void FinishSingle(mobj_t *mobj, mapthing_t *mthing) {
  // Single rings and wings are flagged whatever the record says, while ring lines copy the option.
  mobj->flags |= MF_AMBUSH;
  mobj->angle = FixedAngle(Units(mthing->angle));
  mthing->mobj = mobj;
}

void SpawnWing(mapthing_t *mthing) {
  const sector_t *sec = SectorAt(mthing);
  const fixed_t z = AddWrap(sec->floorheight, Units(OptionUnits(mthing)));
  mthing->z = static_cast<INT16>(z >> FRACBITS);
  mobj_t *wing = P_SpawnMobj(Units(mthing->x), Units(mthing->y), z, MT_ZELKINWING);
  if (!wing) return;
  wing->spawnpoint = mthing;
  // The look can change the state and so remove the wing, hence the check before it is finished.
  WingLook(wing);
  if (P_MobjWasRemoved(wing)) return;
  FinishSingle(wing, mthing);
}

void SpawnSingleRing(mapthing_t *mthing) {
  if (!RingsAllowed()) return;
  mobjtype_t type = MT_RING;
  switch (mthing->type) {
    // The two team numbers become plain rings outside CTF and do not turn into blue balls in a
    // flight special stage, unlike the default case.
    case 309: type = gametype == GT_CTF ? MT_BLUETEAMRING : MT_RING; break;
    case 308: type = gametype == GT_CTF ? MT_REDTEAMRING : MT_RING; break;
    case 1800: type = MT_COIN; break;
    default: type = ZelkinSpecialStage() ? MT_BLUEBALL : MT_RING; break;
  }
  const sector_t *sec = SectorAt(mthing);
  // The ambush option raises the item by 24 units, so an offset of 16 gives 40. On a flipped ring
  // the lift is measured down from the ceiling.
  const INT64 lift = INT64{Units(OptionUnits(mthing))} + ((mthing->options & MTF_AMBUSH) ? Units(24) : 0);
  const bool flip = mthing->options & MTF_OBJECTFLIP;
  const fixed_t z = flip ? FixedWrap(INT64{sec->ceilingheight} - mobjinfo[type].height - lift)
                         : FixedWrap(INT64{sec->floorheight} + lift);
  mthing->z = static_cast<INT16>(z >> FRACBITS);
  mobj_t *ring = P_SpawnMobj(Units(mthing->x), Units(mthing->y), z, type);
  if (!ring) return;
  ring->spawnpoint = mthing;
  if (flip) Flip(ring);
  FinishSingle(ring, mthing);
}

// 600..603: columns and rising diagonals of rings.
void SpawnRingLine(mapthing_t *mthing) {
  const INT32 t = mthing->type;
  const bool diagonal = t >= 602;
  const INT32 count = t == 603 ? 10 : 5;
  const fixed_t spacing = Units(t == 601 ? 128 : 64);
  const mobjtype_t type = PatternRingType();
  const sector_t *sec = SectorAt(mthing);
  const fixed_t units = Units(OptionUnits(mthing));
  const bool flip = mthing->options & MTF_OBJECTFLIP;
  // The direction snaps down to an eighth of a circle: 100 / 45 = 2, which is 90 degrees. The mask
  // also handles negative angles, as -45 gives -1 and then 7, or 315 degrees.
  const angle_t dir = static_cast<angle_t>((mthing->angle / 45) & 7) * ANGLE_45;

  fixed_t x = Units(mthing->x), y = Units(mthing->y);
  // Counting from 1 puts the first ring one spacing away from the floor or ceiling, and on a
  // diagonal one step to the side as well. Number 600 with no offset gives heights of 64, 128,
  // 192, 256 and 320.
  for (INT32 k = 1; k <= count; ++k) {
    if (diagonal) {
      x = AddWrap(x, FixedMul(spacing, finecosine[dir >> ANGLETOFINESHIFT]));
      y = AddWrap(y, FixedMul(spacing, finesine[dir >> ANGLETOFINESHIFT]));
    }
    const INT64 rise = INT64{units} + INT64{k} * spacing;
    const fixed_t z = flip ? FixedWrap(INT64{sec->ceilingheight} - mobjinfo[type].height - rise)
                           : FixedWrap(INT64{sec->floorheight} + rise);
    mobj_t *ring = P_SpawnMobj(x, y, z, type);
    if (!ring) continue;
    if (flip) Flip(ring);
    ring->angle = FixedAngle(Units(mthing->angle));
    if (mthing->options & MTF_AMBUSH) ring->flags |= MF_AMBUSH;
  }
}

// 604..609: vertical circles of rings, wings or both, facing the angle.
void SpawnRingCircle(mapthing_t *mthing) {
  const INT32 t = mthing->type;
  // Odd numbers are the big circles: 605 has 16 objects at radius 192, 604 has 8 at 96.
  const bool big = t & 1;
  const INT32 count = big ? 16 : 8;
  const fixed_t radius = Units(big ? 192 : 96);
  const sector_t *sec = SectorAt(mthing);
  const fixed_t x = Units(mthing->x), y = Units(mthing->y);
  const fixed_t cz = AddWrap(sec->floorheight, Units(OptionUnits(mthing)));
  // RingPoint applies two rotations but a circle needs just one, so the first is a turn by zero.
  const matrix_t identity = *RotateXMatrix(0);
  const matrix_t turn = *RotateZMatrix(FixedAngle(Units(mthing->angle)));

  for (INT32 j = 0; j < count; ++j) {
    bool wing = t == 606 || t == 607;
    if (t == 608 || t == 609) wing = j & 1;
    // Shifting before dividing keeps the steps exact: j = 3 of 8 gives 3072, which is 135 degrees.
    const vector_t p = RingPoint((j << 13) / count, radius, identity, turn);
    mobj_t *mo = SpawnLowered(AddWrap(x, p.x), AddWrap(y, p.y), AddWrap(cz, p.z),
                              wing ? MT_ZELKINWING : PatternRingType());
    if (mo && wing) WingLook(mo);
  }
}

}  // namespace

void P_SpawnHoopsAndRings(mapthing_t *mthing) {
  if (!mthing) return;
  switch (mthing->type) {
    case 1705: SpawnHoop(mthing, false); return;
    case 1713: SpawnHoop(mthing, true); return;
    case 1706: SpawnWing(mthing); return;
    case 300: case 308: case 309: case 1800: SpawnSingleRing(mthing); return;
    default: break;
  }
  // The ring rule is checked here for patterns and in SpawnSingleRing for single rings and coins.
  // Hoops and wings are built without it.
  if (mthing->type < 600 || mthing->type > 609 || !RingsAllowed()) return;
  if (mthing->type <= 603)
    SpawnRingLine(mthing);
  else
    SpawnRingCircle(mthing);
}

// ---------------------------------------------------------------------------
// Item respawns

namespace {

// The item comes back at its record's place, by the floor and ceiling its
// spawn found for it: whatever the spawn decided the object stands on is
// where the record's height counts from.
void RespawnItem(mapthing_t *mthing) {
  mobjtype_t type = TypeOfThing(mthing->type);
  if (type == NUMMOBJTYPES) return;
  if (gametype != GT_CTF && (type == MT_REDTEAMRING || type == MT_BLUETEAMRING)) type = MT_RING;
  const bool flip = mthing->options & MTF_OBJECTFLIP;
  // The item is spawned against the floor or ceiling first so that floorz and ceilingz are filled
  // in; its final height is worked out from them below.
  mobj_t *mo = P_SpawnMobj(Units(mthing->x), Units(mthing->y), flip ? ONCEILINGZ : ONFLOORZ, type);
  if (!mo) return;
  mo->spawnpoint = mthing;
  // The facing is rounded to 45-degree steps. A negative angle wraps as unsigned, so -45 becomes
  // 315 degrees.
  mo->angle = static_cast<angle_t>(mthing->angle / 45) * ANGLE_45;

  const bool ringlike = type == MT_RING || type == MT_REDTEAMRING || type == MT_BLUETEAMRING ||
                        type == MT_COIN || P_WeaponOrPanel(type);
  // The extra 24 units apply to the ring-like types listed above; for anything else the ambush
  // option does not change the height.
  const INT64 lift = INT64{Units(OptionUnits(mthing))} + ((ringlike && (mthing->options & MTF_AMBUSH)) ? Units(24) : 0);
  if (flip) {
    mo->z = FixedWrap(INT64{mo->ceilingz} - lift - mobjinfo[type].height);
    Flip(mo);
  } else {
    mo->z = FixedWrap(INT64{mo->floorz} + lift);
  }
  // The spawn marked it on the ground; lifted, it is not.
  if (mo->z != mo->floorz) mo->eflags &= ~MFE_ONGROUND;
}

}  // namespace

void P_RespawnSpecials() {
  if (!(netgame || multiplayer) || gametype == GT_COOP || !cv_itemrespawn.value || G_IsSpecialStage(gamemap))
    return;
  // The queue is a ring buffer whose tail is the next entry to handle, and equal indexes mean it
  // is empty.
  if (iquehead == iquetail) return;
  // The setting is in seconds. Only the entry at the tail is tested, so while it is still waiting
  // nothing behind it comes back either.
  if (leveltime - itemrespawntime[iquetail] < static_cast<tic_t>(cv_itemrespawntime.value) * TICRATE) return;

  // At most one item returns per call. An empty slot is stepped over, and so is a record that
  // could not be spawned, so neither can block the queue.
  if (mapthing_t *mthing = itemrespawnque[iquetail]) RespawnItem(mthing);
  // Wrapping with a mask works only while ITEMQUESIZE is a power of two.
  iquetail = (iquetail + 1) & (ITEMQUESIZE - 1);
}
