// Lock-step play only holds while every machine computes the same game.
// Each tic's state is folded into a 16-bit value that clients report with
// their commands; on a mismatch the server repairs the client by sending
// every player's state, then the random seed, the flags and the scores.
#include "d_netsynch.h"

#include <cstring>

#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_player.h"
#include "g_game.h"
#include "g_gametype.h"
#include "hu_stuff.h"
#include "info.h"
#include "m_random.h"
#include "p_maputl.h"
#include "p_mobj.h"
#include "p_playerspawn.h"
#include "p_setup.h"
#include "r_things.h"

boolean resynch_local_inprogress = false;

namespace {

// A penalty unit of "resynchattempts"; a mismatch costs 200, a state sent 2.
inline constexpr UINT32 ATTEMPT_UNIT = 250;
// Passes a player's state waits before it is sent again.
inline constexpr UINT8 RESEND_PASSES = TICRATE;
// State packets to one node per pass.
inline constexpr INT32 SENDS_PER_PASS = 4;
// Passes without any acknowledgement after which a node is given up: a
// client that never answers must not hold every other player's game.
inline constexpr UINT32 SILENT_PASSES = 4 * TICRATE;

struct NodeResynch {
  UINT32 score = 0;
  UINT16 delay = 0;
  UINT32 status = 0;  // bit i: player i still to be acknowledged
  UINT8 sent[MAXPLAYERS] = {};
  boolean inprogress = false;
  UINT32 silentpasses = 0;
  // Its player's kick is on its way: nothing more is checked, so a second
  // kick can never reach whoever takes the slot next.
  boolean dropping = false;
};

NodeResynch resynch[MAXNETNODES];

UINT32 Budget() { return ATTEMPT_UNIT * static_cast<UINT32>(cv_resynchattempts.value); }

void GiveUp(INT32 node) {
  SV_KickPlayer(NodePlayer(node), KICK_SYNCHFAILURE);
  resynch[node] = NodeResynch{};
  resynch[node].dropping = true;
}

// ---- The state of one player, field by field, in both directions ----

struct Out {
  ByteWriter &w;
  template <class T> void b(T v) { w.u8(static_cast<UINT8>(v)); }
  template <class T> void h(T v) { w.u16(static_cast<UINT16>(v)); }
  template <class T> void l(T v) { w.u32(static_cast<UINT32>(v)); }
};

struct In {
  ByteReader &r;
  template <class T> void b(T &v) { v = static_cast<T>(r.u8()); }
  template <class T> void h(T &v) { v = static_cast<T>(static_cast<INT16>(r.u16())); }
  template <class T> void l(T &v) { v = static_cast<T>(r.u32()); }
};

// Everything from the player state to the conveyor flag; `health` is the
// body's, carried between the powers and the lives.
template <class IO, class P, class H> void PlayerFields(IO &io, P &p, H &health) {
  io.b(p.playerstate);
  io.l(p.pflags);
  io.b(p.panim);
  io.l(p.aiming);
  io.l(p.currentweapon);
  io.l(p.ringweapons);
  for (INT32 i = 0; i < 23; i++) io.h(p.powers[i]);
  io.l(health);
  io.b(p.lives);
  io.b(p.continues);
  io.b(p.scoreadd);
  io.b(p.xtralife);
  io.b(p.pity);
  io.b(p.skincolor);
  io.l(p.skin);
  io.l(p.normalspeed);
  io.l(p.runspeed);
  io.b(p.thrustfactor);
  io.b(p.accelstart);
  io.b(p.acceleration);
  io.b(p.charability);
  io.b(p.charability2);
  io.l(p.charflags);
  io.l(p.joltitem);
  io.l(p.spinitem);
  io.l(p.revitem);
  io.l(p.actionspd);
  io.l(p.mindash);
  io.l(p.maxdash);
  io.l(p.jumpfactor);
  io.l(p.speed);
  io.b(p.jumping);
  io.b(p.secondjump);
  io.b(p.fly1);
  io.l(p.glidetime);
  io.b(p.climbing);
  io.l(p.deadtimer);
  io.l(p.exiting);
  io.b(p.homing);
  io.l(p.cmomx);
  io.l(p.cmomy);
  io.l(p.rmomx);
  io.l(p.rmomy);
  io.l(p.weapondelay);
  io.l(p.tossdelay);
  io.h(p.starpostx);
  io.h(p.starposty);
  io.h(p.starpostz);
  io.l(p.starpostnum);
  io.l(p.starposttime);
  io.l(p.starpostangle);
  io.l(p.maxlink);
  io.l(p.dashspeed);
  io.l(p.dashtime);
  io.l(p.angle_pos);
  io.l(p.old_angle_pos);
  io.l(p.bumpertime);
  io.l(p.flyangle);
  io.l(p.drilltimer);
  io.l(p.linkcount);
  io.l(p.linktimer);
  io.l(p.anotherflyangle);
  io.l(p.zelkintime);
  io.l(p.drillmeter);
  io.b(p.drilldelay);
  io.b(p.bonustime);
  io.b(p.mare);
  io.h(p.lastsidehit);
  io.h(p.lastlinehit);
  io.l(p.losstime);
  io.b(p.timeshit);
  io.l(p.onconveyor);
}

// The body's part; the state travels as its number in the state table.
struct BodyFields {
  angle_t angle;
  fixed_t x, y, z, momx, momy, momz, friction, movefactor;
  INT32 tics;
  UINT32 state;
  INT32 flags, flags2;
  UINT8 eflags;
  fixed_t radius, height, scale, destscale, scalespeed;
};

template <class IO, class B> void MobjFields(IO &io, B &m) {
  io.l(m.angle);
  io.l(m.x);
  io.l(m.y);
  io.l(m.z);
  io.l(m.momx);
  io.l(m.momy);
  io.l(m.momz);
  io.l(m.friction);
  io.l(m.movefactor);
  io.h(m.tics);
  io.l(m.state);
  io.l(m.flags);
  io.l(m.flags2);
  io.b(m.eflags);
  io.l(m.radius);
  io.l(m.height);
  io.l(m.scale);
  io.l(m.destscale);
  io.l(m.scalespeed);
}

BodyFields BodyOf(const mobj_t &mo) {
  return {mo.angle,  mo.x,    mo.y,      mo.z,     mo.momx,   mo.momy,      mo.momz,
          mo.friction, mo.movefactor, mo.tics, static_cast<UINT32>(mo.state ? mo.state - states : 0),
          mo.flags,  mo.flags2, mo.eflags, mo.radius, mo.height, mo.scale, mo.destscale, mo.scalespeed};
}

void SendPlayerState(INT32 node, INT32 k) {
  const player_t &p = players[k];
  ByteWriter w = BeginPacket(PT_RESYNCHING);
  Out out{w};
  out.b(k);
  INT32 health = p.mo ? p.mo->health : 0;
  PlayerFields(out, p, health);
  out.b(p.mo ? 1 : 0);
  if (p.mo) {
    BodyFields body = BodyOf(*p.mo);
    MobjFields(out, body);
  }
  if (w.ok()) HSendPacket(node, false, 0, w.size());
}

// The values a client would act on only within their ranges: anything
// else is a corrupt packet, not a state to apply (a state of 0 would
// remove the body, a skin past the table would index outside it).
const char *PlayerStateProblem(const player_t &p) {
  if (p.playerstate < PST_LIVE || p.playerstate > PST_REBORN) return "player state";
  if (p.panim < PA_ETC || p.panim > PA_ABILITY) return "animation";
  if (p.currentweapon < 0 || p.currentweapon > WEP_RAIL) return "weapon";
  if (p.skincolor >= MAXSKINCOLORS) return "colour";
  if (p.skin < 0 || p.skin >= numskins) return "skin";
  return nullptr;
}

const char *BodyProblem(const BodyFields &m) {
  if (!P_NonNullStateInTable(m.state)) return "state";
  if (m.radius <= 0 || m.height <= 0 || m.scale <= 0) return "size";
  return nullptr;
}

void ApplyBody(INT32 k, const BodyFields &m, INT32 health) {
  player_t &p = players[k];
  if (!p.mo) P_SpawnPlayer(k);
  mobj_t *mo = p.mo;
  if (!mo) return;
  P_UnsetThingPosition(mo);
  mo->angle = m.angle;
  mo->x = m.x;
  mo->y = m.y;
  mo->z = m.z;
  P_HoldInLevel(&mo->x, &mo->y, &mo->z);
  mo->momx = m.momx;
  mo->momy = m.momy;
  mo->momz = m.momz;
  mo->friction = m.friction;
  mo->movefactor = m.movefactor;
  mo->flags = m.flags;
  mo->flags2 = m.flags2;
  mo->eflags = m.eflags;
  mo->radius = m.radius;
  mo->height = m.height;
  mo->scale = m.scale;
  mo->destscale = m.destscale;
  mo->scalespeed = m.scalespeed;
  mo->health = health;
  P_SetMobjStateNF(mo, static_cast<statenum_t>(m.state));
  mo->tics = m.tics;
  mo->skin = &skins[p.skin];
  mo->color = p.skincolor;
  P_SetThingPosition(mo);
}

// ---- The end packet ----

mobj_t *FlagObject(INT32 team) { return team == 0 ? redflag : blueflag; }

INT32 FlagCarrier(INT32 team) {
  const UINT16 bit = team == 0 ? GF_REDFLAG : GF_BLUEFLAG;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && (players[i].gotflag & bit)) return i;
  return -1;
}

void SendResynchEnd(INT32 node) {
  ByteWriter w = BeginPacket(PT_RESYNCHEND);
  w.u32(P_GetRandSeed());
  if (gametype == GT_CTF) {
    INT8 carrier[2];
    for (INT32 f = 0; f < 2; f++) {
      carrier[f] = static_cast<INT8>(FlagCarrier(f));
      if (carrier[f] < 0 && !FlagObject(f)) {
        CONS_Alert(CONS_ERROR, "One of the flags has gone completely missing...\n");
        carrier[f] = -2;
      }
      w.s8(carrier[f]);
    }
    auto each = [&](auto field) {
      for (INT32 f = 0; f < 2; f++) {
        const mobj_t *flag = carrier[f] == -1 ? FlagObject(f) : nullptr;
        w.u32(flag ? static_cast<UINT32>(field(*flag)) : 0);
      }
    };
    each([](const mobj_t &m) { return m.fuse; });
    each([](const mobj_t &m) { return m.flags2; });
    each([](const mobj_t &m) { return m.x; });
    each([](const mobj_t &m) { return m.y; });
    each([](const mobj_t &m) { return m.z; });
  }
  UINT32 ingame = 0, team = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (playeringame[i] && !players[i].spectator) ingame |= 1u << i;
    if (playeringame[i] && players[i].ctfteam > 1) team |= 1u << i;
  }
  w.u32(ingame);
  w.u32(team);
  auto each = [&](auto write) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) write(playeringame[i] ? &players[i] : nullptr);
  };
  each([&](const player_t *p) { w.u32(p ? p->score : 0); });
  each([&](const player_t *p) { w.s16(p ? p->numboxes : 0); });
  each([&](const player_t *p) { w.s16(p ? p->totalring : 0); });
  each([&](const player_t *p) { w.u32(p ? p->realtime : 0); });
  each([&](const player_t *p) { w.u8(p ? p->laps : 0); });
  if (w.ok()) HSendPacket(node, true, 0, w.size());
}

struct FlagState {
  INT8 carrier;
  UINT32 fuse, flags2;
  fixed_t x, y, z;
};

void PlaceFlag(INT32 f, const FlagState &s) {
  const char *const team = f == 0 ? "red" : "blue";
  if (s.carrier == -2) return;
  mobj_t *&flag = f == 0 ? redflag : blueflag;
  if (s.carrier == -1) {
    if (!flag) flag = P_SpawnMobj(0, 0, 0, f == 0 ? MT_REDFLAG : MT_BLUEFLAG);
    if (!flag) return;
    P_UnsetThingPosition(flag);
    flag->x = s.x;
    flag->y = s.y;
    flag->z = s.z;
    P_HoldInLevel(&flag->x, &flag->y, &flag->z);
    flag->flags2 = static_cast<INT32>(s.flags2);
    flag->fuse = static_cast<INT32>(s.fuse);
    P_SetThingPosition(flag);
    return;
  }
  // A carrier this machine does not have in the game is a corrupt packet:
  // that flag is left as it is.
  if (s.carrier < 0 || s.carrier >= MAXPLAYERS || !playeringame[s.carrier]) {
    CONS_Alert(CONS_WARNING, "Invalid %s flag player %d who isn't in the game!\n", team, s.carrier);
    return;
  }
  players[s.carrier].gotflag |= f == 0 ? GF_REDFLAG : GF_BLUEFLAG;
  if (flag) {
    P_RemoveMobj(flag);
    flag = nullptr;
  }
}

bool FromServer(const char *what, INT32 node) {
  if (node == servernode) return true;
  CONS_Alert(CONS_WARNING, "%s recieved from non-host %d\n", what, node);
  if (server) SV_KickPlayer(NodePlayer(node), KICK_SYNCHFAILURE);
  return false;
}

}  // namespace

// ---- The value ----

INT16 Consistancy() {
  CONS_Debug(DBG_NETPLAY, "TIC %u ", static_cast<unsigned>(gametic));
  // Unsigned throughout: the sum wraps the same way on every machine.
  UINT32 v = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) {
      v ^= 0xCCCC;
      continue;
    }
    const mobj_t *mo = players[i].mo;
    if (!mo) continue;
    v = (v + static_cast<UINT32>(mo->x) - static_cast<UINT32>(mo->y) + players[i].powers[pw_shield]) *
        static_cast<UINT32>(i + 1);
  }
  if (!G_PlatformGametype()) v += P_GetRandSeed();
  return static_cast<INT16>(static_cast<UINT16>(v));
}

// ---- Server ----

void SV_ResetResynch(INT32 node, UINT16 delay) {
  if (node < 0 || node >= MAXNETNODES) return;
  resynch[node] = NodeResynch{};
  resynch[node].delay = delay;
}

boolean SV_ResynchInProgress() {
  for (const NodeResynch &r : resynch)
    if (r.inprogress) return true;
  return false;
}

void SV_CheckConsistency(INT32 node, tic_t realstart, INT16 clientvalue) {
  if (node < 0 || node >= MAXNETNODES) return;
  NodeResynch &r = resynch[node];
  if (r.dropping) return;
  if (r.delay) {
    r.delay--;
    return;
  }
  // The window (gametic - 31, gametic], written so it never wraps below 0.
  const bool checkable = gamestate == GS_LEVEL && realstart <= gametic && realstart + (BACKUPTICS - 1) > gametic;
  const INT16 expected = consistancy[realstart % BACKUPTICS];
  if (!checkable || expected == clientvalue || r.inprogress) {
    if (r.score) r.score--;
    return;
  }

  const INT32 player = NodePlayer(node);
  r.delay = 10;
  r.score += 200;
  r.status = 0;
  r.inprogress = true;
  r.silentpasses = 0;
  std::memset(r.sent, 0, sizeof r.sent);
  INT32 ingame = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) {
      r.status |= 1u << i;
      ingame++;
    }
  // The node's own player goes first; the others are spread over the next
  // passes.
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if ((r.status & (1u << i)) && i != player && i != nodetoplayer2[node])
      r.sent[i] = static_cast<UINT8>(M_RandomKey(ingame / 2 > 0 ? ingame / 2 : 1) + 1);

  if (cv_resynchattempts.value && r.score <= Budget()) {
    if (cv_blamecfail.value)
      CONS_Printf("Synch failure for player %d (%s); expected %hd, got %hd\n", player + 1,
                  player >= 0 ? player_names[player] : "?", expected, clientvalue);
    CONS_Debug(DBG_NETPLAY, "Restoring player %d (synch failure) [%u] %d!=%d\n", player,
               static_cast<unsigned>(realstart), expected, clientvalue);
  } else {
    CONS_Debug(DBG_NETPLAY, "player %d kicked (synch failure) [%u] %d!=%d\n", player,
               static_cast<unsigned>(realstart), expected, clientvalue);
    GiveUp(node);
  }
}

void SV_SendResynchs() {
  for (INT32 node = 0; node < MAXNETNODES; node++) {
    NodeResynch &r = resynch[node];
    if (!r.inprogress) continue;
    if (!nodeingame[node]) {
      r = NodeResynch{};
      continue;
    }
    if (r.status) {
      INT32 sends = 0;
      for (INT32 k = 0; k < MAXPLAYERS && sends < SENDS_PER_PASS; k++) {
        if (!(r.status & (1u << k))) continue;
        if (!playeringame[k]) {
          r.status &= ~(1u << k);
          continue;
        }
        if (r.sent[k] > 0) {
          r.sent[k]--;
          continue;
        }
        SendPlayerState(node, k);
        r.score += 2;
        r.sent[k] = RESEND_PASSES;
        sends++;
      }
      if (r.score > Budget() || ++r.silentpasses > SILENT_PASSES) GiveUp(node);
      continue;
    }
    r.inprogress = false;
    SendResynchEnd(node);
  }
}

void SV_GotResynchAck(INT32 node) {
  if (node < 0 || node >= MAXNETNODES) return;
  ByteReader body = PacketBody();
  const UINT8 player = body.u8();
  NodeResynch &r = resynch[node];
  if (!body.ok() || player >= MAXPLAYERS) {
    r.score += 16384;
    return;
  }
  if (r.score) r.score--;
  r.status &= ~(1u << player);
  r.silentpasses = 0;
}

// ---- Client ----

void CL_GotResynching(INT32 node) {
  if (!FromServer("PT_RESYNCHING", node)) return;
  ByteReader body = PacketBody();
  In in{body};
  const UINT8 k = body.u8();
  if (k >= MAXPLAYERS) return;

  player_t copy = players[k];
  INT32 health = 0;
  PlayerFields(in, copy, health);
  const UINT8 hasbody = body.u8();
  BodyFields mobj{};
  if (hasbody) MobjFields(in, mobj);
  const char *problem = !body.ok() ? "length" : PlayerStateProblem(copy);
  if (!problem && hasbody) problem = BodyProblem(mobj);
  if (problem) {
    CONS_Alert(CONS_WARNING, "Corrupt resynch packet for player %d (%s)\n", k, problem);
    return;
  }

  resynch_local_inprogress = true;
  hu_resynching = true;
  copy.mo = players[k].mo;
  players[k] = copy;
  if (playeringame[k] && hasbody) ApplyBody(k, mobj, health);

  ByteWriter w = BeginPacket(PT_RESYNCHACK);
  w.u8(k);
  HSendPacket(servernode, true, 0, w.size());
}

void CL_GotResynchEnd(INT32 node) {
  if (!FromServer("PT_RESYNCHEND", node)) return;
  ByteReader body = PacketBody();
  const UINT32 seed = body.u32();
  FlagState flags[2] = {};
  if (gametype == GT_CTF) {
    for (FlagState &f : flags) f.carrier = body.s8();
    for (FlagState &f : flags) f.fuse = body.u32();
    for (FlagState &f : flags) f.flags2 = body.u32();
    for (FlagState &f : flags) f.x = body.s32();
    for (FlagState &f : flags) f.y = body.s32();
    for (FlagState &f : flags) f.z = body.s32();
  }
  const UINT32 ingame = body.u32(), team = body.u32();
  UINT32 score[MAXPLAYERS], realtime[MAXPLAYERS];
  INT16 numboxes[MAXPLAYERS], totalring[MAXPLAYERS];
  UINT8 laps[MAXPLAYERS];
  for (UINT32 &v : score) v = body.u32();
  for (INT16 &v : numboxes) v = body.s16();
  for (INT16 &v : totalring) v = body.s16();
  for (UINT32 &v : realtime) v = body.u32();
  for (UINT8 &v : laps) v = body.u8();
  // Whatever it holds, the end packet ends the resynch here: a client that
  // stayed in it would send no more commands and hold every other player's
  // game. A broken one is not applied; the server's check decides whether
  // this machine needs another restore.
  resynch_local_inprogress = false;
  hu_resynching = false;
  if (!body.ok()) {
    CONS_Alert(CONS_WARNING, "Corrupt resynch end packet (length)\n");
    return;
  }

  P_SetRandSeed(seed);
  if (gametype == GT_CTF) {
    for (INT32 i = 0; i < MAXPLAYERS; i++) players[i].gotflag = 0;
    for (INT32 f = 0; f < 2; f++) PlaceFlag(f, flags[f]);
  }
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    player_t &p = players[i];
    if (ingame & (1u << i)) {
      p.spectator = false;
      p.ctfteam = (team & (1u << i)) ? 2 : 1;
    } else {
      p.spectator = true;
      p.ctfteam = 0;
    }
    p.score = score[i];
    p.numboxes = numboxes[i];
    p.totalring = totalring[i];
    p.realtime = realtime[i];
    p.laps = laps[i];
  }
}
