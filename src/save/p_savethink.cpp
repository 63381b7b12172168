// The thinker part of the world archive: object numbering, the map object
// difference record, the special thinkers' records, the reader that
// rebuilds the thinker list and the fix-up of object references.
#include "p_savethink.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "console.h"
#include "d_player.h"
#include "g_game.h"
#include "g_ticcmd.h"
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
  MD_BLUEFLAG = 0x20000000,
  MD_REDFLAG = 0x40000000,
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

bool IsHoopPart(mobjtype_t type) { return type == MT_HOOP || type == MT_HOOPCOLLIDE || type == MT_HOOPCENTER; }

bool IsHoopThing(const mapthing_t *mt) {
  for (UINT16 t : HOOP_THINGS)
    if (mt->type == t) return true;
  return false;
}

// ---- Special thinker classes.

enum class record_e {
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

const thinkerclass_t *ClassOfFunction(thinkfunc_t f) {
  for (const thinkerclass_t &c : THINKERCLASSES)
    if (c.function == f) return &c;
  return nullptr;
}

const thinkerclass_t *ClassOfTag(UINT8 tag) {
  for (const thinkerclass_t &c : THINKERCLASSES)
    if (c.tag == tag) return &c;
  return nullptr;
}

// ---- What the reader keeps for the fix-up.

// The object references of one object read, still as numbers.
struct mobjrefs_t {
  mobj_t *mo;
  UINT32 target, tracer, hnext, hprev;
};
// Objects by number: slot n - 1 holds object n (numbers are dense).
std::vector<mobj_t *> numbered;
std::vector<mobjrefs_t> mobjrefs;
// capsule, axis1, axis2, awayviewmobj of each player, as numbers.
std::array<std::array<UINT32, 4>, MAXPLAYERS> playerrefs{};
struct executorref_t {
  executor_t *executor;
  UINT32 caller;
};
std::vector<executorref_t> executorrefs;
std::vector<pusher_t *> pointpushers;

// ---- Writing.

// ---- The special thinkers' records.
//
// Each kind names its fields once (see ArchiveOut and ArchiveIn). Sectors,
// lines and table indices the level lacks make the reader refuse the
// record; io.check adds a kind's own limits on what it may hold.

// The thinker as the record type behind it, const where the thinker is.
template <typename T, typename Th>
auto *As(Th *th) {
  if constexpr (std::is_const_v<Th>) return reinterpret_cast<const T *>(th);
  else return reinterpret_cast<T *>(th);
}

// Flat numbers and executor tags share the mover's texture field: a flat
// of the level, -1 for none, or below -1 an executor tag.
bool FlatOrTagInRange(INT32 texture) { return texture < 0 || static_cast<size_t>(texture) < numlevelflats; }

template <typename IO, typename C>
void CeilingRecord(IO &io, C &c) {
  io.u8(c.type);
  io.sector(c.sector);
  io.s32(c.bottomheight, c.topheight, c.speed, c.basespeed, c.delay, c.delaytimer);
  io.u8(c.crush);
  io.s32(c.texture, c.direction, c.tag);
  io.reserved32();
  io.s32(c.origspeed);
  io.index(c.sourceline, numlines, true);
  if (c.type == moveCeilingByFrontSector || c.type == instantMoveCeilingByFrontSector)
    io.check(FlatOrTagInRange(c.texture));
  else if (c.type == bounceCeiling || c.type == bounceCeilingCrush)
    io.check(c.texture >= 0 && c.texture < numlines);
}

template <typename IO, typename F>
void FloorRecord(IO &io, F &f) {
  io.u8(f.type, f.crush);
  io.sector(f.sector);
  io.s32(f.direction, f.texture, f.destheight, f.speed, f.basespeed, f.delay, f.delaytimer);
  if (f.type == moveFloorByFrontSector || f.type == instantMoveFloorByFrontSector)
    io.check(FlatOrTagInRange(f.texture));
  else if (f.type == bounceFloor || f.type == bounceFloorCrush || f.type == crushFloorOnce)
    io.check(f.texture >= 0 && f.texture < numlines);
}

template <typename IO, typename E>
void ElevatorRecord(IO &io, E &e) {
  io.u8(e.type);
  io.sector(e.sector);
  io.sector(e.triggersector);
  io.s32(e.direction, e.floordest, e.ceilingdest, e.speed, e.basespeed, e.wentdown, e.wentup, e.crush, e.delay,
         e.delaytimer, e.floorwas, e.ceilingwas);
  io.player(e.player);
  io.line(e.sourceline);
}

template <typename IO, typename L>
void LevelSpecialRecord(IO &io, L &ls) {
  for (auto &v : ls.vars) io.s32(v);
  io.line(ls.sourceline);
  io.sector(ls.sector);
}

template <typename IO, typename S>
void ScrollRecord(IO &io, S &s) {
  io.s32(s.dx, s.dy, s.affectee);
  io.index(s.control, numsectors, true);
  io.s32(s.lastheight, s.accdx, s.accdy, s.accelerate, s.exclusive);
  io.u8(s.type);
  io.check(s.type >= sc_side && s.type <= sc_carry_ceiling);
  io.check(s.affectee >= 0 && s.affectee < (s.type == sc_side ? numsides : numsectors));
}

template <typename IO, typename P>
void PusherRecord(IO &io, P &p) {
  io.u8(p.type);
  io.s32(p.xmag, p.ymag, p.magnitude, p.radius, p.x, p.y, p.z);
  io.index(p.affectee, numsectors, false);
  io.u8(p.fromfof);
  io.index(p.referrer, numsectors, true);
  io.s32(p.exclusive, p.slider);
  io.check(p.type >= p_push && p.type <= p_downwind);
}

template <typename IO, typename P>
void DoorSlideRecord(IO &io, P &p) {
  io.s32(p.id, p.delay, p.delaycount, p.initspeed, p.speed, p.initdistance, p.distance);
  io.u32(p.initangle, p.angle, p.backangle);
  io.s32(p.momx, p.momy);
  io.u8(p.closing);
}

// One special thinker's record (after its class tag).
template <typename IO, typename Th>
void SpecialRecord(IO &io, Th *th, record_e record) {
  switch (record) {
    case record_e::ceiling: return CeilingRecord(io, *As<moveceiling_t>(th));
    case record_e::floor: return FloorRecord(io, *As<movefloor_t>(th));
    case record_e::levelspecial: return LevelSpecialRecord(io, *As<levelspecial_t>(th));
    case record_e::elevator: return ElevatorRecord(io, *As<moveelevator_t>(th));
    case record_e::lightning: {
      auto &l = *As<lightningflash_t>(th);
      io.sector(l.sector);
      return io.s32(l.flashlevel, l.restorelevel);
    }
    case record_e::strobe: {
      auto &f = *As<strobeflash_t>(th);
      io.sector(f.sector);
      return io.s32(f.counter, f.darklevel, f.brightlevel, f.darktime, f.brighttime);
    }
    case record_e::glow: {
      auto &g = *As<glow_t>(th);
      io.sector(g.sector);
      return io.s32(g.darklevel, g.brightlevel, g.direction, g.step);
    }
    case record_e::fire: {
      auto &f = *As<fireflicker_t>(th);
      io.sector(f.sector);
      return io.s32(f.counter, f.period, f.brightlevel, f.darklevel);
    }
    case record_e::laserflash: {
      // The 3D floor is made again on the laser's first tic.
      auto &l = *As<laserflash_t>(th);
      io.sector(l.sector);
      io.sector(l.controlsector);
      return io.line(l.sourceline);
    }
    case record_e::disappear: {
      auto &d = *As<disappear_t>(th);
      io.s32(d.appeartime, d.disappeartime, d.offset, d.timer);
      io.index(d.affectee, numlines, false);
      io.index(d.sourceline, numlines, false);
      return io.s32(d.visible);
    }
    case record_e::lightfade: {
      auto &f = *As<lightfade_t>(th);
      io.sector(f.sector);
      return io.s32(f.destlevel, f.step);
    }
    case record_e::scroll: return ScrollRecord(io, *As<scroll_t>(th));
    case record_e::friction: {
      auto &f = *As<friction_t>(th);
      io.s32(f.friction, f.movefactor);
      io.index(f.affectee, numsectors, false);
      io.index(f.referrer, numsectors, true);
      return io.u8(f.fromfof);
    }
    case record_e::pusher: return PusherRecord(io, *As<pusher_t>(th));
    case record_e::executor: {
      // The caller travels as its number; the reader keeps it for the
      // fix-up once every object exists again.
      auto &e = *As<executor_t>(th);
      io.line(e.line);
      UINT32 caller = 0;
      if constexpr (!IO::reading) caller = P_MobjArchiveNumber(e.caller);
      io.u32(caller);
      if constexpr (IO::reading) executorrefs.push_back({&e, caller});
      return io.s32(e.timer);
    }
    case record_e::polyrotate: {
      auto &p = *As<polyobjrotate_t>(th);
      return io.s32(p.id, p.speed, p.distance);
    }
    case record_e::polymove: {
      auto &p = *As<polyobjmove_t>(th);
      return io.s32(p.id, p.speed, p.momx, p.momy, p.distance, p.angle);
    }
    case record_e::polyflag: {
      auto &p = *As<polyobjflag_t>(th);
      io.s32(p.id, p.step, p.amplitude);
      io.reserved32();
      return io.s32(p.phase, p.direction);
    }
    case record_e::polywaypoint: {
      auto &p = *As<polyobjwaypoint_t>(th);
      io.s32(p.id, p.speed, p.sequence, p.pointnum, p.direction);
      io.u8(p.returns, p.wraps, p.loops, p.stopping);
      io.s32(p.diffx, p.diffy, p.diffz);
      // Waypoints are numbered 0..255 within sequences 0..255.
      return io.check(p.sequence >= 0 && p.sequence <= 255 && p.pointnum >= 0 && p.pointnum <= 255);
    }
    case record_e::polydoorslide: return DoorSlideRecord(io, *As<polydoorslide_t>(th));
    case record_e::polydoorswing: {
      auto &p = *As<polydoorswing_t>(th);
      io.s32(p.id, p.delay, p.delaycount, p.initspeed, p.speed, p.initdistance, p.distance);
      return io.u8(p.closing);
    }
  }
}

// The map thing an object carries in the archive, or null.
const mapthing_t *CarriedSpawnPoint(const mobj_t *mo) {
  if (!mo->spawnpoint || mobjinfo[mo->type].editornum == -1) return nullptr;
  const ptrdiff_t index = mo->spawnpoint - mapthings;
  if (index < 0 || static_cast<size_t>(index) >= nummapthings || index > 0xFFFF) return nullptr;
  return mo->spawnpoint;
}

// ---- The map object record.
//
// An object travels as its difference from a fresh object of its kind: a
// field is in the record only where its bit is set, and the reader gives
// every absent field the value a fresh object has. The field list names
// each field once, with its bit, its width and that fresh value; the
// writer walks it twice, measuring which fields differ, then writing them.

// The MD2_ bits, kept above the MD_ bits in one word.
constexpr UINT64 More(UINT16 bit) { return UINT64{bit} << 32; }

// Passes over a field list only to note which fields differ.
class ArchiveMeasure : public ArchiveWidths<ArchiveMeasure> {
 public:
  static constexpr bool reading = false;
  static constexpr bool measuring = true;
  template <typename Wire, typename T>
  void put(const T &) {}
  void check(bool) {}
};

// A field behind its bit: differing from `fresh` sets the bit; with the
// bit set the field is put, without it a reader gives it `fresh`.
template <typename Wire, typename IO, typename T, typename V>
void Opt(IO &io, UINT64 &bits, UINT64 bit, T &field, const V &fresh) {
  if constexpr (IO::measuring) {
    if (field != fresh) bits |= bit;
  } else if (bits & bit) {
    io.template put<Wire>(field);
  } else if constexpr (IO::reading) {
    field = static_cast<T>(fresh);
  }
}

// Several fields behind one bit, as Opt does for one.
template <typename IO, typename Mo, typename Differs, typename Fields, typename Fresh>
void OptGroup(IO &io, UINT64 &bits, UINT64 bit, Mo &mo, Differs differs, Fields fields, Fresh fresh) {
  if constexpr (IO::measuring) {
    if (differs(mo)) bits |= bit;
  } else if (bits & bit) {
    fields(mo);
  } else if constexpr (IO::reading) {
    fresh(mo);
  }
}

// What the record carries before its object exists on reading.
struct mobjhead_t {
  UINT64 bits = 0;
  fixed_t z = 0, floorz = 0, ceilingz = 0;
  UINT16 spawnpoint = 0;  // the map thing's index, with MD_SPAWNPOINT
  UINT32 type = 0;        // with MD_TYPE
};

template <typename IO>
void MobjHead(IO &io, mobjhead_t &h) {
  UINT32 diff = static_cast<UINT32>(h.bits);
  UINT16 diff2 = static_cast<UINT16>(h.bits >> 32);
  io.u32(diff);
  if (diff & MD_MORE) io.u16(diff2);
  h.bits = diff | More(diff2);
  io.reserved32();  // identity word
  io.s32(h.z, h.floorz, h.ceilingz);
  if (h.bits & MD_SPAWNPOINT) io.u16(h.spawnpoint);
  if (h.bits & MD_TYPE) io.u32(h.type);
}

// The rest of the record. On reading, mo is a zeroed object of the head's
// type and refs receives the numbers of the objects it refers to.
template <typename IO, typename Mo>
void MobjBody(IO &io, UINT64 &bits, Mo &mo, const mapthing_t *sp, mobjrefs_t &refs) {
  const mobjinfo_t *info = &mobjinfo[mo.type];
  OptGroup(
      io, bits, MD_POS, mo,
      [&](auto &m) {
        return !sp || m.x != sp->x * FRACUNIT || m.y != sp->y * FRACUNIT || m.angle != FixedAngle(sp->angle * FRACUNIT);
      },
      [&](auto &m) {
        io.s32(m.x, m.y);
        io.u32(m.angle);
      },
      [&](auto &m) {
        if (!sp) return;
        m.x = sp->x * FRACUNIT;
        m.y = sp->y * FRACUNIT;
        m.angle = FixedAngle(sp->angle * FRACUNIT);
      });
  OptGroup(
      io, bits, MD_MOM, mo, [](auto &m) { return m.momx || m.momy || m.momz; },
      [&](auto &m) { io.s32(m.momx, m.momy, m.momz); }, [](auto &) {});
  Opt<INT32>(io, bits, MD_RADIUS, mo.radius, info->radius);
  Opt<INT32>(io, bits, MD_HEIGHT, mo.height, info->height);
  Opt<INT32>(io, bits, MD_FLAGS, mo.flags, info->flags);
  Opt<INT32>(io, bits, MD_FLAGS2, mo.flags2, 0);
  Opt<INT32>(io, bits, MD_HEALTH, mo.health, info->spawnhealth);
  Opt<INT32>(io, bits, MD_RTIME, mo.reactiontime, info->reactiontime);

  // The state as its row; the tics, sprite and frame of a fresh object
  // are the state's.
  INT32 statenum = S_NULL;
  if constexpr (!IO::reading) statenum = mo.state ? static_cast<INT32>(mo.state - states) : S_NULL;
  Opt<UINT16>(io, bits, MD_STATE, statenum, info->spawnstate);
  io.check(P_StateInTable(statenum));
  const state_t *st = P_StateInTable(statenum) ? &states[statenum] : &states[S_NULL];
  if constexpr (IO::reading) mo.state = const_cast<state_t *>(st);
  Opt<INT32>(io, bits, MD_TICS, mo.tics, st->tics);
  UINT32 sprite = 0;
  if constexpr (!IO::reading) sprite = static_cast<UINT32>(mo.sprite);
  Opt<UINT16>(io, bits, MD_SPRITE, sprite, static_cast<UINT32>(st->sprite));
  io.check(sprite < NUMSPRITES);
  if constexpr (IO::reading) mo.sprite = static_cast<spritenum_t>(sprite < NUMSPRITES ? sprite : 0);
  Opt<UINT32>(io, bits, MD_FRAME, mo.frame, st->frame);
  io.check((mo.frame & FF_TRANSMASK) <= TR_TRANS90);
  Opt<UINT8>(io, bits, MD_EFLAGS, mo.eflags, 0);

  UINT8 slot = 0;
  if constexpr (!IO::reading) slot = mo.player ? static_cast<UINT8>(mo.player - players) : 0;
  OptGroup(
      io, bits, MD_PLAYER, mo, [](auto &m) { return m.player != nullptr; }, [&](auto &) { io.u8(slot); },
      [](auto &) {});
  if constexpr (IO::reading) {
    if (bits & MD_PLAYER) {
      io.check(slot < MAXPLAYERS);
      if (slot < MAXPLAYERS) mo.player = &players[slot];
    }
  }

  Opt<INT32>(io, bits, MD_MOVEDIR, mo.movedir, 0);
  Opt<INT32>(io, bits, MD_MOVECOUNT, mo.movecount, 0);
  Opt<INT32>(io, bits, MD_THRESHOLD, mo.threshold, 0);
  Opt<INT32>(io, bits, MD_LASTLOOK, mo.lastlook, -1);
  if constexpr (!IO::reading) {
    refs.target = P_MobjArchiveNumber(mo.target);
    refs.tracer = P_MobjArchiveNumber(mo.tracer);
    refs.hnext = P_MobjArchiveNumber(mo.hnext);
    refs.hprev = P_MobjArchiveNumber(mo.hprev);
  }
  Opt<UINT32>(io, bits, MD_TARGET, refs.target, 0u);
  Opt<UINT32>(io, bits, MD_TRACER, refs.tracer, 0u);
  Opt<INT32>(io, bits, MD_FRICTION, mo.friction, ORIG_FRICTION);
  Opt<INT32>(io, bits, MD_MOVEFACTOR, mo.movefactor, ORIG_FRICTION_FACTOR);
  Opt<INT32>(io, bits, MD_FUSE, mo.fuse, 0);
  Opt<INT32>(io, bits, MD_WATERTOP, mo.watertop, 0);
  Opt<INT32>(io, bits, MD_WATERBOTTOM, mo.waterbottom, 0);
  Opt<INT32>(io, bits, MD_SCALE, mo.scale, FRACUNIT);
  Opt<INT32>(io, bits, MD_DSCALE, mo.destscale, mo.scale);

  Opt<INT32>(io, bits, More(MD2_SCALESPEED), mo.scalespeed, DEFAULT_SCALESPEED);
  Opt<INT32>(io, bits, More(MD2_CUSVAL), mo.cusval, 0);
  Opt<INT32>(io, bits, More(MD2_CVMEM), mo.cvmem, 0);
  UINT8 skin = 0;
  if constexpr (!IO::reading) skin = mo.skin ? static_cast<UINT8>(mo.skin - skins) : 0;
  OptGroup(
      io, bits, More(MD2_SKIN), mo, [](auto &m) { return m.skin != nullptr; }, [&](auto &) { io.u8(skin); },
      [](auto &) {});
  if constexpr (IO::reading) {
    // Slot 0 is the default skin even before any skin is loaded.
    if (bits & More(MD2_SKIN)) {
      io.check(skin < std::max(numskins, 1));
      if (skin < std::max(numskins, 1)) mo.skin = &skins[skin];
    }
  }
  Opt<UINT8>(io, bits, More(MD2_COLOR), mo.color, 0);
  io.check(mo.color < MAXSKINCOLORS);
  Opt<INT32>(io, bits, More(MD2_EXTVAL1), mo.extravalue1, 0);
  Opt<INT32>(io, bits, More(MD2_EXTVAL2), mo.extravalue2, 0);
  Opt<UINT32>(io, bits, More(MD2_HNEXT), refs.hnext, 0u);
  Opt<UINT32>(io, bits, More(MD2_HPREV), refs.hprev, 0u);
  io.u32(mo.mobjnum);
}

// A hoop centre travels as its map thing alone; the hoop is made again
// from it, and one already flown through is not sent.
void WriteHoopCentre(ByteWriter &w, const mobj_t *mo) {
  if (mo->threshold == HOOP_PASSED || !mo->spawnpoint) return;
  const ptrdiff_t index = mo->spawnpoint - mapthings;
  if (index < 0 || static_cast<size_t>(index) >= nummapthings || index > 0xFFFF) return;
  mobjhead_t head{MD_SPAWNPOINT, mo->z, mo->floorz, mo->ceilingz, static_cast<UINT16>(index), 0};
  w.u8(TC_MOBJ);
  ArchiveOut out(w);
  MobjHead(out, head);
}

}  // namespace

// ---- Numbering.

void P_NumberMobjs() {
  UINT32 num = 0;
  P_ForEachMobj([&](mobj_t *mo) { mo->mobjnum = IsHoopPart(mo->type) ? 0 : ++num; });
}

UINT32 P_MobjArchiveNumber(const mobj_t *mo) {
  if (!mo || P_MobjWasRemoved(mo) || IsHoopPart(mo->type)) return 0;
  return mo->mobjnum;
}

void P_NetArchiveMobj(ByteWriter &w, const mobj_t *mo) {
  if (mo->type == MT_HOOPCENTER) return WriteHoopCentre(w, mo);
  if (IsHoopPart(mo->type)) return;
  const mapthing_t *sp = CarriedSpawnPoint(mo);
  mobjhead_t head{0, mo->z, mo->floorz, mo->ceilingz, 0, static_cast<UINT32>(mo->type)};
  if (sp) {
    head.bits |= MD_SPAWNPOINT;
    head.spawnpoint = static_cast<UINT16>(sp - mapthings);
  }
  if (!sp || sp->type != mobjinfo[mo->type].editornum) head.bits |= MD_TYPE;
  mobjrefs_t refs{};
  ArchiveMeasure measure;
  MobjBody(measure, head.bits, *mo, sp, refs);
  if (head.bits >> 32) head.bits |= MD_MORE;
  if (mo == redflag) head.bits |= MD_REDFLAG;
  if (mo == blueflag) head.bits |= MD_BLUEFLAG;

  w.u8(TC_MOBJ);
  ArchiveOut out(w);
  MobjHead(out, head);
  MobjBody(out, head.bits, *mo, sp, refs);
}

void P_NetArchiveThinkers(ByteWriter &w) {
  w.u32(ARCHIVEBLOCK_THINKERS);
  for (thinker_t *th = thinkercap.next; th != &thinkercap && w.ok(); th = th->next) {
    if (P_IsMobjThinker(th)) {
      P_NetArchiveMobj(w, reinterpret_cast<const mobj_t *>(th));
      continue;
    }
    const thinkerclass_t *c = ClassOfFunction(th->function);
    if (!c) continue;
    w.u8(c->tag);
    ArchiveOut out(w);
    SpecialRecord(out, static_cast<const thinker_t *>(th), c->record);
  }
  w.u8(TC_END);
}

// ---- Reading.

namespace {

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
    default: return nullptr;
  }
}

// Records whose thinker works on its first sector every tic: every thinker
// of these kinds is made with one, so "none" there is corrupt too, not a
// null pointer the thinker would follow a tic later.
bool NeedsSector(record_e record) {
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

bool ReadSpecialThinker(ByteReader &r, const thinkerclass_t &c) {
  auto *th = static_cast<thinker_t *>(Z_Calloc(RecordSize(c.record), ZT_SPECIALTHINKER, nullptr));
  th->function = c.function;
  ArchiveIn in(r);
  SpecialRecord(in, th, c.record);
  if (!in.ok() || (NeedsSector(c.record) && !RecordSector(th, c.record))) {
    if (c.record == record_e::executor) executorrefs.pop_back();
    Z_Free(th);
    return P_ArchiveRefuse("Savegame corrupted");
  }
  if (c.record == record_e::pusher && reinterpret_cast<pusher_t *>(th)->type == p_push)
    pointpushers.push_back(reinterpret_cast<pusher_t *>(th));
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
  std::array<INT32, 65536> out;
  out.fill(-1);
  for (INT32 t = NUMMOBJTYPES - 1; t >= 0; --t)
    if (mobjinfo[t].editornum >= 0 && mobjinfo[t].editornum < 65536) out[mobjinfo[t].editornum] = t;
  return out;
}

bool MobjCorrupt() { return P_ArchiveRefuse("Savegame corrupted"); }

// Reads one map object record (after its tag).
bool ReadMobj(ByteReader &r, const std::array<INT32, 65536> &typesbything) {
  ArchiveIn in(r);
  mobjhead_t head;
  MobjHead(in, head);
  mapthing_t *sp = nullptr;
  if (head.bits & MD_SPAWNPOINT) {
    if (!r.ok() || head.spawnpoint >= nummapthings) return MobjCorrupt();
    sp = &mapthings[head.spawnpoint];
    if (IsHoopThing(sp)) {
      // A hoop centre carries nothing else; other bits would misalign
      // every record after it.
      if (head.bits != MD_SPAWNPOINT) return MobjCorrupt();
      P_SpawnHoopsAndRings(sp);
      return true;
    }
  }

  INT32 type;
  if (head.bits & MD_TYPE) {
    if (!r.ok() || !P_MobjTypeInTable(head.type)) return MobjCorrupt();
    type = static_cast<INT32>(head.type);
  } else {
    type = sp ? typesbything[sp->type] : -1;
    if (type < 0) {
      if (sp)
        CONS_Alert(CONS_ERROR, "Found mobj with unknown map thing type %d\n", sp->type);
      else
        CONS_Alert(CONS_ERROR, "Found mobj with unknown map thing type NULL\n");
      return MobjCorrupt();
    }
  }
  if (IsHoopPart(static_cast<mobjtype_t>(type))) return MobjCorrupt();

  auto *mo = static_cast<mobj_t *>(Z_Calloc(sizeof(mobj_t), ZT_LEVEL, nullptr));
  mo->thinker.function = P_MobjThinker;
  mo->type = static_cast<mobjtype_t>(type);
  mo->info = &mobjinfo[type];
  mo->z = head.z;
  mo->floorz = head.floorz;
  mo->ceilingz = head.ceilingz;
  mobjrefs_t refs{mo, 0, 0, 0, 0};
  MobjBody(in, head.bits, *mo, sp, refs);
  // Numbers are given out 1, 2, 3 ... in list order, so each record read
  // carries the next one.
  in.check(mo->mobjnum == numbered.size() + 1);
  if (!in.ok()) {
    Z_Free(mo);
    return MobjCorrupt();
  }

  if (sp) {
    mo->spawnpoint = sp;
    sp->mobj = mo;
  }
  if (mo->player) {
    player_t *p = mo->player;
    p->mo = mo;
    const INT32 slot = static_cast<INT32>(p - players);
    if (slot == consoleplayer) localangle = mo->angle;
    if (slot == secondarydisplayplayer) localangle2 = mo->angle;
  }
  if (head.bits & MD_REDFLAG) {
    redflag = mo;
    rflagpoint = sp;
  }
  if (head.bits & MD_BLUEFLAG) {
    blueflag = mo;
    bflagpoint = sp;
  }
  P_HoldInLevel(&mo->x, &mo->y, &mo->z);
  P_SetThingPosition(mo);
  if (mo->player) {
    player_t *p = mo->player;
    p->viewz = (mo->eflags & MFE_VERTICALFLIP) ? mo->z + mo->height - p->viewheight : mo->z + p->viewheight;
  }
  P_AddThinker(&mo->thinker);
  numbered.push_back(mo);
  mobjrefs.push_back(refs);
  return true;
}

// Takes the freshly loaded level's thinkers away: the archive brings its
// own.
void RemoveLevelThinkers() {
  thinker_t *next;
  for (thinker_t *th = thinkercap.next; th != &thinkercap; th = next) {
    next = th->next;
    if (P_IsMobjThinker(th)) {
      P_RemoveSavegameMobj(reinterpret_cast<mobj_t *>(th));
    } else if (ClassOfFunction(th->function)) {
      th->prev->next = th->next;
      th->next->prev = th->prev;
      Z_Free(th);
    }
  }
  for (INT32 i = 0; i < numsectors; i++)
    sectors[i].floorthinker = sectors[i].ceilingthinker = sectors[i].lightthinker = nullptr;
  for (size_t i = 0; i < nummapthings; i++) mapthings[i].mobj = nullptr;
  for (player_t &p : players) p.mo = nullptr;
  redflag = blueflag = nullptr;
  iquehead = iquetail = 0;
  P_InitThinkers();
}

}  // namespace

void P_ClearArchiveRefs() {
  numbered.clear();
  mobjrefs.clear();
  executorrefs.clear();
  pointpushers.clear();
  for (auto &refs : playerrefs) refs.fill(0);
}

void P_SetPlayerArchiveRefs(INT32 playernum, const UINT32 refs[4]) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  for (int i = 0; i < 4; i++) playerrefs[playernum][i] = refs[i];
}

mobj_t *P_FindNewPosition(UINT32 num) {
  if (num >= 1 && num <= numbered.size()) return numbered[num - 1];
  CONS_Debug(DBG_ACTIONS, "mobj not found\n");
  return nullptr;
}

boolean P_NetUnArchiveThinkers(ByteReader &r) {
  if (r.u32() != ARCHIVEBLOCK_THINKERS) return P_ArchiveRefuse("Bad $$$.sav at archive block Thinkers");
  RemoveLevelThinkers();
  numbered.clear();
  mobjrefs.clear();
  executorrefs.clear();
  pointpushers.clear();
  const std::array<INT32, 65536> typesbything = TypesByThing();
  for (;;) {
    const UINT8 tag = r.u8();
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
  for (const executorref_t &e : executorrefs)
    if (e.caller) P_SetTarget(&e.executor->caller, P_FindNewPosition(e.caller));
  // A point pusher's source is found again from its sector, once every
  // object stands in its place.
  for (pusher_t *p : pointpushers) P_SetTarget(&p->source, P_GetPushThing(static_cast<UINT32>(p->affectee)));
  executorrefs.clear();
  pointpushers.clear();
  return true;
}

namespace {

// Turns a kept number into a counted reference.
void Relink(mobj_t **slot, UINT32 num, const char *what, const mobj_t *owner) {
  if (!num) return;
  *slot = nullptr;
  if (!P_SetTarget(slot, P_FindNewPosition(num))) CONS_Debug(DBG_ACTIONS, "%s not found on %d\n", what, owner->type);
}

}  // namespace

void P_RelinkPointers() {
  for (const mobjrefs_t &refs : mobjrefs) {
    mobj_t *mo = refs.mo;
    Relink(&mo->tracer, refs.tracer, "tracer", mo);
    Relink(&mo->target, refs.target, "target", mo);
    Relink(&mo->hnext, refs.hnext, "hnext", mo);
    Relink(&mo->hprev, refs.hprev, "hprev", mo);
    if (!mo->player) continue;
    player_t *p = mo->player;
    const auto &pr = playerrefs[static_cast<size_t>(p - players)];
    Relink(&p->capsule, pr[0], "capsule", mo);
    // The axes are plain references everywhere else; they stay plain.
    for (int i = 0; i < 2; i++) {
      mobj_t **axis = i == 0 ? &p->axis1 : &p->axis2;
      if (!pr[1 + i]) continue;
      *axis = P_FindNewPosition(pr[1 + i]);
      if (!*axis) CONS_Debug(DBG_ACTIONS, "%s not found on %d\n", i == 0 ? "axis1" : "axis2", mo->type);
    }
    Relink(&p->awayviewmobj, pr[3], "awayviewmobj", mo);
  }
  P_ForEachMobj([](mobj_t *mo) { mo->info = &mobjinfo[mo->type]; });
  // The numbers stay until the script section has found its objects by them.
}
