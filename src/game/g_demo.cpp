// Recording replays: the buffer, the header and the ticcmd tics; and the
// header and tic readers that playback, ghosts and comparisons share.
#include "g_demo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo_internal.h"
#include "g_game.h"
#include "g_level.h"
#include "m_argv.h"
#include "m_fileio.h"
#include "m_random.h"
#include "p_setup.h"
#include "w_wad.h"
#include "z_zone.h"

std::vector<UINT8> demobuffer;
UINT8 *demo_p = nullptr;
UINT8 *demoend = nullptr;
UINT8 demoflags = 0;
ticcmd_t oldcmd = {};
std::string demoname;
UINT16 demoversion = 0;
boolean demorecording = false;
boolean demosynced = true;

const UINT8 demoheader[DEMO_MAGIC_SIZE] = {0xF0, 'Q', 'V', 'R', '2', 'R', 'e', 'p', 'l', 'a', 'y', 0x0F};

namespace {

// Where the record-attack result fields wait to be filled; 0 when none.
size_t demotime_offset = 0;

// The recording buffer: 1 MiB, or -maxdemo KiB within sane bounds (a
// buffer too small for a header would record nothing; a huge one would
// only fail to allocate).
constexpr size_t DEFAULT_DEMO_SIZE = 1024 * 1024;
constexpr long MIN_DEMO_KIB = 16;
constexpr long MAX_DEMO_KIB = 64 * 1024;

size_t RecordingBufferSize() {
  if (!(M_CheckParm("-maxdemo") && M_IsNextParm())) return DEFAULT_DEMO_SIZE;
  const long kib = std::strtol(M_GetNextParm(), nullptr, 10);
  return static_cast<size_t>(std::clamp(kib, MIN_DEMO_KIB, MAX_DEMO_KIB)) * 1024;
}

bool IsAbsolutePath(const std::string &name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

}  // namespace

void G_PrepareRecordingBuffer(const char *name, const char *extension) {
  std::string file = std::string(name) + extension;
  // Recordings go to the user's directory, where the readers look for them.
  if (!IsAbsolutePath(file)) file = std::string(qvr2home) + "/" + file;
  demoname = file;
  demobuffer.assign(RecordingBufferSize(), 0);
  demo_p = nullptr;
  demoend = demobuffer.data() + demobuffer.size();
}

void G_WriteReplayStart(ByteWriter &w, const char *type) {
  w.bytes(demoheader, DEMO_MAGIC_SIZE);
  w.u8(DEMOVERSION);
  w.u8(DEMOSUBVERSION);
  w.u16(DEMOFORMAT);
  w.reserve(16);  // the digest, computed when the recording ends
  w.bytes(type, 4);
}

void G_RecordDemo(const char *name) {
  G_PrepareRecordingBuffer(name, ".lmp");
  demorecording = true;
}

void G_BeginRecording() {
  if (demo_p) return;
  demoflags = DF_GHOST;
  if (modeattacking == 1) demoflags |= DF_RECORDATTACK;
  else if (modeattacking == 2) demoflags |= DF_ZELKINATTACK;

  ByteWriter w(demobuffer.data(), demobuffer.size());
  G_WriteReplayStart(w, "PLAY");
  w.u16(static_cast<UINT16>(gamemap));
  w.bytes(mapmd5, 16);
  w.u8(demoflags);

  demotime_offset = 0;
  if (demoflags & (DF_RECORDATTACK | DF_ZELKINATTACK)) {
    demotime_offset = w.size();
    w.u32(0xFFFFFFFF);
    w.u32(0);
    if (demoflags & DF_RECORDATTACK) w.u16(0);
  }

  const player_t *p = &players[consoleplayer];
  w.u32(P_GetInitSeed());
  w.padded(cv_playername.string ? cv_playername.string : "", DEMO_NAME_SIZE);
  w.padded(cv_skin.string ? cv_skin.string : "", DEMO_NAME_SIZE);
  w.padded(cv_playercolor.string ? cv_playercolor.string : "", DEMO_NAME_SIZE);
  w.u8(p->charability);
  w.u8(p->charability2);
  for (fixed_t whole : {p->actionspd, p->mindash, p->maxdash, p->normalspeed, p->runspeed})
    w.u8(static_cast<UINT8>(whole >> FRACBITS));
  w.u8(p->thrustfactor);
  w.u8(p->accelstart);
  w.u8(p->acceleration);
  w.s32(p->jumpfactor);

  // The network variables are written in place; they must fit with room
  // for at least one tic and the end marker.
  const size_t needed = CV_NetVarsSize() + MAXTICCMDSIZE + MAXGHOSTTICSIZE + 1;
  if (!w.ok() || w.left() < needed) {
    CONS_Alert(CONS_ERROR, "The replay buffer is too small for the replay header; nothing is recorded.\n");
    demobuffer.clear();
    demo_p = demoend = nullptr;
    demorecording = false;
    return;
  }
  UINT8 *q = w.pos();
  CV_SaveNetVars(&q);
  demo_p = q;

  oldcmd = ticcmd_t{};
  G_ResetGhostRecorder(p->mo);
}

namespace {

// The largest next tic with ghost data, and the end marker after it.
size_t RoomForNextTic() { return MAXTICCMDSIZE + ((demoflags & DF_GHOST) ? MAXGHOSTTICSIZE : 0) + 1; }

}  // namespace

void G_WriteDemoTiccmd(ticcmd_t *cmd, INT32) {
  if (!demo_p) return;
  // Room is made sure before a tic, never found missing after it.
  if (static_cast<size_t>(demoend - demo_p) < RoomForNextTic()) {
    G_CheckDemoStatus();
    return;
  }
  ByteWriter w(demo_p, static_cast<size_t>(demoend - demo_p));
  const size_t bitsat = w.reserve(1);
  UINT8 bits = 0;
  if (cmd->forwardmove != oldcmd.forwardmove) {
    w.s8(cmd->forwardmove);
    oldcmd.forwardmove = cmd->forwardmove;
    bits |= 0x01;
  }
  if (cmd->sidemove != oldcmd.sidemove) {
    w.s8(cmd->sidemove);
    oldcmd.sidemove = cmd->sidemove;
    bits |= 0x02;
  }
  if (cmd->angleturn != oldcmd.angleturn) {
    w.s16(cmd->angleturn);
    oldcmd.angleturn = cmd->angleturn;
    bits |= 0x04;
  }
  if (cmd->buttons != oldcmd.buttons) {
    w.u16(cmd->buttons);
    oldcmd.buttons = cmd->buttons;
    bits |= 0x08;
  }
  if (cmd->aiming != oldcmd.aiming) {
    w.s16(cmd->aiming);
    oldcmd.aiming = cmd->aiming;
    bits |= 0x10;
  }
  w.patch_u8(bitsat, bits);
  demo_p = w.pos();

  // Without ghost data the next tic's room is made sure here; with it the
  // ghost writer does so after its part of the tic.
  if (!(demoflags & DF_GHOST) && static_cast<size_t>(demoend - demo_p) < RoomForNextTic()) G_CheckDemoStatus();
}

void G_SetDemoTime(UINT32 ptime, UINT32 pscore, UINT16 prings) {
  if (!demorecording || !demo_p || !demotime_offset) return;
  // The fields were reserved in the header: overwrite them in place.
  ByteWriter w(demobuffer.data() + demotime_offset, static_cast<size_t>(demo_p - demobuffer.data()) - demotime_offset);
  w.u32(ptime);
  w.u32(pscore);
  if (demoflags & DF_RECORDATTACK) w.u16(prings);
  demotime_offset = 0;
}

// ---- Readers shared by playback, ghosts and comparisons ----

ReplayHeaderStatus G_ReadReplayStart(ByteReader &r, replayheader_t *h) {
  UINT8 magic[DEMO_MAGIC_SIZE];
  if (!r.bytes(magic, sizeof magic)) return ReplayHeaderStatus::truncated;
  if (std::memcmp(magic, demoheader, sizeof magic) != 0) return ReplayHeaderStatus::notreplay;
  h->version = r.u8();
  h->subversion = r.u8();
  h->format = r.u16();
  if (!r.ok()) return ReplayHeaderStatus::truncated;
  if (h->format != 8 && h->format != 9) return ReplayHeaderStatus::badformat;
  r.bytes(h->checksum, 16);
  r.bytes(h->type, 4);
  return r.ok() ? ReplayHeaderStatus::ok : ReplayHeaderStatus::truncated;
}

namespace {

// A 16-byte name field into a terminated buffer of 17.
void ReadName(ByteReader &r, char (&dest)[DEMO_NAME_SIZE + 1]) {
  const std::string s = r.text(DEMO_NAME_SIZE);
  std::memset(dest, 0, sizeof dest);
  std::memcpy(dest, s.data(), std::min(s.size(), DEMO_NAME_SIZE));
}

}  // namespace

ReplayHeaderStatus G_ReadReplayHeader(ByteReader &r, replayheader_t *h) {
  const ReplayHeaderStatus start = G_ReadReplayStart(r, h);
  if (start != ReplayHeaderStatus::ok) return start;
  if (std::memcmp(h->type, "PLAY", 4) != 0) return ReplayHeaderStatus::wrongtype;

  h->map = h->format == 8 ? r.u8() : r.u16();
  r.skip(16);  // the map digest: not compared
  h->flags = r.u8();
  const UINT8 mode = (h->flags & DF_ATTACKMASK) >> DF_ATTACKSHIFT;
  if (mode == 1) {
    h->time = r.u32();
    h->score = r.u32();
    h->rings = r.u16();
  } else if (mode == 2) {
    h->time = r.u32();
    h->score = r.u32();
  }
  h->seed = r.u32();
  ReadName(r, h->name);
  ReadName(r, h->skin);
  ReadName(r, h->color);
  h->charability = r.u8();
  h->charability2 = r.u8();
  h->actionspd = r.u8();
  h->mindash = r.u8();
  h->maxdash = r.u8();
  h->normalspeed = r.u8();
  h->runspeed = r.u8();
  h->thrustfactor = r.u8();
  h->accelstart = r.u8();
  h->acceleration = r.u8();
  h->jumpfactor = r.s32();
  return r.ok() ? ReplayHeaderStatus::ok : ReplayHeaderStatus::truncated;
}

bool G_SkipNetVars(ByteReader &r) {
  const UINT16 count = r.u16();
  for (UINT16 i = 0; i < count && r.ok(); i++) {
    r.u16();
    r.cstring(SIZE_MAX);
    r.u8();
  }
  return r.ok();
}

bool G_ReplayMapExists(UINT16 map) {
  if (!P_ValidMapNumber(map)) return false;
  return W_CheckNumForName(G_BuildMapName(map)) != LUMPERROR;
}

std::string G_ReplayShortName(const char *name) {
  const char *s = name;
  for (const char *c = name; *c; c++)
    if (*c == '/' || *c == '\\') s = c + 1;
  return s;
}

bool G_LoadReplayData(const char *name, std::vector<UINT8> *out, const char *fallbackdir) {
  if (FIL_CheckExtension(name)) {
    UINT8 *data = nullptr;
    size_t size = FIL_ReadFileTag(name, &data, ZT_STATIC);
    if (!data && fallbackdir && name[0] != '/')
      size = FIL_ReadFileTag((std::string(fallbackdir) + "/" + name).c_str(), &data, ZT_STATIC);
    if (!data) {
      CONS_Alert(CONS_ERROR, "Failed to read file '%s'.\n", name);
      return false;
    }
    out->assign(data, data + size);
    Z_Free(data);
    return true;
  }
  const lumpnum_t lump = W_CheckNumForName(name);
  if (lump == LUMPERROR) {
    CONS_Alert(CONS_ERROR, "Failed to read lump '%s'.\n", name);
    return false;
  }
  out->resize(W_LumpLength(lump));
  if (!out->empty()) W_ReadLump(lump, out->data());
  return true;
}

bool G_ReadTiccmdTic(ByteReader &r, ticcmd_t *cmd) {
  const UINT8 bits = r.u8();
  if (!r.ok() || (bits & ~0x1F)) return false;
  if (bits & 0x01) cmd->forwardmove = r.s8();
  if (bits & 0x02) cmd->sidemove = r.s8();
  if (bits & 0x04) cmd->angleturn = r.s16();
  if (bits & 0x08) {
    // Recorded camera turns are not played back.
    const UINT16 keep = cmd->buttons & (BT_CAMLEFT | BT_CAMRIGHT);
    cmd->buttons = static_cast<UINT16>((r.u16() & ~(BT_CAMLEFT | BT_CAMRIGHT)) | keep);
  }
  if (bits & 0x10) cmd->aiming = r.s16();
  return r.ok();
}

bool G_IsSafePathPart(const char *part) {
  if (!part || !*part) return false;
  if (std::strspn(part, ".") == std::strlen(part)) return false;
  if (std::strstr(part, "..")) return false;
  for (const char *c = part; *c; c++) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x20 || u == 0x7F || *c == '/' || *c == '\\' || *c == '"' || *c == '\'' || *c == ':') return false;
  }
  return true;
}
