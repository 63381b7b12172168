// Playing replays back, timing runs, ending replay activity, and comparing
// record-attack runs.
#include <algorithm>
#include <cstring>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_netcmd.h"
#include "d_player.h"
#include "g_demo.h"
#include "g_demo_internal.h"
#include "g_game.h"
#include "g_level.h"
#include "g_metal.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "i_video.h"
#include "lua_script.h"
#include "m_argv.h"
#include "m_fileio.h"
#include "m_menu.h"
#include "m_misc.h"
#include "m_random.h"
#include "md5.h"
#include "p_mobj.h"
#include "p_tick.h"
#include "r_data.h"
#include "r_main.h"
#include "r_things.h"
#include "w_wad.h"
#include "y_inter.h"
#include "z_zone.h"

boolean demoplayback = false;
boolean titledemo = false;
boolean timingdemo = false;
boolean singledemo = false;
boolean demo_start = false;
boolean nodrawers = false;
boolean noblit = false;

namespace {

tic_t demostarttime = 0;
INT32 restorecv_vidwait = 0;
// The short name of the replay playing, for messages.
std::string demoshortname;

void ClosePlayback() {
  demobuffer.clear();
  demo_p = demoend = nullptr;
  demoplayback = false;
  titledemo = false;
}

// Refuses the replay with its message.
void RefuseReplay(const char *fmt) {
  CONS_Alert(CONS_ERROR, fmt, demoshortname.c_str());
  M_StartMessage(va(fmt, demoshortname.c_str()), nullptr, MM_NOTHING);
  ClosePlayback();
}

// The header's recorded character, applied to player 0 once it exists.
replayheader_t playbackheader;

void ApplyRecordedPlayer(const replayheader_t &h) {
  player_t *p = &players[0];
  SetPlayerSkin(0, h.skin);
  for (INT32 c = 0; c < MAXSKINCOLORS; c++) {
    if (strcasecmp(Color_Names[c], h.color) != 0) continue;
    CV_StealthSet(&cv_playercolor, Color_Names[c]);
    p->skincolor = static_cast<UINT8>(c);
    if (p->mo) p->mo->color = static_cast<UINT8>(c);
    break;
  }
  p->charability = h.charability;
  p->charability2 = h.charability2;
  p->actionspd = static_cast<fixed_t>(h.actionspd) << FRACBITS;
  p->mindash = static_cast<fixed_t>(h.mindash) << FRACBITS;
  p->maxdash = static_cast<fixed_t>(h.maxdash) << FRACBITS;
  p->normalspeed = static_cast<fixed_t>(h.normalspeed) << FRACBITS;
  p->runspeed = static_cast<fixed_t>(h.runspeed) << FRACBITS;
  p->thrustfactor = h.thrustfactor;
  p->accelstart = h.accelstart;
  p->acceleration = h.acceleration;
  p->jumpfactor = h.jumpfactor;
}

}  // namespace

void G_DoPlayDemo(const char *defdemoname) {
  demoshortname = G_ReplayShortName(defdemoname);
  std::vector<UINT8> data;
  // A relative name not found where the program runs may be one recorded
  // in the user's directory.
  if (!G_LoadReplayData(defdemoname, &data, qvr2home)) {
    gameaction = GA_NONE;
    M_StartMessage(va(FIL_CheckExtension(defdemoname) ? "Failed to read file '%s'.\n" : "Failed to read lump '%s'.\n",
                      defdemoname),
                   nullptr, MM_NOTHING);
    return;
  }
  gameaction = GA_NONE;
  demoplayback = true;
  demobuffer = std::move(data);
  demoend = demobuffer.data() + demobuffer.size();

  ByteReader r(demobuffer.data(), demobuffer.size());
  replayheader_t h;
  switch (G_ReadReplayHeader(r, &h)) {
    case ReplayHeaderStatus::ok: break;
    case ReplayHeaderStatus::notreplay: return RefuseReplay("%s is not a QVR2 replay file.\n");
    case ReplayHeaderStatus::badformat: return RefuseReplay("%s is an incompatible replay format and cannot be played.\n");
    case ReplayHeaderStatus::wrongtype: return RefuseReplay("%s is the wrong type of recording and cannot be played.\n");
    case ReplayHeaderStatus::truncated: return RefuseReplay("%s is cut short and cannot be played.\n");
  }
  // A replay of a level this game does not have is refused here, before
  // the level start would stop the program over it.
  if (!G_ReplayMapExists(h.map)) return RefuseReplay("%s is of a level that is not loaded and cannot be played.\n");
  demoversion = h.format;
  demoflags = h.flags;
  gamemap = static_cast<INT16>(h.map);
  const UINT8 mode = (h.flags & DF_ATTACKMASK) >> DF_ATTACKSHIFT;
  modeattacking = mode == 3 ? 0 : mode;

  CON_ToggleOff();
  hu_demotime = 0xFFFFFFFF;
  hu_demoscore = 0;
  hu_demorings = 0;
  if (modeattacking == 1) {
    hu_demotime = h.time;
    hu_demoscore = h.score;
    hu_demorings = h.rings;
  } else if (modeattacking == 2) {
    hu_demotime = h.time;
    hu_demoscore = h.score;
  }
  std::snprintf(player_names[0], sizeof player_names[0], "%s", h.name);

  UINT8 *q = const_cast<UINT8 *>(r.pos());
  if (!CV_LoadNetVars(&q, demoend)) return RefuseReplay("%s is cut short and cannot be played.\n");
  demo_p = q;
  if (demo_p >= demoend || *demo_p == DEMOMARKER) return RefuseReplay("%s contains no data to be played.\n");

  oldcmd = ticcmd_t{};
  if (h.version != DEMOVERSION || h.subversion != DEMOSUBVERSION)
    CONS_Alert(CONS_WARNING, "Demo version does not match game version. Desyncs may occur.\n");

  demo_start = false;
  demosynced = true;
  metal_start = false;
  LUAh_MapChange();
  consoleplayer = displayplayer = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = i == 0;

  playbackheader = h;
  P_SetRandSeed(h.seed);
  G_InitNew(false, G_BuildMapName(gamemap), true, true);
  // The level loads here, not through the map command, which would report
  // a timing run's loading time itself.
  if (timingdemo) G_DoneLevelLoad();
  ApplyRecordedPlayer(h);
  G_ResetGhostRecorder(players[0].mo);
  demo_start = true;
  metal_start = true;
}

void G_ReadDemoTiccmd(ticcmd_t *cmd, INT32) {
  if (!demo_p || !demo_start) return;
  ByteReader r(demo_p, demoend);
  if (!G_ReadTiccmdTic(r, &oldcmd)) {
    // A tic cut short or with undefined change bits ends the playback as
    // the end marker would.
    CONS_Alert(CONS_WARNING, "Replay %s is corrupt; playback ends here.\n", demoshortname.c_str());
    G_CheckDemoStatus();
    return;
  }
  demo_p = const_cast<UINT8 *>(r.pos());
  *cmd = oldcmd;
  if (!(demoflags & DF_GHOST)) G_CheckPlaybackEnd();
}

void G_CheckPlaybackEnd() {
  if (demo_p < demoend && *demo_p != DEMOMARKER) return;
  // Data that runs out before its end marker is a replay cut short: it
  // ends where the marker would have been, and says so.
  if (demo_p >= demoend) CONS_Alert(CONS_WARNING, "Replay %s is cut short; playback ends here.\n", demoshortname.c_str());
  G_CheckDemoStatus();
}

void G_DeferedPlayDemo(const char *name) {
  // The name goes into console text between quotes: one that holds a
  // quote or a control byte could end the text and run commands of its own.
  for (const char *c = name; *c; c++) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x20 || u == 0x7F || *c == '"') {
      CONS_Alert(CONS_ERROR, "Cannot play a replay whose name holds quotes or control characters.\n");
      return;
    }
  }
  COM_BufAddText("playdemo \"");
  COM_BufAddText(name);
  COM_BufAddText("\"\n");
}

void G_TimeDemo(const char *name) {
  nodrawers = M_CheckParm("-nodraw") != 0;
  noblit = M_CheckParm("-noblit") != 0;
  restorecv_vidwait = cv_vidwait.value;
  if (cv_vidwait.value) CV_Set(&cv_vidwait, "0");
  timingdemo = true;
  singletics = true;
  framecount = 0;
  demostarttime = I_GetTime();
  G_DeferedPlayDemo(name);
}

void G_DoneLevelLoad() {
  CONS_Printf("Loaded level in %f sec\n", static_cast<double>(I_GetTime() - demostarttime) / TICRATE);
  framecount = 0;
  demostarttime = I_GetTime();
}

void G_StopDemo() {
  // Only a playback is ended: the server start calls this unasked, and a
  // recording or a game without a replay must go on untouched.
  if (!demoplayback && !timingdemo && !titledemo) return;
  demobuffer.clear();
  demo_p = demoend = nullptr;
  demoplayback = false;
  titledemo = false;
  timingdemo = false;
  singletics = false;
  demo_start = false;
  if (gamestate == GS_INTERMISSION) Y_EndIntermission();
  G_SetGamestate(GS_NONE);
  wipegamestate = GS_NONE;
  SV_StopServer();
  SV_ResetServer();
}

bool G_FinishRecording() {
  ByteWriter w(demo_p, static_cast<size_t>(demoend - demo_p));
  w.u8(DEMOMARKER);
  demo_p = w.pos();
  const size_t length = static_cast<size_t>(demo_p - demobuffer.data());
  md5_buffer(reinterpret_cast<const char *>(demobuffer.data() + DEMO_BODY_OFFSET), length - DEMO_BODY_OFFSET,
             demobuffer.data() + DEMO_CHECKSUM_OFFSET);
  const bool saved = w.ok() && FIL_WriteFile(demoname.c_str(), demobuffer.data(), length);
  demobuffer.clear();
  demo_p = demoend = nullptr;
  return saved;
}

boolean G_CheckDemoStatus() {
  G_DropGhosts();

  if (timingdemo) {
    // A run that ends within its first real tic ends all the same, counted
    // as one real tic: going on would read past the replay's end marker.
    const tic_t now = I_GetTime();
    const INT32 realtics = std::max<INT32>(1, static_cast<INT32>(now - demostarttime));
    const tic_t played = leveltime;
    G_StopDemo();
    timingdemo = false;
    CONS_Printf("timed %u gametics in %d realtics\n%f seconds, %f avg fps\n", played, realtics,
                realtics / static_cast<double>(TICRATE), framecount * static_cast<double>(TICRATE) / realtics);
    if (restorecv_vidwait != cv_vidwait.value) CV_SetValue(&cv_vidwait, restorecv_vidwait);
    // The screens after the timing run are shown again.
    nodrawers = noblit = false;
    D_AdvanceDemo();
    return true;
  }

  if (demoplayback) {
    if (singledemo) I_Quit();
    G_StopDemo();
    if (modeattacking) M_EndModeAttackRun();
    else D_AdvanceDemo();
    return true;
  }

  if (demorecording) {
    const bool opened = demo_p != nullptr;
    const bool saved = opened && G_FinishRecording();
    demobuffer.clear();
    demo_p = demoend = nullptr;
    demorecording = false;
    if (modeattacking != 1 && modeattacking != 2) {
      if (saved) CONS_Printf("Demo %s recorded\n", demoname.c_str());
      else CONS_Alert(CONS_WARNING, "Demo %s not saved\n", demoname.c_str());
    }
    return true;
  }
  return false;
}

// ---- Comparing record-attack runs ----

namespace {

std::string WithExtension(const char *name) {
  std::string s = name;
  if (!FIL_CheckExtension(name)) s += ".lmp";
  return s;
}

bool ReadWholeFile(const std::string &name, std::vector<UINT8> *out) {
  UINT8 *data = nullptr;
  const size_t size = FIL_ReadFileTag(name.c_str(), &data, ZT_STATIC);
  if (!data) return false;
  out->assign(data, data + size);
  Z_Free(data);
  return true;
}

// The record-attack results of a replay: time, score, rings. False when the
// replay is no record-attack replay or does not hold them whole.
bool ReadAttackResults(const std::vector<UINT8> &data, replayheader_t *h) {
  ByteReader r(data.data(), data.size());
  return G_ReadReplayHeader(r, h) == ReplayHeaderStatus::ok && (h->flags & DF_RECORDATTACK);
}

}  // namespace

UINT8 G_CmpDemoTime(const char *oldname, const char *newname) {
  const std::string oldfile = WithExtension(oldname), newfile = WithExtension(newname);

  // The new run was just written; when it cannot be read back whole, the
  // saved best runs stay.
  std::vector<UINT8> newdata;
  replayheader_t n;
  if (!ReadWholeFile(newfile, &newdata) || !ReadAttackResults(newdata, &n)) return 0;

  std::vector<UINT8> olddata;
  if (!ReadWholeFile(oldfile, &olddata)) {
    CONS_Alert(CONS_ERROR, "Failed to read file '%s'.\n", oldfile.c_str());
    return 255;
  }
  ByteReader r(olddata.data(), olddata.size());
  replayheader_t o;
  const ReplayHeaderStatus status = G_ReadReplayHeader(r, &o);
  if (status == ReplayHeaderStatus::truncated || status == ReplayHeaderStatus::notreplay ||
      status == ReplayHeaderStatus::badformat || status == ReplayHeaderStatus::wrongtype) {
    CONS_Alert(CONS_NOTICE, "File '%s' invalid format. It will be overwritten.\n", oldfile.c_str());
    return 255;
  }
  if (!(o.flags & DF_RECORDATTACK)) {
    CONS_Alert(CONS_NOTICE, "File '%s' not from timeattack. It will be overwritten.\n", oldfile.c_str());
    return 255;
  }

  UINT8 c = 0;
  if (n.time < o.time || (n.time == o.time && (n.score > o.score || n.rings > o.rings))) c |= 1;
  if (n.score > o.score || (n.score == o.score && n.time < o.time)) c |= 2;
  if (n.rings > o.rings || (n.rings == o.rings && n.time < o.time)) c |= 4;
  return c;
}
