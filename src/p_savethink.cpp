// The thinker part of the world archive: object numbering, the map object
// difference record, the special thinkers' records, the reader that
// rebuilds the thinker list and the fix-up of object references.
#include "p_savethink.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "info.h"
#include "m_cursor.h"
#include "p_ceiling.h"
#include "p_elevator.h"
#include "p_floor.h"
#include "p_lights.h"
#include "p_lineexec.h"
#include "p_mapthing.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjthink.h"
#include "p_polymove.h"
#include "p_pusher.h"
#include "p_saveg_internal.h"
#include "p_scroll.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_areatrigger.h"
#include "p_ffloorbehave.h"
#include "p_laser.h"
#include "p_retroblock.h"
#include "p_spikes.h"
#include "r_data.h"
#include "r_defs.h"
#include "r_state.h"
#include "r_things.h"
#include "tables.h"
#include "z_zone.h"

namespace {

// ---- Map object record bits.

enum : UINT32 {
  // Each MD_ bit says that the field of that name follows in the record. The bit values and the
  // field order are the archive format, and the two orders differ: the type goes before the
  // position and flags2 right after flags. A changed value or order therefore needs the same
  // change in P_NetArchiveMobj and ReadMobj.
  MD_SPAWNPOINT = 0x01,
  MD_POS = 0x02,
  MD_TYPE = 0x04,
  MD_MOM = 0x08,
  MD_RADIUS = 0x10,
  MD_HEIGHT = 0x20,
  MD_FLAGS = 0x40,
  MD_HEALTH = 0x80,
  MD_RTIME = 0x100,
  MD_STATE = 0x200,
  MD_TICS = 0x400,
  MD_SPRITE = 0x800,
  MD_FRAME = 0x1000,
  MD_EFLAGS = 0x2000,
  MD_PLAYER = 0x4000,
  MD_MOVEDIR = 0x8000,
  MD_MOVECOUNT = 0x10000,
  MD_THRESHOLD = 0x20000,
  MD_LASTLOOK = 0x40000,
  MD_TARGET = 0x80000,
  MD_TRACER = 0x100000,
  MD_FRICTION = 0x200000,
  MD_MOVEFACTOR = 0x400000,
  MD_FLAGS2 = 0x800000,
  MD_FUSE = 0x1000000,
  MD_WATERTOP = 0x2000000,
  MD_WATERBOTTOM = 0x4000000,
  MD_SCALE = 0x8000000,
  MD_DSCALE = 0x10000000,
  // The two flag bits have no field behind them. The bit itself tells the reader which object
  // becomes blueflag or redflag.
  MD_BLUEFLAG = 0x20000000,
  MD_REDFLAG = 0x40000000,
  // Says that the 16-bit MD2_ word follows; the writer sets it exactly when that word is not zero.
  MD_MORE = 0x80000000,
};
enum : UINT16 {
  MD2_CUSVAL = 0x01,
  MD2_CVMEM = 0x02,
  MD2_SKIN = 0x04,
  MD2_COLOR = 0x08,
  MD2_SCALESPEED = 0x10,
  MD2_EXTVAL1 = 0x20,
  MD2_EXTVAL2 = 0x40,
  MD2_HNEXT = 0x80,
  MD2_HPREV = 0x100,
};

// The map-thing types that spawn a whole hoop; a hoop travels as its
// centre's map thing.
constexpr UINT16 HOOP_THINGS[] = {1705, 1713};
// A hoop already flown through.
constexpr INT32 HOOP_PASSED = 4242;

// Hoop parts get no number and no record of their own. The centre alone stands for the hoop, as a
// map thing from which the reader spawns all the parts again.
bool IsHoopPart(mobjtype_t type) { return type == MT_HOOP || type == MT_HOOPCOLLIDE || type == MT_HOOPCENTER; }

// Tells the reader that a record is a hoop centre, which ends after its map-thing index and has
// none of the usual trailing fields.
bool IsHoopThing(const mapthing_t *mt) {
  for (UINT16 t : HOOP_THINGS)
    if (mt->type == t) return true;
  return false;
}

// Objects are told from other thinkers by their function pointer, so a thinker whose function is
// no longer P_MobjThinker is not taken for an object. The casts to mobj_t that follow this test
// rely on thinker being the first member.
bool IsMobj(const thinker_t *th) { return th->function == P_MobjThinker; }

// ---- Special thinker classes.

enum class record_e {
  // One value per record layout, not per thinker: tags 8, 9 and 12 are different thinkers but
  // share the elevator layout. A new layout needs a case in WriteSpecial, ReadSpecial and
  // RecordSize, and in RecordSector and NeedsSector when it works on a sector.
  ceiling,
  floor,
  lightning,
  strobe,
  glow,
  fire,
  levelspecial,
  elevator,
  scroll,
  friction,
  pusher,
  laserflash,
  disappear,
  lightfade,
  executor,
  polyrotate,
  polymove,
  polywaypoint,
  polydoorslide,
  polydoorswing,
  polyflag,
};

// The sector slots a record's first sector takes on reading.
enum : UINT8 { SLOT_FLOOR = 1, SLOT_CEILING = 2, SLOT_LIGHT = 4 };

// Ties an archive tag to the thinker function, the layout of its record and the SLOT_ bits of the
// sector pointers it takes over on reading. The tag is what the archive stores, so renumbering one
// changes the format.
struct thinkerclass_t {
  UINT8 tag;
  thinkfunc_t function;
  record_e record;
  UINT8 slots;
};

// Every special thinker the game has, by its class tag. Tags not listed
// belong to thinkers this build does not make; the reader refuses them.
const thinkerclass_t THINKERCLASSES[] = {
    {1, T_MoveCeiling, record_e::ceiling, SLOT_CEILING},
    {2, T_MoveFloor, record_e::floor, SLOT_FLOOR},
    {3, T_LightningFlash, record_e::lightning, SLOT_LIGHT},
    {4, T_StrobeFlash, record_e::strobe, SLOT_LIGHT},
    {5, T_Glow, record_e::glow, SLOT_LIGHT},
    {6, T_FireFlicker, record_e::fire, SLOT_LIGHT},
    {7, T_StomperSector, record_e::levelspecial, SLOT_FLOOR | SLOT_CEILING},
    {8, T_CameraScanner, record_e::elevator, 0},
    {9, T_MoveElevator, record_e::elevator, SLOT_FLOOR | SLOT_CEILING},
    {10, T_ContinuousFalling, record_e::levelspecial, SLOT_FLOOR | SLOT_CEILING},
    {11, T_BounceBlob, record_e::levelspecial, SLOT_CEILING},
    {12, T_StartCrumble, record_e::elevator, SLOT_FLOOR},
    {13, T_RetroBlock, record_e::levelspecial, SLOT_FLOOR | SLOT_CEILING},
    {14, T_SpikeSector, record_e::levelspecial, 0},
    {15, T_FloatSector, record_e::levelspecial, 0},
    {17, T_CrushCeiling, record_e::ceiling, SLOT_CEILING},
    {18, T_Scroll, record_e::scroll, 0},
    {19, T_Friction, record_e::friction, 0},
    {20, T_Pusher, record_e::pusher, 0},
    {21, T_LaserFlash, record_e::laserflash, 0},
    {22, T_LightFade, record_e::lightfade, SLOT_LIGHT},
    {23, T_ExecutorDelay, record_e::executor, 0},
    {24, T_RaiseSector, record_e::levelspecial, 0},
    {25, T_NoEnemiesSector, record_e::levelspecial, 0},
    {26, T_EachTimeThinker, record_e::levelspecial, 0},
    {27, T_Disappear, record_e::disappear, 0},
    {28, T_PolyObjRotate, record_e::polyrotate, 0},
    {29, T_PolyObjMove, record_e::polymove, 0},
    {30, T_PolyObjWaypoint, record_e::polywaypoint, 0},
    {31, T_PolyDoorSlide, record_e::polydoorslide, 0},
    {32, T_PolyDoorSwing, record_e::polydoorswing, 0},
    {33, T_PolyObjFlag, record_e::polyflag, 0},
};

// Used when writing. Null means the thinker has no class, and the writer then leaves it out of the
// archive.
const thinkerclass_t *ClassOfFunction(thinkfunc_t f) {
  for (const thinkerclass_t &c : THINKERCLASSES)
    if (c.function == f) return &c;
  return nullptr;
}

// Used when reading. Null, as for the unlisted tag 16, makes the reader refuse the archive,
// because without a layout it could not tell where the next record starts.
const thinkerclass_t *ClassOfTag(UINT8 tag) {
  for (const thinkerclass_t &c : THINKERCLASSES)
    if (c.tag == tag) return &c;
  return nullptr;
}

// ---- What the reader keeps for the fix-up.

// The object references of one object read, still as numbers.
struct mobjrefs_t {
  // A record may refer to an object that comes later in the archive, so the numbers wait here
  // until every object exists. 0 stands for no reference.
  mobj_t *mo;
  UINT32 target, tracer, hnext, hprev;
};
// Objects by number: slot n - 1 holds object n (numbers are dense).
std::vector<mobj_t *> numbered;
// One entry per object read. Unlike the executor and pusher lists it outlives
// P_NetUnArchiveThinkers, because P_RelinkPointers works through it afterwards.
std::vector<mobjrefs_t> mobjrefs;
// capsule, axis1, axis2, awayviewmobj of each player, as numbers.
std::array<std::array<UINT32, 4>, MAXPLAYERS> playerrefs{};
// The caller of a queued executor, kept as a number because its object may not have been read yet.
struct executorref_t {
  executor_t *executor;
  UINT32 caller;
};
// Filled by ReadSpecial and used up at the end of P_NetUnArchiveThinkers. A record that turns out
// bad must take its entry out again, or the pointer would outlive the freed thinker.
std::vector<executorref_t> executorrefs;
// Pushers of type p_push, whose source is not in the archive and is looked up after the last
// record. The rule for bad records is the same as for executorrefs.
std::vector<pusher_t *> pointpushers;

// ---- Writing.

UINT32 SavePlayer(const player_t *p) {
  // The slot number in players, or ARCHIVE_NOREF for null. ReadElevator turns a number outside the
  // player table back into null.
  return p ? static_cast<UINT32>(p - players) : ARCHIVE_NOREF;
}

// The order is all vars, then line, then sector; ReadLevelSpecial must take them in the same
// order. Nine thinker classes share this record.
void WriteLevelSpecial(ByteWriter &w, const levelspecial_t *ls) {
  for (INT32 v : ls->vars) w.s32(v);
  w.u32(SaveLine(ls->sourceline));
  w.u32(SaveSector(ls->sector));
}

// Field order and widths must match ReadCeiling: type and crush are single bytes, the rest 32-bit
// words.
void WriteCeiling(ByteWriter &w, const moveceiling_t *c) {
  w.u8(static_cast<UINT8>(c->type));
  w.u32(SaveSector(c->sector));
  for (INT32 v : {c->bottomheight, c->topheight, c->speed, c->basespeed, c->delay, c->delaytimer}) w.s32(v);
  w.u8(static_cast<UINT8>(c->crush));
  for (INT32 v : {c->texture, c->direction, c->tag}) w.s32(v);
  // The reader takes this word and drops it; leaving it out on one side would shift every later
  // field.
  w.u32(0);  // reserved
  w.s32(c->origspeed);
  // Here sourceline is a plain line number, not a pointer, so it goes out as a signed word and -1
  // can stand for none.
  w.s32(c->sourceline);
}

// Unlike the ceiling record, crush comes directly after type and before the sector.
void WriteFloor(ByteWriter &w, const movefloor_t *f) {
  w.u8(static_cast<UINT8>(f->type));
  w.u8(static_cast<UINT8>(f->crush));
  w.u32(SaveSector(f->sector));
  for (INT32 v : {f->direction, f->texture, f->destheight, f->speed, f->basespeed, f->delay, f->delaytimer}) w.s32(v);
}

// Holds two sectors, the moved one and the trigger one. The first is what RecordSector later uses
// for the floor and ceiling slots.
void WriteElevator(ByteWriter &w, const moveelevator_t *e) {
  w.u8(static_cast<UINT8>(e->type));
  w.u32(SaveSector(e->sector));
  w.u32(SaveSector(e->triggersector));
  for (INT32 v : {e->direction, e->floordest, e->ceilingdest, e->speed, e->basespeed, e->wentdown, e->wentup,
                  e->crush, e->delay, e->delaytimer, e->floorwas, e->ceilingwas})
    w.s32(v);
  w.u32(SavePlayer(e->player));
  w.u32(SaveLine(e->sourceline));
}

// Writes the fields after the tag byte. Each cast trusts the class table: record must be the
// layout that belongs to the thinker's function, and the thinker must be the first member of the
// structure.
void WriteSpecial(ByteWriter &w, const thinker_t *th, record_e record) {
  switch (record) {
    case record_e::ceiling: return WriteCeiling(w, reinterpret_cast<const moveceiling_t *>(th));
    case record_e::floor: return WriteFloor(w, reinterpret_cast<const movefloor_t *>(th));
    case record_e::levelspecial: return WriteLevelSpecial(w, reinterpret_cast<const levelspecial_t *>(th));
    case record_e::elevator: return WriteElevator(w, reinterpret_cast<const moveelevator_t *>(th));
    case record_e::lightning: {
      const auto *l = reinterpret_cast<const lightningflash_t *>(th);
      w.u32(SaveSector(l->sector));
      w.s32(l->flashlevel);
      w.s32(l->restorelevel);
      return;
    }
    case record_e::strobe: {
      const auto *s = reinterpret_cast<const strobeflash_t *>(th);
      w.u32(SaveSector(s->sector));
      for (INT32 v : {s->counter, s->darklevel, s->brightlevel, s->darktime, s->brighttime}) w.s32(v);
      return;
    }
    case record_e::glow: {
      const auto *g = reinterpret_cast<const glow_t *>(th);
      w.u32(SaveSector(g->sector));
      for (INT32 v : {g->darklevel, g->brightlevel, g->direction, g->step}) w.s32(v);
      return;
    }
    case record_e::fire: {
      const auto *f = reinterpret_cast<const fireflicker_t *>(th);
      w.u32(SaveSector(f->sector));
      for (INT32 v : {f->counter, f->period, f->brightlevel, f->darklevel}) w.s32(v);
      return;
    }
    case record_e::laserflash: {
      const auto *l = reinterpret_cast<const laserflash_t *>(th);
      w.u32(SaveSector(l->sector));
      w.u32(SaveSector(l->controlsector));
      w.u32(SaveLine(l->sourceline));
      return;
    }
    // visible is widened to a whole 32-bit word holding 0 or 1, and the reader takes any non-zero
    // word as true.
    case record_e::disappear: {
      const auto *d = reinterpret_cast<const disappear_t *>(th);
      for (INT32 v : {d->appeartime, d->disappeartime, d->offset, d->timer, d->affectee, d->sourceline}) w.s32(v);
      w.s32(d->visible ? 1 : 0);
      return;
    }
    case record_e::lightfade: {
      const auto *f = reinterpret_cast<const lightfade_t *>(th);
      w.u32(SaveSector(f->sector));
      w.s32(f->destlevel);
      w.s32(f->step);
      return;
    }
    // affectee goes out before type although its meaning depends on type, so the reader has to
    // hold it back until the type is known.
    case record_e::scroll: {
      const auto *s = reinterpret_cast<const scroll_t *>(th);
      for (INT32 v : {s->dx, s->dy, s->affectee, s->control, s->lastheight, s->accdx, s->accdy})
        w.s32(v);
      w.s32(s->accelerate ? 1 : 0);
      w.s32(s->exclusive ? 1 : 0);
      w.u8(static_cast<UINT8>(s->type));
      return;
    }
    case record_e::friction: {
      const auto *f = reinterpret_cast<const friction_t *>(th);
      for (INT32 v : {f->friction, f->movefactor, f->affectee, f->referrer}) w.s32(v);
      w.u8(f->fromfof);
      return;
    }
    // The source object of a point pusher is not written; the reader finds it again from the
    // affected sector.
    case record_e::pusher: {
      const auto *p = reinterpret_cast<const pusher_t *>(th);
      w.u8(static_cast<UINT8>(p->type));
      for (INT32 v : {p->xmag, p->ymag, p->magnitude, p->radius, p->x, p->y, p->z, p->affectee}) w.s32(v);
      w.u8(p->fromfof);
      w.s32(p->referrer);
      w.s32(p->exclusive ? 1 : 0);
      w.s32(p->slider ? 1 : 0);
      return;
    }
    // The caller goes out as its archive number, 0 for none, so P_NumberMobjs must have run before
    // this is written.
    case record_e::executor: {
      const auto *e = reinterpret_cast<const executor_t *>(th);
      w.u32(SaveLine(e->line));
      w.u32(P_MobjArchiveNumber(e->caller));
      w.s32(e->timer);
      return;
    }
    case record_e::polyrotate: {
      const auto *p = reinterpret_cast<const polyobjrotate_t *>(th);
      for (INT32 v : {p->id, p->speed, p->distance}) w.s32(v);
      return;
    }
    case record_e::polymove: {
      const auto *p = reinterpret_cast<const polyobjmove_t *>(th);
      for (INT32 v : {p->id, p->speed, p->momx, p->momy, p->distance, p->angle}) w.s32(v);
      return;
    }
    // The constant 0 in fourth place fills a reserved word, which the reader skips between
    // amplitude and phase.
    case record_e::polyflag: {
      const auto *p = reinterpret_cast<const polyobjflag_t *>(th);
      for (INT32 v : {p->id, p->step, p->amplitude, 0, p->phase, p->direction}) w.s32(v);
      return;
    }
    // The four switches are single bytes between two runs of 32-bit words, so neither their place
    // nor their width may change on one side alone.
    case record_e::polywaypoint: {
      const auto *p = reinterpret_cast<const polyobjwaypoint_t *>(th);
      for (INT32 v : {p->id, p->speed, p->sequence, p->pointnum, p->direction}) w.s32(v);
      for (UINT8 v : {p->returns, p->wraps, p->loops, p->stopping}) w.u8(v);
      for (INT32 v : {p->diffx, p->diffy, p->diffz}) w.s32(v);
      return;
    }
    // The three angles are unsigned words, apart from the signed run before them; the reader has
    // the same split.
    case record_e::polydoorslide: {
      const auto *p = reinterpret_cast<const polydoorslide_t *>(th);
      for (INT32 v : {p->id, p->delay, p->delaycount, p->initspeed, p->speed, p->initdistance, p->distance})
        w.s32(v);
      for (UINT32 v : {p->initangle, p->angle, p->backangle}) w.u32(v);
      w.s32(p->momx);
      w.s32(p->momy);
      w.u8(p->closing);
      return;
    }
    case record_e::polydoorswing: {
      const auto *p = reinterpret_cast<const polydoorswing_t *>(th);
      for (INT32 v : {p->id, p->delay, p->delaycount, p->initspeed, p->speed, p->initdistance, p->distance})
        w.s32(v);
      w.u8(p->closing);
      return;
    }
  }
}

// The map thing an object carries in the archive, or null.
const mapthing_t *CarriedSpawnPoint(const mobj_t *mo) {
  // An object without a map thing, or of a type with no editor number, is described in full by
  // type and position instead.
  if (!mo->spawnpoint || mobjinfo[mo->type].editornum == -1) return nullptr;
  const ptrdiff_t index = mo->spawnpoint - mapthings;
  // The index travels in 16 bits: 65535 still fits, 65536 would wrap to 0 and name another thing.
  // A spawn point that does not lie in the mapthings table is treated as none as well.
  if (index < 0 || static_cast<size_t>(index) >= nummapthings || index > 0xFFFF) return nullptr;
  return mo->spawnpoint;
}

// Writes a shortened object record, just the map thing's index after the common head. A hoop
// already flown through, or one without a usable map thing, writes nothing and so does not come
// back on loading.
void WriteHoopCentre(ByteWriter &w, const mobj_t *mo) {
  if (mo->threshold == HOOP_PASSED || !mo->spawnpoint) return;
  const ptrdiff_t index = mo->spawnpoint - mapthings;
  if (index < 0 || static_cast<size_t>(index) >= nummapthings || index > 0xFFFF) return;
  w.u8(TC_MOBJ);
  w.u32(MD_SPAWNPOINT);
  // The reader discards this word. It and the three heights are written because ReadMobj reads
  // them from each record before it knows that the record is a hoop.
  w.u32(0);  // identity word
  w.s32(mo->z);
  w.s32(mo->floorz);
  w.s32(mo->ceilingz);
  w.u16(static_cast<UINT16>(index));
}

}  // namespace

// ---- Numbering.

void P_NumberMobjs() {
  // Numbers the objects 1, 2, 3 ... in thinker list order and gives hoop parts 0: for an enemy, a
  // hoop part and a ring the result is 1, 0, 2. It must run before any reference or object is
  // written, with no object added or removed in between, because the reader demands a gapless
  // sequence.
  UINT32 num = 0;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next) {
    if (!IsMobj(th)) continue;
    mobj_t *mo = reinterpret_cast<mobj_t *>(th);
    mo->mobjnum = IsHoopPart(mo->type) ? 0 : ++num;
  }
}

// The number under which a reference to this object is stored, 0 for none. A removed object may
// still hold an old number, and a hoop part has no numbered record to point at, so both count as
// no reference.
UINT32 P_MobjArchiveNumber(const mobj_t *mo) {
  if (!mo || P_MobjWasRemoved(mo) || IsHoopPart(mo->type)) return 0;
  return mo->mobjnum;
}

// Writes an object as its differences from what the reader can rebuild from the map thing, the
// type's info row and the state row. It first collects the bits in diff and diff2, then writes the
// head and each marked field. Each test here must use the same default that ReadMobj fills in, or
// an unmarked field comes back with another value.
void P_NetArchiveMobj(ByteWriter &w, const mobj_t *mo) {
  if (mo->type == MT_HOOPCENTER) return WriteHoopCentre(w, mo);
  if (IsHoopPart(mo->type)) return;
  const mobjinfo_t *info = &mobjinfo[mo->type];
  const mapthing_t *sp = CarriedSpawnPoint(mo);
  const INT32 statenum = mo->state ? static_cast<INT32>(mo->state - states) : S_NULL;
  // tics, sprite and frame are compared with the row of the current state, not the spawn state,
  // because the reader has the state by then and takes its defaults from it.
  const state_t *st = mo->state ? mo->state : &states[S_NULL];

  UINT32 diff = 0;
  UINT16 diff2 = 0;
  if (sp) diff |= MD_SPAWNPOINT;
  // The type can be left out just when the map thing's number is the type's own editor number,
  // from which the reader looks the type up again.
  if (!sp || sp->type != info->editornum) diff |= MD_TYPE;
  // Map things hold whole units and objects 16.16 values, so a thing at x 64 matches an object at
  // 64 * 65536 = 4194304. x, y and angle share one bit: an object that has merely turned still
  // sends all three.
  if (!sp || mo->x != sp->x * FRACUNIT || mo->y != sp->y * FRACUNIT ||
      mo->angle != FixedAngle(sp->angle * FRACUNIT))
    diff |= MD_POS;
  if (mo->momx || mo->momy || mo->momz) diff |= MD_MOM;
  // Radius and height are compared with the unscaled size of the type. An object at half scale
  // therefore sends both as well as its scale, and the reader does no scaling of its own.
  if (mo->radius != info->radius) diff |= MD_RADIUS;
  if (mo->height != info->height) diff |= MD_HEIGHT;
  if (mo->flags != info->flags) diff |= MD_FLAGS;
  if (mo->flags2) diff |= MD_FLAGS2;
  if (mo->health != info->spawnhealth) diff |= MD_HEALTH;
  if (mo->reactiontime != info->reactiontime) diff |= MD_RTIME;
  if (statenum != info->spawnstate) diff |= MD_STATE;
  if (mo->tics != st->tics) diff |= MD_TICS;
  if (mo->sprite != st->sprite) diff |= MD_SPRITE;
  if (mo->frame != st->frame) diff |= MD_FRAME;
  if (mo->eflags) diff |= MD_EFLAGS;
  if (mo->player) diff |= MD_PLAYER;
  if (mo->movedir) diff |= MD_MOVEDIR;
  if (mo->movecount) diff |= MD_MOVECOUNT;
  if (mo->threshold) diff |= MD_THRESHOLD;
  // The default is -1, the value at creation; 0 is a real player number and has to be written.
  if (mo->lastlook != -1) diff |= MD_LASTLOOK;
  // The numbers are tested instead of the pointers, so a reference to a removed object or a hoop
  // part sets no bit and comes back as null.
  const UINT32 target = P_MobjArchiveNumber(mo->target), tracer = P_MobjArchiveNumber(mo->tracer);
  const UINT32 hnext = P_MobjArchiveNumber(mo->hnext), hprev = P_MobjArchiveNumber(mo->hprev);
  if (target) diff |= MD_TARGET;
  if (tracer) diff |= MD_TRACER;
  if (mo->friction != ORIG_FRICTION) diff |= MD_FRICTION;
  if (mo->movefactor != ORIG_FRICTION_FACTOR) diff |= MD_MOVEFACTOR;
  if (mo->fuse) diff |= MD_FUSE;
  if (mo->watertop) diff |= MD_WATERTOP;
  if (mo->waterbottom) diff |= MD_WATERBOTTOM;
  if (mo->scale != FRACUNIT) diff |= MD_SCALE;
  // Compared with the object's own scale, not with FRACUNIT: an object resting at double scale
  // sends scale 131072 and no destscale, and the reader copies the one to the other.
  if (mo->destscale != mo->scale) diff |= MD_DSCALE;
  if (mo->scalespeed != DEFAULT_SCALESPEED) diff2 |= MD2_SCALESPEED;
  if (mo->cusval) diff2 |= MD2_CUSVAL;
  if (mo->cvmem) diff2 |= MD2_CVMEM;
  if (mo->skin) diff2 |= MD2_SKIN;
  if (mo->color) diff2 |= MD2_COLOR;
  if (mo->extravalue1) diff2 |= MD2_EXTVAL1;
  if (mo->extravalue2) diff2 |= MD2_EXTVAL2;
  if (hnext) diff2 |= MD2_HNEXT;
  if (hprev) diff2 |= MD2_HPREV;
  // Must come after the last change to diff2, since this bit decides whether that word is written
  // at all.
  if (diff2) diff |= MD_MORE;
  if (mo == redflag) diff |= MD_REDFLAG;
  if (mo == blueflag) diff |= MD_BLUEFLAG;

  // From here on the order of the writes is the format. The tag, the difference words, the
  // identity word and the three heights come first, then the marked fields in the order ReadMobj
  // takes them.
  w.u8(TC_MOBJ);
  w.u32(diff);
  if (diff & MD_MORE) w.u16(diff2);
  w.u32(0);  // identity word
  w.s32(mo->z);
  w.s32(mo->floorz);
  w.s32(mo->ceilingz);
  // Fits 16 bits because CarriedSpawnPoint gave null for a larger index.
  if (diff & MD_SPAWNPOINT) w.u16(static_cast<UINT16>(sp - mapthings));
  if (diff & MD_TYPE) w.u32(static_cast<UINT32>(mo->type));
  if (diff & MD_POS) {
    w.s32(mo->x);
    w.s32(mo->y);
    w.u32(mo->angle);
  }
  if (diff & MD_MOM) {
    w.s32(mo->momx);
    w.s32(mo->momy);
    w.s32(mo->momz);
  }
  if (diff & MD_RADIUS) w.s32(mo->radius);
  if (diff & MD_HEIGHT) w.s32(mo->height);
  if (diff & MD_FLAGS) w.s32(mo->flags);
  if (diff & MD_FLAGS2) w.s32(mo->flags2);
  if (diff & MD_HEALTH) w.s32(mo->health);
  if (diff & MD_RTIME) w.s32(mo->reactiontime);
  if (diff & MD_STATE) w.u16(static_cast<UINT16>(statenum));
  if (diff & MD_TICS) w.s32(mo->tics);
  if (diff & MD_SPRITE) w.u16(static_cast<UINT16>(mo->sprite));
  if (diff & MD_FRAME) w.u32(mo->frame);
  if (diff & MD_EFLAGS) w.u8(mo->eflags);
  if (diff & MD_PLAYER) w.u8(static_cast<UINT8>(mo->player - players));
  if (diff & MD_MOVEDIR) w.s32(mo->movedir);
  if (diff & MD_MOVECOUNT) w.s32(mo->movecount);
  if (diff & MD_THRESHOLD) w.s32(mo->threshold);
  if (diff & MD_LASTLOOK) w.s32(mo->lastlook);
  if (diff & MD_TARGET) w.u32(target);
  if (diff & MD_TRACER) w.u32(tracer);
  if (diff & MD_FRICTION) w.s32(mo->friction);
  if (diff & MD_MOVEFACTOR) w.s32(mo->movefactor);
  if (diff & MD_FUSE) w.s32(mo->fuse);
  if (diff & MD_WATERTOP) w.s32(mo->watertop);
  if (diff & MD_WATERBOTTOM) w.s32(mo->waterbottom);
  if (diff & MD_SCALE) w.s32(mo->scale);
  if (diff & MD_DSCALE) w.s32(mo->destscale);
  if (diff2 & MD2_SCALESPEED) w.s32(mo->scalespeed);
  if (diff2 & MD2_CUSVAL) w.s32(mo->cusval);
  if (diff2 & MD2_CVMEM) w.s32(mo->cvmem);
  // Skins travel as their index in skins, not by name, so the reading side needs the same skins in
  // the same order.
  if (diff2 & MD2_SKIN) w.u8(static_cast<UINT8>(mo->skin - skins));
  if (diff2 & MD2_COLOR) w.u8(mo->color);
  if (diff2 & MD2_EXTVAL1) w.s32(mo->extravalue1);
  if (diff2 & MD2_EXTVAL2) w.s32(mo->extravalue2);
  if (diff2 & MD2_HNEXT) w.u32(hnext);
  if (diff2 & MD2_HPREV) w.u32(hprev);
  // The number closes the record, where it doubles as a check: after a misread field the reader
  // would hardly find the expected number here.
  w.u32(mo->mobjnum);
}

// Writes the block marker, then one tagged record per thinker in list order. The order matters for
// objects, as their numbers must rise by one from record to record. The loop stops early once the
// writer reports a failure.
void P_NetArchiveThinkers(ByteWriter &w) {
  w.u32(ARCHIVEBLOCK_THINKERS);
  for (thinker_t *th = thinkercap.next; th != &thinkercap && w.ok(); th = th->next) {
    if (IsMobj(th)) {
      P_NetArchiveMobj(w, reinterpret_cast<const mobj_t *>(th));
      continue;
    }
    // Thinkers without a class are left out silently; they will not exist after loading.
    const thinkerclass_t *c = ClassOfFunction(th->function);
    if (!c) continue;
    w.u8(c->tag);
    WriteSpecial(w, th, c->record);
  }
  // No count is stored, so this tag is the reader's only sign that the block is over.
  w.u8(TC_END);
}

// ---- Reading.

namespace {

// A record's fields read through one cursor; a sector or line reference
// outside the level marks the record corrupt.
struct RecordReader {
  // Two failures are kept apart: ok turns false for a value outside its range, while the reader's
  // own state covers reads that failed. Values are handed out even after a failure, so a caller
  // must ask Done() before it uses any of them.
  ByteReader &r;
  bool ok = true;

  INT32 s32() { return r.s32(); }
  UINT8 u8() { return r.u8(); }
  sector_t *Sector() { return LoadSector(r.u32(), &ok); }
  line_t *Line() { return LoadLine(r.u32(), &ok); }
  // A raw index that must name an entry of a table of `count`, or -1
  // where the field may be empty.
  INT32 Index(INT32 count, bool maynone) {
    // With a count of 10, the values 0 to 9 pass, 10 fails, and -1 passes just where maynone is
    // set. A bad value is still returned and reading goes on; only the record is marked.
    const INT32 v = r.s32();
    if (!(v >= 0 && v < count) && !(maynone && v == -1)) ok = false;
    return v;
  }
  bool Done() const { return ok && r.ok(); }
};

// Flat numbers and executor tags share the mover's texture field: a flat
// of the level, -1 for none, or below -1 an executor tag.
bool FlatOrTagInRange(INT32 texture) { return texture < 0 || static_cast<size_t>(texture) < numlevelflats; }

// Reads what WriteCeiling wrote, field by field, and then checks texture, whose meaning depends on
// the type. Types without a rule here accept any texture value.
bool ReadCeiling(RecordReader &rr, moveceiling_t *c) {
  c->type = rr.u8();
  c->sector = rr.Sector();
  for (INT32 *v : {&c->bottomheight, &c->topheight, &c->speed, &c->basespeed, &c->delay, &c->delaytimer})
    *v = rr.s32();
  c->crush = rr.u8();
  for (INT32 *v : {&c->texture, &c->direction, &c->tag}) *v = rr.s32();
  rr.s32();  // reserved
  c->origspeed = rr.s32();
  // A line number or -1; the field is an index in the structure too, so no pointer is looked up.
  c->sourceline = rr.Index(numlines, true);
  if (c->type == moveCeilingByFrontSector || c->type == instantMoveCeilingByFrontSector) {
    if (!FlatOrTagInRange(c->texture)) rr.ok = false;
  } else if (c->type == bounceCeiling || c->type == bounceCeilingCrush) {
    // The bounce types use texture as a line number, so it must name an existing line and -1 is
    // refused.
    if (c->texture < 0 || c->texture >= numlines) rr.ok = false;
  }
  return rr.Done();
}

// Reads what WriteFloor wrote, with the same split by type as for ceilings: a flat or tag for the
// front-sector types, a line number for the bounce and crush-once types.
bool ReadFloor(RecordReader &rr, movefloor_t *f) {
  f->type = rr.u8();
  f->crush = rr.u8();
  f->sector = rr.Sector();
  for (INT32 *v : {&f->direction, &f->texture, &f->destheight, &f->speed, &f->basespeed, &f->delay, &f->delaytimer})
    *v = rr.s32();
  if (f->type == moveFloorByFrontSector || f->type == instantMoveFloorByFrontSector) {
    if (!FlatOrTagInRange(f->texture)) rr.ok = false;
  } else if (f->type == bounceFloor || f->type == bounceFloorCrush || f->type == crushFloorOnce) {
    if (f->texture < 0 || f->texture >= numlines) rr.ok = false;
  }
  return rr.Done();
}

// The reference to vars makes the loop fill the structure itself; its length gives the number of
// words, the same on both sides.
bool ReadLevelSpecial(RecordReader &rr, levelspecial_t *ls) {
  for (INT32 &v : ls->vars) v = rr.s32();
  ls->sourceline = rr.Line();
  ls->sector = rr.Sector();
  return rr.Done();
}

// Shared by the camera scanner, the elevator and the crumbling floor. As with the other records,
// the sector's presence is checked later, by NeedsSector.
bool ReadElevator(RecordReader &rr, moveelevator_t *e) {
  e->type = rr.u8();
  e->sector = rr.Sector();
  e->triggersector = rr.Sector();
  for (INT32 *v : {&e->direction, &e->floordest, &e->ceilingdest, &e->speed, &e->basespeed, &e->wentdown,
                   &e->wentup, &e->crush, &e->delay, &e->delaytimer, &e->floorwas, &e->ceilingwas})
    *v = rr.s32();
  // A number outside the player table, ARCHIVE_NOREF included, becomes null and does not refuse
  // the archive.
  const UINT32 player = rr.r.u32();
  e->player = player < MAXPLAYERS ? &players[player] : nullptr;
  e->sourceline = rr.Line();
  return rr.Done();
}

// The mirror of WriteSpecial: each case must take the same fields in the same order and width.
// Cases that break share the final Done(), which covers both short data and bad references.
// Executors and point pushers also leave an entry in the fix-up lists.
bool ReadSpecial(RecordReader &rr, thinker_t *th, record_e record) {
  switch (record) {
    case record_e::ceiling: return ReadCeiling(rr, reinterpret_cast<moveceiling_t *>(th));
    case record_e::floor: return ReadFloor(rr, reinterpret_cast<movefloor_t *>(th));
    case record_e::levelspecial: return ReadLevelSpecial(rr, reinterpret_cast<levelspecial_t *>(th));
    case record_e::elevator: return ReadElevator(rr, reinterpret_cast<moveelevator_t *>(th));
    case record_e::lightning: {
      auto *l = reinterpret_cast<lightningflash_t *>(th);
      l->sector = rr.Sector();
      l->flashlevel = rr.s32();
      l->restorelevel = rr.s32();
      break;
    }
    case record_e::strobe: {
      auto *s = reinterpret_cast<strobeflash_t *>(th);
      s->sector = rr.Sector();
      for (INT32 *v : {&s->counter, &s->darklevel, &s->brightlevel, &s->darktime, &s->brighttime}) *v = rr.s32();
      break;
    }
    case record_e::glow: {
      auto *g = reinterpret_cast<glow_t *>(th);
      g->sector = rr.Sector();
      for (INT32 *v : {&g->darklevel, &g->brightlevel, &g->direction, &g->step}) *v = rr.s32();
      break;
    }
    case record_e::fire: {
      auto *f = reinterpret_cast<fireflicker_t *>(th);
      f->sector = rr.Sector();
      for (INT32 *v : {&f->counter, &f->period, &f->brightlevel, &f->darklevel}) *v = rr.s32();
      break;
    }
    case record_e::laserflash: {
      // The 3D floor is made again on the laser's first tic.
      auto *l = reinterpret_cast<laserflash_t *>(th);
      l->sector = rr.Sector();
      l->controlsector = rr.Sector();
      l->sourceline = rr.Line();
      break;
    }
    case record_e::disappear: {
      auto *d = reinterpret_cast<disappear_t *>(th);
      for (INT32 *v : {&d->appeartime, &d->disappeartime, &d->offset, &d->timer}) *v = rr.s32();
      // Both fields must name a line; -1 is refused here.
      d->affectee = rr.Index(numlines, false);
      d->sourceline = rr.Index(numlines, false);
      d->visible = rr.s32() != 0;
      break;
    }
    case record_e::lightfade: {
      auto *f = reinterpret_cast<lightfade_t *>(th);
      f->sector = rr.Sector();
      f->destlevel = rr.s32();
      f->step = rr.s32();
      break;
    }
    case record_e::scroll: {
      auto *s = reinterpret_cast<scroll_t *>(th);
      s->dx = rr.s32();
      s->dy = rr.s32();
      // Held in a local because its limit depends on the type, which comes seven fields later.
      const INT32 affectee = rr.s32();
      s->control = rr.Index(numsectors, true);
      s->lastheight = rr.s32();
      s->accdx = rr.s32();
      s->accdy = rr.s32();
      s->accelerate = rr.s32() != 0;
      s->exclusive = rr.s32() != 0;
      s->type = rr.u8();
      if (s->type > sc_carry_ceiling) rr.ok = false;
      // A side scroller works on a side, the other types on a sector. With 500 sides and 40
      // sectors, an affectee of 120 passes for sc_side and is refused for the rest.
      const INT32 limit = s->type == sc_side ? numsides : numsectors;
      if (affectee < 0 || affectee >= limit) rr.ok = false;
      s->affectee = affectee;
      break;
    }
    case record_e::friction: {
      auto *f = reinterpret_cast<friction_t *>(th);
      f->friction = rr.s32();
      f->movefactor = rr.s32();
      f->affectee = rr.Index(numsectors, false);
      f->referrer = rr.Index(numsectors, true);
      f->fromfof = rr.u8();
      break;
    }
    case record_e::pusher: {
      auto *p = reinterpret_cast<pusher_t *>(th);
      p->type = rr.u8();
      if (p->type > p_downwind) rr.ok = false;
      for (INT32 *v : {&p->xmag, &p->ymag, &p->magnitude, &p->radius, &p->x, &p->y, &p->z}) *v = rr.s32();
      p->affectee = rr.Index(numsectors, false);
      p->fromfof = rr.u8();
      p->referrer = rr.Index(numsectors, true);
      p->exclusive = rr.s32() != 0;
      p->slider = rr.s32() != 0;
      // Entered before the record is known to be good; ReadSpecialThinker takes the entry out
      // again if it is refused.
      if (p->type == p_push) pointpushers.push_back(p);
      break;
    }
    case record_e::executor: {
      auto *e = reinterpret_cast<executor_t *>(th);
      e->line = rr.Line();
      // The number is kept beside the executor and caller stays null until all objects are read.
      // This line runs for each executor record, good or bad, and the clean-up in
      // ReadSpecialThinker counts on that.
      executorrefs.push_back({e, rr.r.u32()});
      e->timer = rr.s32();
      break;
    }
    case record_e::polyrotate: {
      auto *p = reinterpret_cast<polyobjrotate_t *>(th);
      for (INT32 *v : {&p->id, &p->speed, &p->distance}) *v = rr.s32();
      break;
    }
    case record_e::polymove: {
      auto *p = reinterpret_cast<polyobjmove_t *>(th);
      for (INT32 *v : {&p->id, &p->speed, &p->momx, &p->momy, &p->distance, &p->angle}) *v = rr.s32();
      break;
    }
    case record_e::polyflag: {
      auto *p = reinterpret_cast<polyobjflag_t *>(th);
      p->id = rr.s32();
      p->step = rr.s32();
      p->amplitude = rr.s32();
      // Taken and dropped to stay in step with the 0 the writer puts here.
      rr.s32();  // reserved
      p->phase = rr.s32();
      p->direction = rr.s32();
      break;
    }
    case record_e::polywaypoint: {
      auto *p = reinterpret_cast<polyobjwaypoint_t *>(th);
      for (INT32 *v : {&p->id, &p->speed, &p->sequence, &p->pointnum, &p->direction}) *v = rr.s32();
      for (UINT8 *v : {&p->returns, &p->wraps, &p->loops, &p->stopping}) *v = rr.u8();
      for (INT32 *v : {&p->diffx, &p->diffy, &p->diffz}) *v = rr.s32();
      // Waypoints are numbered 0..255 within sequences 0..255.
      if (p->sequence < 0 || p->sequence > 255 || p->pointnum < 0 || p->pointnum > 255) rr.ok = false;
      break;
    }
    case record_e::polydoorslide: {
      auto *p = reinterpret_cast<polydoorslide_t *>(th);
      for (INT32 *v : {&p->id, &p->delay, &p->delaycount, &p->initspeed, &p->speed, &p->initdistance, &p->distance})
        *v = rr.s32();
      // Read through the byte reader directly, since RecordReader wraps just the signed and
      // single-byte reads.
      for (UINT32 *v : {&p->initangle, &p->angle, &p->backangle}) *v = rr.r.u32();
      p->momx = rr.s32();
      p->momy = rr.s32();
      p->closing = rr.u8();
      break;
    }
    case record_e::polydoorswing: {
      auto *p = reinterpret_cast<polydoorswing_t *>(th);
      for (INT32 *v : {&p->id, &p->delay, &p->delaycount, &p->initspeed, &p->speed, &p->initdistance, &p->distance})
        *v = rr.s32();
      p->closing = rr.u8();
      break;
    }
  }
  return rr.Done();
}

// The size of the structure ReadSpecial will fill for this layout. The two must name the same
// type, or the fields would be written past the end of the allocated block.
size_t RecordSize(record_e record) {
  switch (record) {
    case record_e::ceiling: return sizeof(moveceiling_t);
    case record_e::floor: return sizeof(movefloor_t);
    case record_e::levelspecial: return sizeof(levelspecial_t);
    case record_e::elevator: return sizeof(moveelevator_t);
    case record_e::lightning: return sizeof(lightningflash_t);
    case record_e::strobe: return sizeof(strobeflash_t);
    case record_e::glow: return sizeof(glow_t);
    case record_e::fire: return sizeof(fireflicker_t);
    case record_e::lightfade: return sizeof(lightfade_t);
    case record_e::scroll: return sizeof(scroll_t);
    case record_e::friction: return sizeof(friction_t);
    case record_e::pusher: return sizeof(pusher_t);
    case record_e::laserflash: return sizeof(laserflash_t);
    case record_e::disappear: return sizeof(disappear_t);
    case record_e::executor: return sizeof(executor_t);
    case record_e::polyrotate: return sizeof(polyobjrotate_t);
    case record_e::polymove: return sizeof(polyobjmove_t);
    case record_e::polyflag: return sizeof(polyobjflag_t);
    case record_e::polywaypoint: return sizeof(polyobjwaypoint_t);
    case record_e::polydoorslide: return sizeof(polydoorslide_t);
    case record_e::polydoorswing: return sizeof(polydoorswing_t);
  }
  // Reached by none of the listed layouts, since each has its own case above.
  return 0;
}

// The first sector a record names: the one its slots are linked in.
sector_t *RecordSector(const thinker_t *th, record_e record) {
  switch (record) {
    case record_e::ceiling: return reinterpret_cast<const moveceiling_t *>(th)->sector;
    case record_e::floor: return reinterpret_cast<const movefloor_t *>(th)->sector;
    case record_e::levelspecial: return reinterpret_cast<const levelspecial_t *>(th)->sector;
    case record_e::elevator: return reinterpret_cast<const moveelevator_t *>(th)->sector;
    case record_e::lightning: return reinterpret_cast<const lightningflash_t *>(th)->sector;
    case record_e::strobe: return reinterpret_cast<const strobeflash_t *>(th)->sector;
    case record_e::glow: return reinterpret_cast<const glow_t *>(th)->sector;
    case record_e::fire: return reinterpret_cast<const fireflicker_t *>(th)->sector;
    case record_e::lightfade: return reinterpret_cast<const lightfade_t *>(th)->sector;
    // Laser flashes also hold a sector but land here, as do the other layouts that take no slot;
    // their table rows have slots 0.
    default: return nullptr;
  }
}

// Records whose thinker works on its first sector every tic: every thinker
// of these kinds is made with one, so "none" there is corrupt too, not a
// null pointer the thinker would follow a tic later.
bool NeedsSector(record_e record) {
  // Keep this list in step with RecordSector. A layout that is true here but gets null there would
  // have each of its records refused.
  switch (record) {
    case record_e::ceiling:
    case record_e::floor:
    case record_e::levelspecial:
    case record_e::elevator:
    case record_e::lightning:
    case record_e::strobe:
    case record_e::glow:
    case record_e::fire:
    case record_e::lightfade: return true;
    default: return false;
  }
}

// Allocates the thinker, fills it from the archive, links it into its sector's slots and adds it
// to the thinker list. Nothing but the fix-up lists points at it until it has passed its checks,
// so a refused record can simply be freed.
bool ReadSpecialThinker(ByteReader &r, const thinkerclass_t &c) {
  // The zeroed block matters: fields the archive does not carry, such as an executor's caller
  // until the fix-up or a pusher's source, start out null.
  auto *th = static_cast<thinker_t *>(Z_Calloc(RecordSize(c.record), ZT_SPECIALTHINKER, nullptr));
  th->function = c.function;
  RecordReader rr{r};
  const bool read = ReadSpecial(rr, th, c.record);
  if (!read || (NeedsSector(c.record) && !RecordSector(th, c.record))) {
    // Each executor read has added exactly one entry, so the last one is its own. For pushers that
    // holds for p_push alone, which is why the entry is compared with this thinker first.
    if (c.record == record_e::executor) executorrefs.pop_back();
    if (c.record == record_e::pusher && !pointpushers.empty() && pointpushers.back() == reinterpret_cast<pusher_t *>(th))
      pointpushers.pop_back();
    Z_Free(th);
    return P_ArchiveRefuse("Savegame corrupted");
  }
  // A thinker can hold several slots: an elevator (tag 9) becomes both floor and ceiling thinker
  // of its sector, while the camera scanner (tag 8) shares its record layout but takes none.
  if (sector_t *sec = RecordSector(th, c.record)) {
    if (c.slots & SLOT_FLOOR) sec->floorthinker = th;
    if (c.slots & SLOT_CEILING) sec->ceilingthinker = th;
    if (c.slots & SLOT_LIGHT) sec->lightthinker = th;
  }
  P_AddThinker(th);
  return true;
}

// The object type whose map-thing number a thing carries, by map-thing
// type; -1 where none has it.
std::array<INT32, 65536> TypesByThing() {
  // The table has one entry for each 16-bit map-thing number, 256 KB in total. It is therefore
  // built once per load and passed on by reference.
  std::array<INT32, 65536> out;
  out.fill(-1);
  // Counts down so that the lowest type number wins when several types carry the same editor
  // number. Types with a negative number stay out of the table.
  for (INT32 t = NUMMOBJTYPES - 1; t >= 0; --t)
    if (mobjinfo[t].editornum >= 0 && mobjinfo[t].editornum < 65536) out[mobjinfo[t].editornum] = t;
  return out;
}

// Returns false, so a reader can report and leave in one statement.
bool MobjCorrupt() { return P_ArchiveRefuse("Savegame corrupted"); }

// Reads one map object record (after its tag).
bool ReadMobj(ByteReader &r, const std::array<INT32, 65536> &typesbything) {
  // Rebuilds one object from its record. Up to the allocation a bad value returns at once; after
  // it, bad values just clear ok, so that the object is freed in a single place. Links to the map
  // thing, player, flags, blockmap and lists are made after that check.
  const UINT32 diff = r.u32();
  // Stays 0 when the word is absent, so each later MD2_ test falls to its default.
  const UINT16 diff2 = (diff & MD_MORE) ? r.u16() : 0;
  r.u32();  // identity word
  const fixed_t z = r.s32(), floorz = r.s32(), ceilingz = r.s32();
  mapthing_t *sp = nullptr;
  if (diff & MD_SPAWNPOINT) {
    const UINT16 index = r.u16();
    // A failed read must be caught before the index is used, since the value it returned means
    // nothing.
    if (!r.ok()) return MobjCorrupt();
    if (index >= nummapthings) return MobjCorrupt();
    sp = &mapthings[index];
    if (IsHoopThing(sp)) {
      // A hoop centre carries nothing else; other bits would misalign
      // every record after it.
      if (diff != MD_SPAWNPOINT) return MobjCorrupt();
      // Spawns the whole hoop from its map thing. Nothing goes into numbered or mobjrefs, which
      // matches the writer, where hoop parts take no number.
      P_SpawnHoopsAndRings(sp);
      return true;
    }
  }

  INT32 type;
  if (diff & MD_TYPE) {
    const UINT32 t = r.u32();
    if (!r.ok() || t >= NUMMOBJTYPES) return MobjCorrupt();
    type = static_cast<INT32>(t);
  } else {
    // With no type in the record the map thing has to supply it; -1 covers both a missing map
    // thing and one whose number belongs to no type.
    type = sp ? typesbything[sp->type] : -1;
    if (type < 0) {
      if (sp)
        CONS_Alert(CONS_ERROR, "Found mobj with unknown map thing type %d\n", sp->type);
      else
        CONS_Alert(CONS_ERROR, "Found mobj with unknown map thing type NULL\n");
      return MobjCorrupt();
    }
  }
  // The writer makes no full record for a hoop part, so such a type means damaged data.
  if (IsHoopPart(static_cast<mobjtype_t>(type))) return MobjCorrupt();

  // Zeroed, so the position, momentum and pointers that the record does not give start as 0 and
  // null.
  auto *mo = static_cast<mobj_t *>(Z_Calloc(sizeof(mobj_t), ZT_LEVEL, nullptr));
  mo->thinker.function = P_MobjThinker;
  mo->type = static_cast<mobjtype_t>(type);
  mo->info = &mobjinfo[type];
  const mobjinfo_t *info = mo->info;
  mo->z = z;
  mo->floorz = floorz;
  mo->ceilingz = ceilingz;
  if (diff & MD_POS) {
    mo->x = r.s32();
    mo->y = r.s32();
    mo->angle = r.u32();
  } else if (sp) {
    mo->x = sp->x * FRACUNIT;
    mo->y = sp->y * FRACUNIT;
    mo->angle = FixedAngle(sp->angle * FRACUNIT);
  }
  if (diff & MD_MOM) {
    mo->momx = r.s32();
    mo->momy = r.s32();
    mo->momz = r.s32();
  }
  // From here to the number at the end, an absent field gets the same default the writer compared
  // it with.
  mo->radius = (diff & MD_RADIUS) ? r.s32() : info->radius;
  mo->height = (diff & MD_HEIGHT) ? r.s32() : info->height;
  mo->flags = (diff & MD_FLAGS) ? r.s32() : info->flags;
  mo->flags2 = (diff & MD_FLAGS2) ? r.s32() : 0;
  mo->health = (diff & MD_HEALTH) ? r.s32() : info->spawnhealth;
  mo->reactiontime = (diff & MD_RTIME) ? r.s32() : info->reactiontime;
  const INT32 statenum = (diff & MD_STATE) ? r.u16() : info->spawnstate;
  bool ok = P_StateInTable(statenum);
  // A state number outside the table falls back to S_NULL for the moment, so that the defaults
  // below are not read from outside the table; ok already marks the record as refused.
  const state_t *st = ok ? &states[statenum] : &states[S_NULL];
  mo->state = const_cast<state_t *>(st);
  mo->tics = (diff & MD_TICS) ? r.s32() : st->tics;
  const UINT32 sprite = (diff & MD_SPRITE) ? r.u16() : static_cast<UINT32>(st->sprite);
  if (sprite >= NUMSPRITES) ok = false;
  mo->sprite = static_cast<spritenum_t>(sprite < NUMSPRITES ? sprite : 0);
  mo->frame = (diff & MD_FRAME) ? r.u32() : st->frame;
  // The translucency bits of the frame may go no higher than TR_TRANS90; a larger value refuses
  // the record.
  if ((mo->frame & FF_TRANSMASK) > TR_TRANS90) ok = false;
  mo->eflags = (diff & MD_EFLAGS) ? r.u8() : 0;
  if (diff & MD_PLAYER) {
    const UINT8 slot = r.u8();
    if (slot >= MAXPLAYERS) ok = false;
    else mo->player = &players[slot];
  }
  mo->movedir = (diff & MD_MOVEDIR) ? r.s32() : 0;
  mo->movecount = (diff & MD_MOVECOUNT) ? r.s32() : 0;
  mo->threshold = (diff & MD_THRESHOLD) ? r.s32() : 0;
  mo->lastlook = (diff & MD_LASTLOOK) ? r.s32() : -1;
  mobjrefs_t refs{mo, 0, 0, 0, 0};
  // Only the numbers are taken now; P_RelinkPointers turns them into references.
  if (diff & MD_TARGET) refs.target = r.u32();
  if (diff & MD_TRACER) refs.tracer = r.u32();
  mo->friction = (diff & MD_FRICTION) ? r.s32() : ORIG_FRICTION;
  mo->movefactor = (diff & MD_MOVEFACTOR) ? r.s32() : ORIG_FRICTION_FACTOR;
  mo->fuse = (diff & MD_FUSE) ? r.s32() : 0;
  mo->watertop = (diff & MD_WATERTOP) ? r.s32() : 0;
  mo->waterbottom = (diff & MD_WATERBOTTOM) ? r.s32() : 0;
  mo->scale = (diff & MD_SCALE) ? r.s32() : FRACUNIT;
  // Depends on scale having been read just before, because that is its default.
  mo->destscale = (diff & MD_DSCALE) ? r.s32() : mo->scale;
  mo->scalespeed = (diff2 & MD2_SCALESPEED) ? r.s32() : DEFAULT_SCALESPEED;
  mo->cusval = (diff2 & MD2_CUSVAL) ? r.s32() : 0;
  mo->cvmem = (diff2 & MD2_CVMEM) ? r.s32() : 0;
  if (diff2 & MD2_SKIN) {
    const UINT8 skin = r.u8();
    // Slot 0 is the default skin even before any skin is loaded.
    if (skin >= std::max(numskins, 1)) ok = false;
    else mo->skin = &skins[skin];
  }
  mo->color = (diff2 & MD2_COLOR) ? r.u8() : 0;
  if (mo->color >= MAXSKINCOLORS) ok = false;
  mo->extravalue1 = (diff2 & MD2_EXTVAL1) ? r.s32() : 0;
  mo->extravalue2 = (diff2 & MD2_EXTVAL2) ? r.s32() : 0;
  if (diff2 & MD2_HNEXT) refs.hnext = r.u32();
  if (diff2 & MD2_HPREV) refs.hprev = r.u32();
  mo->mobjnum = r.u32();
  // Numbers are given out 1, 2, 3 ... in list order, so each record read
  // carries the next one.
  if (mo->mobjnum != numbered.size() + 1) ok = false;
  if (!ok || !r.ok()) {
    // Still unlinked at this point, so a plain free is enough.
    Z_Free(mo);
    return MobjCorrupt();
  }

  if (sp) {
    mo->spawnpoint = sp;
    // The map thing points back at its object; RemoveLevelThinkers cleared these pointers before.
    sp->mobj = mo;
  }
  if (mo->player) {
    player_t *p = mo->player;
    // Gives the player its new body. The local view angles are set from it as well, so that both
    // local views face the way the saved body did.
    p->mo = mo;
    const INT32 slot = static_cast<INT32>(p - players);
    if (slot == consoleplayer) localangle = mo->angle;
    if (slot == secondarydisplayplayer) localangle2 = mo->angle;
  }
  if (diff & MD_REDFLAG) {
    // The flag's home point is the map thing of the record and is null when the record carried
    // none.
    redflag = mo;
    rflagpoint = sp;
  }
  if (diff & MD_BLUEFLAG) {
    blueflag = mo;
    bflagpoint = sp;
  }
  // Links the object into the level by its position, so x, y and the flags have to be final by
  // now.
  P_SetThingPosition(mo);
  if (mo->player) {
    player_t *p = mo->player;
    // The eyes are viewheight above the feet, or below the top under reversed gravity. For z 0,
    // height 48 and viewheight 41 that gives 41 upright and 7 upside down.
    p->viewz = (mo->eflags & MFE_VERTICALFLIP) ? mo->z + mo->height - p->viewheight : mo->z + p->viewheight;
  }
  P_AddThinker(&mo->thinker);
  // Its place in the vector is its number: this push makes the size equal to mobjnum, which the
  // check on the next record builds on.
  numbered.push_back(mo);
  mobjrefs.push_back(refs);
  return true;
}

// Takes the freshly loaded level's thinkers away: the archive brings its
// own.
void RemoveLevelThinkers() {
  // Clears objects and classed thinkers together with each pointer the level keeps to them: sector
  // slots, map things, player bodies and the two flags.
  thinker_t *next;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = next) {
    // Fetched first because the current thinker may be freed below.
    next = th->next;
    if (IsMobj(th)) {
      // This removal runs no hooks and queues no item for respawn, which an ordinary removal could
      // do while the level is being replaced.
      P_RemoveSavegameMobj(reinterpret_cast<mobj_t *>(th));
    } else if (ClassOfFunction(th->function)) {
      th->prev->next = th->next;
      th->next->prev = th->prev;
      Z_Free(th);
    }
  }
  // The slots still point at thinkers freed above, and a sector whose mover is not in the archive
  // has to end up with none.
  for (INT32 i = 0; i < numsectors; i++)
    sectors[i].floorthinker = sectors[i].ceilingthinker = sectors[i].lightthinker = nullptr;
  for (size_t i = 0; i < nummapthings; i++) mapthings[i].mobj = nullptr;
  for (player_t &p : players) p.mo = nullptr;
  redflag = blueflag = nullptr;
  // Equal head and tail mean an empty respawn queue, so items picked up before loading do not
  // return.
  iquehead = iquetail = 0;
  // Comes last, since the loop above still needs the list's links.
  P_InitThinkers();
}

}  // namespace

// Drops everything the reader kept. Afterwards P_FindNewPosition finds no object, so this must
// wait until the last number has been resolved.
void P_ClearArchiveRefs() {
  numbered.clear();
  mobjrefs.clear();
  executorrefs.clear();
  pointpushers.clear();
  for (auto &refs : playerrefs) refs.fill(0);
}

// Takes the numbers in the order capsule, axis1, axis2, awayviewmobj, which P_RelinkPointers reads
// by position. It has to be called before that function; a player number out of range is ignored.
void P_SetPlayerArchiveRefs(INT32 playernum, const UINT32 refs[4]) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  for (int i = 0; i < 4; i++) playerrefs[playernum][i] = refs[i];
}

// Number n lies in slot n - 1. 0 and numbers beyond the last object give null and a debug message,
// so callers test for 0 first where it simply means no reference.
mobj_t *P_FindNewPosition(UINT32 num) {
  if (num >= 1 && num <= numbered.size()) return numbered[num - 1];
  CONS_Debug(DBG_ACTIONS, "mobj not found\n");
  return nullptr;
}

// Replaces the level's thinkers with those of the archive. Once the block marker is right the old
// thinkers are gone, so after a later refusal the level cannot be played on. On success the object
// references are still numbers, and P_RelinkPointers has to follow.
boolean P_NetUnArchiveThinkers(ByteReader &r) {
  if (r.u32() != ARCHIVEBLOCK_THINKERS) return P_ArchiveRefuse("Bad $$$.sav at archive block Thinkers");
  RemoveLevelThinkers();
  // The lists are cleared one by one because P_ClearArchiveRefs would also wipe playerrefs, which
  // may have been set before this call.
  numbered.clear();
  mobjrefs.clear();
  executorrefs.clear();
  pointpushers.clear();
  const std::array<INT32, 65536> typesbything = TypesByThing();
  for (;;) {
    const UINT8 tag = r.u8();
    // Checked before the tag is looked at: without it, data that ends too early could leave the
    // loop reading on.
    if (!r.ok()) return P_ArchiveRefuse("Savegame corrupted");
    if (tag == TC_END) break;
    if (tag == TC_MOBJ) {
      if (!ReadMobj(r, typesbything)) return false;
      continue;
    }
    const thinkerclass_t *c = ClassOfTag(tag);
    if (!c) return P_ArchiveRefuse("P_UnarchiveSpecials: Unknown tclass %d in savegame", tag);
    if (!ReadSpecialThinker(r, *c)) return false;
  }
  // A caller may stand later in the archive than its executor, so this waits for the end tag.
  // caller is null until here, and P_SetTarget counts the new reference.
  for (const executorref_t &e : executorrefs)
    if (e.caller) P_SetTarget(&e.executor->caller, P_FindNewPosition(e.caller));
  // A point pusher's source is found again from its sector, once every
  // object stands in its place.
  for (pusher_t *p : pointpushers) P_SetTarget(&p->source, P_GetPushThing(static_cast<UINT32>(p->affectee)));
  // The numbered objects and their references stay for P_RelinkPointers; these two lists have done
  // their work.
  executorrefs.clear();
  pointpushers.clear();
  return true;
}

namespace {

// Turns a kept number into a counted reference.
void Relink(mobj_t **slot, UINT32 num, const char *what, const mobj_t *owner) {
  // Number 0 leaves the slot as it is. Otherwise the slot is emptied before P_SetTarget, which
  // releases whatever it finds there, so a leftover pointer is not released as if it were counted.
  if (!num) return;
  *slot = nullptr;
  if (!P_SetTarget(slot, P_FindNewPosition(num))) CONS_Debug(DBG_ACTIONS, "%s not found on %d\n", what, owner->type);
}

}  // namespace

// The last step of loading, after P_NetUnArchiveThinkers has succeeded and the players' numbers
// have been handed over. It resolves each object's four references and, through a player's body,
// that player's own.
void P_RelinkPointers() {
  for (const mobjrefs_t &refs : mobjrefs) {
    mobj_t *mo = refs.mo;
    Relink(&mo->tracer, refs.tracer, "tracer", mo);
    Relink(&mo->target, refs.target, "target", mo);
    Relink(&mo->hnext, refs.hnext, "hnext", mo);
    Relink(&mo->hprev, refs.hprev, "hprev", mo);
    // Player references are reached by way of the body, so the numbers kept for a player without
    // one are dropped unused.
    if (!mo->player) continue;
    player_t *p = mo->player;
    const auto &pr = playerrefs[static_cast<size_t>(p - players)];
    Relink(&p->capsule, pr[0], "capsule", mo);
    // The axes are plain references everywhere else; they stay plain.
    for (int i = 0; i < 2; i++) {
      mobj_t **axis = i == 0 ? &p->axis1 : &p->axis2;
      // pr[1] belongs to axis1 and pr[2] to axis2; 0 leaves the axis unchanged.
      if (!pr[1 + i]) continue;
      *axis = P_FindNewPosition(pr[1 + i]);
      if (!*axis) CONS_Debug(DBG_ACTIONS, "%s not found on %d\n", i == 0 ? "axis1" : "axis2", mo->type);
    }
    Relink(&p->awayviewmobj, pr[3], "awayviewmobj", mo);
  }
  // Goes through the thinker list instead of mobjrefs, so it also reaches hoop parts, which have
  // no entry there.
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    if (IsMobj(th)) {
      mobj_t *mo = reinterpret_cast<mobj_t *>(th);
      mo->info = &mobjinfo[mo->type];
    }
  // From here on the objects hold real pointers, and numbers kept any longer could be matched
  // against the wrong objects in a later load.
  P_ClearArchiveRefs();
}
