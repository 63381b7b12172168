// Ghosts: the body track recorded with each replay tic, the playback check
// that keeps a replay in step with it, and saved replays run beside the
// player as translucent ghosts in record attack.
#include "g_ghost.h"

#include <cstring>

#include "console.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_demo_internal.h"
#include "g_game.h"
#include "i_system.h"
#include "info.h"
#include "m_fileio.h"
#include "p_inter.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_setup.h"
#include "p_tick.h"
#include "p_user.h"
#include "r_data.h"
#include "r_defs.h"
#include "r_geometry.h"
#include "r_things.h"
#include "w_wad.h"
#include "z_zone.h"

namespace {

// ---- The recorder ----

// The recorder's track: the position the reader will compute, the last
// angle, frame and sprite written.
ghosttrack_t oldghost;

// Events collect here between two recorded tics: the G_GhostAdd calls set flags and values, and
// G_WriteGhostTic writes them out, zeroes flags and empties hitlist. Colour and scale stay,
// because lastcolor and lastscale hold the last values written and a repeat need not be written
// again.
struct ghostevents_t {
  UINT8 flags = 0;
  UINT8 color = 0, lastcolor = 0;
  fixed_t scale = FRACUNIT, lastscale = FRACUNIT;
  std::vector<mobj_t *> hitlist;  // counted references
};
ghostevents_t ghostext;

// The playback check's track of the replay playing.
ghosttrack_t playtrack;

bool RecordingGhost() { return demorecording && demo_p && (demoflags & DF_GHOST); }

// When the level is gone the objects are gone too, so the pointers are only nulled; otherwise
// P_SetTarget gives each counted reference back before the list is emptied.
void ReleaseHits(bool levelgone) {
  for (mobj_t *&mo : ghostext.hitlist)
    if (levelgone) mo = nullptr;
    else P_SetTarget(&mo, nullptr);
  ghostext.hitlist.clear();
}

// A step is a signed 16-bit count of 1/256 map units, so one tic can cover from -128 units up to
// just under +128. Any larger difference needs the absolute form.
bool FitsStep(fixed_t diff) { return diff >= -32768 * 256 && diff <= 32767 * 256; }

fixed_t Diff(fixed_t a, fixed_t b) { return static_cast<fixed_t>(static_cast<UINT32>(a) - static_cast<UINT32>(b)); }

}  // namespace

// A step of 1 is 256 in fixed point, so a step of 256 makes one map unit. Negative steps work
// through unsigned wrapping: -1 becomes 0xFFFFFF00, and adding that subtracts 256.
fixed_t G_TrackAdd(fixed_t a, INT32 step) {
  return static_cast<fixed_t>(static_cast<UINT32>(a) + (static_cast<UINT32>(step) << 8));
}

// Writes the changed fields straight to w and returns their bits, so the caller must reserve the
// change byte ahead of them. The track ends where G_ReadTrackMove will put it, which can differ
// from the body by a fraction: a move of 0x10080 gives the step 256 and leaves 0x80 for the next
// tic.
UINT8 G_WriteTrackMove(ByteWriter &w, ghosttrack_t *t, const mobj_t *body) {
  UINT8 changes = 0;
  const fixed_t dx = Diff(body->x, t->x), dy = Diff(body->y, t->y), dz = Diff(body->z, t->z);
  // One axis out of range sends all three as full positions. The stored steps are left alone, just
  // as the reader leaves them, so the next tic still compares against the same values on both
  // sides.
  if (!FitsStep(dx) || !FitsStep(dy) || !FitsStep(dz)) {
    changes |= GZT_XYZ;
    w.s32(body->x);
    w.s32(body->y);
    w.s32(body->z);
    t->x = body->x;
    t->y = body->y;
    t->z = body->z;
  } else {
    const INT16 stepx = static_cast<INT16>(dx >> 8), stepy = static_cast<INT16>(dy >> 8);
    if (stepx != t->stepx || stepy != t->stepy) {
      changes |= GZT_MOMXY;
      w.s16(stepx);
      w.s16(stepy);
      t->stepx = stepx;
      t->stepy = stepy;
    }
    const INT16 stepz = static_cast<INT16>(dz >> 8);
    if (stepz != t->stepz) {
      changes |= GZT_MOMZ;
      w.s16(stepz);
      t->stepz = stepz;
    }
    // The track moves by the steps, as the reader's will: the bits below
    // a step's 1/256 unit are left to the next tic.
    t->x = G_TrackAdd(t->x, t->stepx);
    t->y = G_TrackAdd(t->y, t->stepy);
    t->z = G_TrackAdd(t->z, t->stepz);
  }
  const UINT8 angle = static_cast<UINT8>(body->angle >> 24);
  if (angle != t->angle) {
    changes |= GZT_ANGLE;
    w.u8(angle);
    t->angle = angle;
  }
  return changes;
}

// Must take the fields in the order G_WriteTrackMove puts them. Steps not in the data keep their
// old value and are still applied, so a change byte of 0 means moving on at the same speed, not
// standing still.
void G_ReadTrackMove(ByteReader &r, ghosttrack_t *t, UINT8 changes) {
  if (changes & GZT_XYZ) {
    t->x = r.s32();
    t->y = r.s32();
    t->z = r.s32();
  } else {
    if (changes & GZT_MOMXY) {
      t->stepx = r.s16();
      t->stepy = r.s16();
    }
    if (changes & GZT_MOMZ) t->stepz = r.s16();
    t->x = G_TrackAdd(t->x, t->stepx);
    t->y = G_TrackAdd(t->y, t->stepy);
    t->z = G_TrackAdd(t->z, t->stepz);
  }
  if (changes & GZT_ANGLE) t->angle = r.u8();
}

void G_GhostAddJolt() {
  if (!RecordingGhost()) return;
  ghostext.flags = static_cast<UINT8>((ghostext.flags & ~EZT_THOKMASK) | EZT_THOK);
}
void G_GhostAddSpin() {
  if (!RecordingGhost()) return;
  ghostext.flags = static_cast<UINT8>((ghostext.flags & ~EZT_THOKMASK) | EZT_SPIN);
}
void G_GhostAddRev() {
  if (!RecordingGhost()) return;
  ghostext.flags |= EZT_REV;
}
void G_GhostAddFlip() {
  if (!RecordingGhost()) return;
  ghostext.flags ^= EZT_FLIP;
}
// Compares with the colour last written, not last requested: with 0 written, a change to 1 and
// back to 0 within one tic withdraws the event.
void G_GhostAddColor(INT32 ghostcolor) {
  if (!RecordingGhost()) return;
  if (ghostext.lastcolor == static_cast<UINT8>(ghostcolor)) {
    ghostext.flags &= ~EZT_COLOR;
    return;
  }
  ghostext.flags |= EZT_COLOR;
  ghostext.color = static_cast<UINT8>(ghostcolor);
}
void G_GhostAddScale(fixed_t scale) {
  if (!RecordingGhost()) return;
  if (ghostext.lastscale == scale) {
    ghostext.scale = scale;
    ghostext.flags &= ~EZT_SCALE;
    return;
  }
  ghostext.flags |= EZT_SCALE;
  ghostext.scale = scale;
}
void G_GhostAddHit(mobj_t *victim) {
  if (!RecordingGhost() || !victim) return;
  ghostext.flags |= EZT_HIT;
  ghostext.hitlist.push_back(nullptr);
  P_SetTarget(&ghostext.hitlist.back(), victim);
}

// Puts both tracks on the body's starting point, since the first steps are relative to it;
// recording and playback must therefore start from the same place. Without a body the tracks start
// at zero.
void G_ResetGhostRecorder(mobj_t *body) {
  oldghost = ghosttrack_t{};
  // Runs before ghostext is replaced, or the list would vanish with its references still counted.
  ReleaseHits(false);
  ghostext = ghostevents_t{};
  playtrack = ghosttrack_t{};
  if (!body) return;
  oldghost.x = playtrack.x = body->x;
  oldghost.y = playtrack.y = body->y;
  oldghost.z = playtrack.z = body->z;
  oldghost.angle = static_cast<UINT8>(body->angle >> 24);
  if (body->eflags & MFE_VERTICALFLIP) ghostext.flags |= EZT_FLIP;
}

// Appends one tic's ghost part at demo_p in a fixed order that G_ReadGhostTic depends on: change
// byte, movement, angle, frame, then the event byte with colour, scale, hits and sprite. It can
// also end the recording, through G_CheckDemoStatus, when the buffer runs low.
void G_WriteGhostTic(mobj_t *ghost) {
  if (!demo_p || !(demoflags & DF_GHOST)) return;
  // A player without a body has no track to record: the tic's ghost part
  // says that nothing changed, so the tics after it still read in step.
  if (!ghost) {
    ByteWriter w(demo_p, static_cast<size_t>(demoend - demo_p));
    w.u8(0);
    demo_p = w.pos();
    oldghost.x = G_TrackAdd(oldghost.x, oldghost.stepx);
    oldghost.y = G_TrackAdd(oldghost.y, oldghost.stepy);
    oldghost.z = G_TrackAdd(oldghost.z, oldghost.stepz);
    ReleaseHits(false);
    ghostext.flags = 0;
    return;
  }

  ByteWriter w(demo_p, static_cast<size_t>(demoend - demo_p));
  // The change bits are known only once the fields are written, so their byte is held open here
  // and patched at the end.
  const size_t changeat = w.reserve(1);
  UINT8 changes = G_WriteTrackMove(w, &oldghost, ghost);

  // In the flight mode the drawn body is the player's flight object.
  const mobj_t *drawn = ghost;
  if (ghost->player && (ghost->player->pflags & PF_ZELKINMODE) && ghost->tracer && !P_MobjWasRemoved(ghost->tracer))
    drawn = ghost->tracer;
  const UINT8 frame = static_cast<UINT8>(drawn->frame & 0xFF);
  if (frame != oldghost.frame) {
    changes |= GZT_FRAME;
    w.u8(frame);
    oldghost.frame = frame;
  }
  const UINT8 sprite = static_cast<UINT8>(drawn->sprite);
  if (sprite != oldghost.sprite) {
    ghostext.flags |= EZT_SPRITE;
    oldghost.sprite = sprite;
  }

  if (ghostext.flags) {
    if (ghostext.color == ghostext.lastcolor) ghostext.flags &= ~EZT_COLOR;
    if (ghostext.scale == ghostext.lastscale) ghostext.flags &= ~EZT_SCALE;
    // Only the hits that fit before the room kept for the next tic and the
    // end marker are written; the rest of this tic's hits are dropped.
    size_t hits = ghostext.hitlist.size();
    // Counts this tic's remaining fixed fields, the next tic's command and ghost part, and one
    // byte for the end marker. If less than that is left, room becomes 0 instead of wrapping
    // around, and no hit is written.
    const size_t fixedpart = MAXGHOSTTICSIZE + MAXTICCMDSIZE + MAXGHOSTTICSIZE + 1;
    const size_t room = w.left() > fixedpart ? w.left() - fixedpart : 0;
    // Each hit takes 4 + 4 + 2 + 12 + 4 = 26 bytes below, and GHOSTHITSIZE has to agree with that.
    // At 26, a room of 60 bytes takes two hits.
    if (hits > room / GHOSTHITSIZE) hits = room / GHOSTHITSIZE;
    if (hits > 0xFFFF) hits = 0xFFFF;
    if (!hits) ghostext.flags &= ~EZT_HIT;

    changes |= GZT_EXTRA;
    w.u8(ghostext.flags);
    if (ghostext.flags & EZT_COLOR) {
      w.u8(ghostext.color);
      ghostext.lastcolor = ghostext.color;
    }
    if (ghostext.flags & EZT_SCALE) {
      w.s32(ghostext.scale);
      ghostext.lastscale = ghostext.scale;
    }
    if (ghostext.flags & EZT_HIT) {
      w.u16(static_cast<UINT16>(hits));
      for (size_t i = 0; i < hits; i++) {
        const mobj_t *mo = ghostext.hitlist[i];
        w.u32(0xFFFFFFFF);
        w.u32(static_cast<UINT32>(mo->type));
        w.s16(static_cast<INT16>(mo->health));
        w.s32(mo->x);
        w.s32(mo->y);
        w.s32(mo->z);
        w.u32(mo->angle);
      }
    }
    if (ghostext.flags & EZT_SPRITE) w.u8(sprite);
    ghostext.flags = 0;
  }
  ReleaseHits(false);

  w.patch_u8(changeat, changes);
  demo_p = w.pos();

  // Room for the largest next tic and the end marker, or the recording ends.
  if (static_cast<size_t>(demoend - demo_p) < MAXTICCMDSIZE + MAXGHOSTTICSIZE + 1) G_CheckDemoStatus();
}

// Reads one tic into t, which must carry over from tic to tic because only changes are stored. On
// false, t may be half updated, so both callers stop reading that replay. With hits null, the
// entries are still consumed to keep the reader in step.
bool G_ReadGhostTic(ByteReader &r, ghosttrack_t *t, std::vector<ghosthit_t> *hits) {
  const UINT8 changes = r.u8();
  if (!r.ok() || (changes & ~0x3F)) return false;
  t->changes = changes;
  G_ReadTrackMove(r, t, changes);
  if (changes & GZT_FRAME) t->frame = r.u8();
  // Events happen once, unlike the other fields: a flip left over from the last tic would toggle
  // again.
  t->events = 0;
  if (changes & GZT_EXTRA) {
    const UINT8 events = r.u8();
    if (events & 0x80) return false;
    t->events = events;
    if (events & EZT_COLOR) t->color = r.u8();
    if (events & EZT_SCALE) t->scale = r.s32();
    if (events & EZT_HIT) {
      const UINT16 count = r.u16();
      // The count must fit in what is left before it is trusted.
      if (!r.ok() || static_cast<size_t>(count) * GHOSTHITSIZE > r.left()) return false;
      for (UINT16 i = 0; i < count; i++) {
        r.skip(4);
        ghosthit_t hit;
        hit.type = r.u32();
        hit.health = r.s16();
        hit.x = r.s32();
        hit.y = r.s32();
        hit.z = r.s32();
        hit.angle = r.u32();
        if (hits) hits->push_back(hit);
      }
    }
    if (events & EZT_SPRITE) t->sprite = r.u8();
  }
  return r.ok();
}

// Reads the recorded body for this tic and compares it with the live one. A mismatch puts the body
// back on the recorded track, so one error does not grow over the rest of the replay.
void G_ConsGhostTic() {
  if (!demo_p || !demo_start || !(demoflags & DF_GHOST)) return;
  ByteReader r(demo_p, demoend);
  std::vector<ghosthit_t> hits;
  if (!G_ReadGhostTic(r, &playtrack, &hits)) {
    CONS_Alert(CONS_WARNING, "The replay's ghost data is corrupt; playback ends here.\n");
    G_CheckDemoStatus();
    return;
  }
  demo_p = const_cast<UINT8 *>(r.pos());

  mobj_t *body = players[0].mo;
  // Objects the player destroyed in the recording are destroyed again.
  for (const ghosthit_t &hit : hits) {
    if (!P_MobjTypeInTable(hit.type)) continue;
    // An object is matched by type and exact position, and the walk stops at the first match. If
    // its health already equals the recorded value, playback has done the damage by itself and
    // nothing more is applied.
    P_ForEachMobj([&](mobj_t *mo) {
      if (mo->type != static_cast<mobjtype_t>(hit.type) || mo->x != hit.x || mo->y != hit.y || mo->z != hit.z) return true;
      if (mo->health != hit.health && body) P_DamageMobj(mo, body, body, 1);
      return false;
    });
  }

  // Compares whole map units, so a difference within the same unit, such as 64.25 against 64.5, is
  // ignored.
  if (body && ((body->x >> FRACBITS) != (playtrack.x >> FRACBITS) || (body->y >> FRACBITS) != (playtrack.y >> FRACBITS) ||
               (body->z >> FRACBITS) != (playtrack.z >> FRACBITS))) {
    if (demosynced) CONS_Alert(CONS_WARNING, "Demo playback has desynced!\n");
    demosynced = false;
    // The recording's positions are outside input: a damaged one must not
    // put the body anywhere the game cannot handle.
    fixed_t x = playtrack.x, y = playtrack.y, z = playtrack.z;
    P_HoldInLevel(&x, &y, &z);
    // The object is linked into the map by x and y, so it must be unlinked before they change and
    // linked again after.
    P_UnsetThingPosition(body);
    body->x = x;
    body->y = y;
    P_SetThingPosition(body);
    body->z = z;
  }

  G_CheckPlaybackEnd();
}

// ---- Ghosts of saved replays ----

namespace {

// One running ghost with its own copy of the replay. pos is the offset of the next tic, and track
// persists because a tic stores only changes. mo must go through ReleaseGhost before the entry is
// erased, since the vector does not return the reference.
struct demoghost {
  UINT8 checksum[16] = {};
  std::vector<UINT8> data;
  size_t pos = 0;
  UINT16 format = 0;
  ghosttrack_t track;
  ticcmd_t cmd = {};
  UINT8 ownskin = 0, owncolor = 0;
  mobj_t *mo = nullptr;  // counted
};
// Most recently added first.
std::vector<demoghost> ghosts;

fixed_t Units(INT32 v) { return static_cast<fixed_t>(static_cast<UINT32>(v) << FRACBITS); }

// Where a ghost starts: the first co-operative start's spot and height.
fixed_t GhostStartZ(const mapthing_t *start) {
  const sector_t *sec = R_PointInSubsector(Units(start->x), Units(start->y))->sector;
  const fixed_t height = mobjinfo[MT_PLAYER].height;
  if (start->options & MTF_AMBUSH) return sec->ceilingheight - height;
  if (start->options >> ZSHIFT) {
    INT64 z = INT64{sec->floorheight} + Units(start->options >> ZSHIFT);
    if (z > INT64{sec->ceilingheight} - height) z = INT64{sec->ceilingheight} - height;
    return static_cast<fixed_t>(z);
  }
  return Units(start->z);
}

bool GhostAlive(const demoghost &g) { return g.mo && !P_MobjWasRemoved(g.mo); }

void ReleaseGhost(demoghost &g, bool levelgone) {
  if (levelgone) g.mo = nullptr;
  else P_SetTarget(&g.mo, nullptr);
}

}  // namespace

// Checks everything before spawning, so each early return leaves the level and the ghost list
// unchanged.
void G_AddGhost(char *defdemoname) {
  const std::string name = G_ReplayShortName(defdemoname);
  std::vector<UINT8> data;
  if (!G_LoadReplayData(defdemoname, &data, nullptr)) return;

  ByteReader r(data.data(), data.size());
  replayheader_t h;
  switch (G_ReadReplayHeader(r, &h)) {
    case ReplayHeaderStatus::ok: break;
    case ReplayHeaderStatus::notreplay:
      CONS_Alert(CONS_NOTICE, "Ghost %s: Not a QVR2 replay.\n", name.c_str());
      return;
    case ReplayHeaderStatus::badformat:
      CONS_Alert(CONS_NOTICE, "Ghost %s: Demo version incompatible.\n", name.c_str());
      return;
    case ReplayHeaderStatus::wrongtype:
      CONS_Alert(CONS_NOTICE, "Ghost %s: Demo format unacceptable.\n", name.c_str());
      return;
    case ReplayHeaderStatus::truncated:
      CONS_Alert(CONS_NOTICE, "Ghost %s: The replay is cut short.\n", name.c_str());
      return;
  }
  for (const demoghost &g : ghosts)
    if (!std::memcmp(g.checksum, h.checksum, 16)) {
      CONS_Debug(DBG_SETUP, "Rejecting duplicate ghost %s (MD5 was matched)\n", name.c_str());
      return;
    }
  if (!(h.flags & DF_GHOST)) {
    CONS_Alert(CONS_NOTICE, "Ghost %s: No ghost data in this demo.\n", name.c_str());
    return;
  }
  if (!G_SkipNetVars(r)) {
    CONS_Alert(CONS_NOTICE, "Ghost %s: The replay is cut short.\n", name.c_str());
    return;
  }
  if (r.atend() || r.peek() == DEMOMARKER) {
    CONS_Alert(CONS_NOTICE, "Failed to add ghost %s: Replay is empty.\n", name.c_str());
    return;
  }
  // A ghost stands on the first start; a level without one shows none.
  const mapthing_t *start = playerstarts[0];
  if (!start) {
    CONS_Alert(CONS_NOTICE, "Ghost %s: The level has no player start.\n", name.c_str());
    return;
  }

  demoghost g;
  std::memcpy(g.checksum, h.checksum, 16);
  // After the header and the net variables the reader stands on the first tic. An offset stays
  // valid when data is moved below.
  g.pos = r.offset();
  g.format = h.format;
  g.data = std::move(data);

  mobj_t *mo = P_SpawnMobj(Units(start->x), Units(start->y), GhostStartZ(start), MT_GHOST);
  mo->angle = FixedAngle(Units(start->angle));
  const state_t *stand = &states[S_PLAY_STND];
  mo->state = &states[S_PLAY_STND];
  mo->sprite = stand->sprite;
  mo->frame = (stand->frame & FF_FRAMEMASK) | TR_TRANS20;
  mo->tics = -1;
  const INT32 skin = R_SkinAvailable(h.skin);
  g.ownskin = static_cast<UINT8>(skin < 0 ? 0 : skin);
  if (numskins > 0) mo->skin = &skins[g.ownskin];
  g.owncolor = numskins > 0 ? skins[g.ownskin].prefcolor : 0;
  for (INT32 c = 0; c < MAXSKINCOLORS; c++)
    if (!strcasecmp(Color_Names[c], h.color)) g.owncolor = static_cast<UINT8>(c);
  mo->color = g.owncolor;
  g.track.x = mo->x;
  g.track.y = mo->y;
  g.track.z = mo->z;
  g.track.scale = FRACUNIT;
  P_SetTarget(&g.mo, mo);
  ghosts.insert(ghosts.begin(), std::move(g));

  CONS_Printf("Added ghost %s from %s\n", h.name, name.c_str());
}

namespace {

void SpawnAbilityObject(demoghost &g, UINT8 ability) {
  mobj_t *mo = g.mo;
  const skin_t *skin = mo->skin;
  const mobjinfo_t &player = mobjinfo[MT_PLAYER];
  INT32 type = ability == EZT_THOK ? (skin ? skin->joltitem : -1)
               : ability == EZT_SPIN ? (skin ? skin->spinitem : -1)
                                     : (skin ? skin->revitem : -1);
  if (type < 0) type = ability == EZT_THOK ? player.painchance : ability == EZT_SPIN ? player.damage : player.raisestate;
  if (!P_ValidMobjType(type)) return;

  mobj_t *spawned;
  if (type == MT_GHOST) {
    spawned = P_SpawnGhostMobj(mo);
    spawned->frame = (spawned->frame & ~FF_TRANSMASK) | TR_TRANS60;
  } else {
    const mobjinfo_t &info = mobjinfo[type];
    // Lowers the object by a third of the height difference: 64 units against the ghost's 40 gives
    // 8 units down.
    const fixed_t third = (FixedMul(info.height, mo->scale) - mo->height) / 3;
    spawned = P_SpawnMobj(mo->x, mo->y, mo->z - third, static_cast<mobjtype_t>(type));
    const state_t *st = &states[info.spawnstate];
    spawned->sprite = st->sprite;
    spawned->frame = (st->frame & FF_FRAMEMASK) | TR_TRANS60;
    spawned->tics = -1;
    spawned->color = mo->color;
    if (mo->eflags & MFE_VERTICALFLIP) spawned->eflags |= MFE_VERTICALFLIP;
    spawned->destscale = mo->scale;
    P_SetScale(spawned, mo->scale);
  }
  spawned->floorz = spawned->z;
  spawned->ceilingz = spawned->z + spawned->height;
  spawned->flags = MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT;
  spawned->fuse = 8;
  P_SetTarget(&spawned->target, mo);
}

// Only shows an effect and leaves the level's real objects alone. Recorded health other than 0
// means the object was not destroyed, so nothing appears.
void ShowExplosion(const ghosthit_t &hit) {
  if (!P_MobjTypeInTable(hit.type) || hit.health != 0) return;
  const mobjinfo_t &info = mobjinfo[hit.type];
  if (!(info.flags & MF_SHOOTABLE) || !(info.flags & (MF_MONITOR | MF_ENEMY))) return;
  mobj_t *poof = P_SpawnMobj(hit.x, hit.y, hit.z, MT_GHOST);
  poof->flags = MF_NOBLOCKMAP | MF_NOGRAVITY | MF_NOCLIP | MF_NOCLIPHEIGHT;
  poof->angle = hit.angle;
  poof->health = 0;
  P_SetMobjStateNF(poof, S_XPLD1);
}

// One tic of one ghost; false when its track ended.
bool GhostTic(demoghost &g) {
  ByteReader r(g.data.data() + g.pos, g.data.data() + g.data.size());
  std::vector<ghosthit_t> hits;
  if (!G_ReadTiccmdTic(r, &g.cmd) || !G_ReadGhostTic(r, &g.track, &hits)) return false;
  g.pos = r.offset() + g.pos;

  mobj_t *mo = g.mo;
  fixed_t x = g.track.x, y = g.track.y, z = g.track.z;
  P_HoldInLevel(&x, &y, &z);
  P_UnsetThingPosition(mo);
  mo->x = x;
  mo->y = y;
  P_SetThingPosition(mo);
  mo->z = z;
  mo->angle = static_cast<angle_t>(g.track.angle) << 24;
  mo->frame = g.track.frame | TR_TRANS30;

  const UINT8 events = g.track.events;
  if (events & EZT_COLOR) {
    if (g.track.color == 2) mo->color = 1;
    else if (g.track.color == 0) mo->color = g.owncolor;
  }
  if (events & EZT_FLIP) mo->eflags ^= MFE_VERTICALFLIP;
  if ((events & EZT_SCALE) && g.track.scale > 0) {
    mo->destscale = g.track.scale;
    if (mo->destscale != mo->scale) P_SetScale(mo, mo->destscale);
  }
  // Comes after the position, colour, flip and scale are set, because the new object copies them
  // from the ghost.
  if (events & EZT_THOKMASK) SpawnAbilityObject(g, events & EZT_THOKMASK);
  for (size_t i = 0; i < hits.size() && i < 4; i++) ShowExplosion(hits[i]);
  if ((events & EZT_SPRITE) && g.track.sprite < NUMSPRITES) mo->sprite = static_cast<spritenum_t>(g.track.sprite);

  if (g.track.color == 1) {
    // Steps through five neighbouring colours, two tics each: with base 26 and leveltime 13, 13 /
    // 2 = 6 and 6 % 5 = 1 give colour 27.
    const INT32 base = g.ownskin == 1 ? 31 : g.ownskin == 2 ? 36 : 26;
    mo->color = static_cast<UINT8>(base + (leveltime / 2) % 5);
  } else if (g.track.color == 3) {
    mo->color = static_cast<UINT8>(leveltime % MAXSKINCOLORS);
  }

  // Looks ahead one byte so that a ghost ends on its last tic rather than trying to read the
  // marker as a tic.
  const size_t left = g.data.size() - g.pos;
  return left > 0 && g.data[g.pos] != DEMOMARKER;
}

}  // namespace

void G_GhostTicker() {
  for (auto it = ghosts.begin(); it != ghosts.end();) {
    // A ghost whose object is gone is never read again.
    if (!GhostAlive(*it)) {
      ReleaseGhost(*it, false);
      it = ghosts.erase(it);
      continue;
    }
    if (!GhostTic(*it)) {
      // The object stays in the level, stopped where the track ended; only the list's reference is
      // given up.
      it->mo->momx = it->mo->momy = it->mo->momz = 0;
      ReleaseGhost(*it, false);
      it = ghosts.erase(it);
      continue;
    }
    ++it;
  }
}

// For a level that still exists: references are returned properly, and the objects themselves are
// not removed here.
void G_DropGhosts() {
  for (demoghost &g : ghosts) ReleaseGhost(g, false);
  ghosts.clear();
}

// For a level whose objects are already gone: nulls the pointers without touching what they
// pointed to, the recorder's hits included.
void G_ClearGhosts() {
  for (demoghost &g : ghosts) ReleaseGhost(g, true);
  ghosts.clear();
  ReleaseHits(true);
}

size_t G_GhostCount() { return ghosts.size(); }
