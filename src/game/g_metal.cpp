// Metal recordings: a body track without ticcmds, recorded into
// "<map>MS.LMP" and played back by the level's Metal race object.
#include "g_metal.h"

#include <string>

#include "console.h"
#include "d_main.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_demo_internal.h"
#include "g_game.h"
#include "i_system.h"
#include "info.h"
#include "m_cursor.h"
#include "m_fileio.h"
#include "md5.h"
#include "p_map.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_mobjflags.h"
#include "p_mobjthink.h"
#include "p_tick.h"
#include "w_wad.h"

boolean metalrecording = false;
boolean metal_start = false;
mobj_t *metalplayback = nullptr;

namespace {

// The largest Metal tic and the end marker after it must always fit.
constexpr size_t METAL_ROOM = 32;
constexpr size_t METAL_TICS_OFFSET = 36;

// The recorder's and the player's tracked state.
ghosttrack_t oldmetal;
bool metalflipped = false;
fixed_t metallastscale = FRACUNIT;

// The playback data and its read position.
std::vector<UINT8> metalbuffer;
size_t metal_pos = 0;

std::string MetalFileName() { return std::string(qvr2home) + "/" + G_BuildMapName(gamemap) + "MS.LMP"; }

}  // namespace

void G_RecordMetal() {
  G_PrepareRecordingBuffer("metal", ".lmp");  // the real name follows the map
  metalrecording = true;
}

void G_BeginMetal() {
  if (demo_p) return;
  mobj_t *body = players[consoleplayer].mo;
  ByteWriter w(demobuffer.data(), demobuffer.size());
  G_WriteReplayStart(w, "METL");
  if (!w.ok()) return;
  demo_p = w.pos();

  oldmetal = ghosttrack_t{};
  metalflipped = false;
  metallastscale = FRACUNIT;
  if (body) {
    oldmetal.x = body->x;
    oldmetal.y = body->y;
    oldmetal.z = body->z;
    oldmetal.angle = static_cast<UINT8>(body->angle >> 24);
  }
}

void G_WriteMetalTic(mobj_t *metal) {
  if (!demo_p || !metal) return;
  // Room for this tic and the end marker is made sure before the tic.
  if (static_cast<size_t>(demoend - demo_p) < METAL_ROOM) {
    G_StopMetalRecording();
    return;
  }
  ByteWriter w(demo_p, static_cast<size_t>(demoend - demo_p));
  const size_t changeat = w.reserve(1);
  UINT8 changes = G_WriteTrackMove(w, &oldmetal, metal);

  UINT8 events = 0;
  const bool flipped = metal->eflags & MFE_VERTICALFLIP;
  if (flipped != metalflipped) {
    events |= EZT_FLIP;
    metalflipped = flipped;
  }
  if (metal->scale != metallastscale) events |= EZT_SCALE;
  if (events) {
    changes |= GZT_EXTRA;
    w.u8(events);
    if (events & EZT_SCALE) {
      w.s32(metal->scale);
      metallastscale = metal->scale;
    }
  }
  w.patch_u8(changeat, changes);
  demo_p = w.pos();
  if (static_cast<size_t>(demoend - demo_p) < METAL_ROOM) G_StopMetalRecording();
}

void G_StopMetalRecording() {
  if (!metalrecording) return;
  bool saved = false;
  const std::string name = MetalFileName();
  if (demo_p) {
    demoname = name;
    saved = G_FinishRecording();
  }
  demobuffer.clear();
  demo_p = demoend = nullptr;
  metalrecording = false;
  if (saved) I_Error("Saved to %sMS.LMP", G_BuildMapName(gamemap));
  I_Error("Failed to save demo!");
}

void G_DoPlayMetal() {
  char lumpname[16];
  std::snprintf(lumpname, sizeof lumpname, "%sMS", G_BuildMapName(gamemap));
  const lumpnum_t lump = W_CheckNumForName(lumpname);
  if (lump == LUMPERROR) {
    CONS_Alert(CONS_WARNING, "No bot recording for this map.\n");
    return;
  }
  mobj_t *racer = nullptr;
  P_ForEachMobj([&](mobj_t *mo) {
    if (mo->type == MT_METALPELKO_RACE) racer = mo;
    return !racer;
  });
  if (!racer) {
    CONS_Alert(CONS_ERROR, "Failed to find bot entity.\n");
    return;
  }
  std::vector<UINT8> data(W_LumpLength(lump));
  if (!data.empty()) W_ReadLump(lump, data.data());

  ByteReader r(data.data(), data.size());
  replayheader_t h;
  const ReplayHeaderStatus status = G_ReadReplayStart(r, &h);
  if (status == ReplayHeaderStatus::badformat) {
    CONS_Alert(CONS_WARNING, "Failed to load bot recording for this map, format version incompatible.\n");
    return;
  }
  // A lump shorter than its header is no recording at all.
  if (status != ReplayHeaderStatus::ok || std::memcmp(h.type, "METL", 4) != 0) {
    CONS_Alert(CONS_WARNING, "Failed to load bot recording for this map, wasn't recorded in Metal format.\n");
    return;
  }
  metalbuffer = std::move(data);
  metal_pos = METAL_TICS_OFFSET;
  oldmetal = ghosttrack_t{};
  oldmetal.x = racer->x;
  oldmetal.y = racer->y;
  oldmetal.z = racer->z;
  oldmetal.angle = static_cast<UINT8>(racer->angle >> 24);
  P_SetTarget(&metalplayback, racer);
}

void G_StopMetalDemo() {
  metalbuffer.clear();
  metal_pos = 0;
  P_SetTarget(&metalplayback, nullptr);
}

namespace {

// The race object's animation follows its speed: run, walk or stand; the
// state changes only when the class does.
void AnimateRacer(mobj_t *metal) {
  const fixed_t dist = P_AproxDistance(static_cast<fixed_t>(static_cast<UINT32>(oldmetal.stepx) << 8),
                                       static_cast<fixed_t>(static_cast<UINT32>(oldmetal.stepy) << 8));
  const INT32 speed = metal->scale > 0 ? FixedDiv(dist, metal->scale) >> FRACBITS : 0;
  const INT32 cls = speed > 28 ? 2 : speed > 1 ? 1 : 0;
  if (cls == metal->threshold) return;
  metal->threshold = cls;
  const mobjinfo_t *info = metal->info;
  const INT32 state = cls == 2 ? info->meleestate : cls == 1 ? info->seestate : info->spawnstate;
  // A type without a walking or running state keeps the one it shows:
  // setting the empty state would remove the object from the level.
  if (state == S_NULL) return;
  P_SetMobjState(metal, static_cast<statenum_t>(state));
}

}  // namespace

void G_ReadMetalTic(mobj_t *metal) {
  if (!metal_start || metal != metalplayback) return;
  // A race object removed from the level is never read again.
  if (P_MobjWasRemoved(metal) || metalbuffer.empty()) {
    G_StopMetalDemo();
    return;
  }
  ByteReader r(metalbuffer.data() + metal_pos, metalbuffer.data() + metalbuffer.size());
  if (r.atend() || r.peek() == DEMOMARKER) {
    G_StopMetalDemo();
    return;
  }
  const UINT8 changes = r.u8();
  G_ReadTrackMove(r, &oldmetal, changes);
  if ((changes & GZT_XYZ) && r.ok()) P_TeleportMove(metal, oldmetal.x, oldmetal.y, oldmetal.z);
  if (changes & GZT_FRAME) r.u8();
  UINT8 events = 0;
  fixed_t scale = 0;
  if (changes & GZT_EXTRA) {
    events = r.u8();
    if (events & EZT_SCALE) scale = r.s32();
  }
  // A tic cut short or with unknown bits ends the track where it is.
  if (!r.ok() || (changes & ~0x3F)) {
    G_StopMetalDemo();
    return;
  }
  metal_pos += r.offset();

  metal->momx = static_cast<fixed_t>(static_cast<UINT32>(oldmetal.stepx) << 8);
  metal->momy = static_cast<fixed_t>(static_cast<UINT32>(oldmetal.stepy) << 8);
  metal->momz = static_cast<fixed_t>(static_cast<UINT32>(oldmetal.stepz) << 8);
  P_UnsetThingPosition(metal);
  metal->x = oldmetal.x;
  metal->y = oldmetal.y;
  P_SetThingPosition(metal);
  metal->z = oldmetal.z;
  metal->angle = static_cast<angle_t>(oldmetal.angle) << 24;
  if (events & EZT_FLIP) metal->eflags ^= MFE_VERTICALFLIP;
  if ((events & EZT_SCALE) && scale > 0) {
    metal->destscale = scale;
    P_SetScale(metal, scale);
  }
  AnimateRacer(metal);

  if (metal_pos >= metalbuffer.size() || metalbuffer[metal_pos] == DEMOMARKER) G_StopMetalDemo();
}
