// The tic exchange: local ticcmds go to the server, the server makes tics
// from every player's ticcmd and sends runs of them back, and every machine
// runs a tic once it has it for all players, followed by that tic's
// extra-data commands in player order.
#include <cstring>
#include <memory>
#include <string>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv_internal.h"
#include "d_event.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netadmin.h"
#include "d_netcmd.h"
#include "d_netgame.h"
#include "d_netfil.h"
#include "d_netsynch.h"
#include "g_game.h"
#include "g_demo.h"
#include "g_state.h"
#include "g_ticcmd.h"
#include "hu_stuff.h"
#include "i_system.h"
#include "m_menu.h"
#include "mserv.h"

ticcmd_t netcmds[BACKUPTICS][32];
tic_t maketic = 0, neededtic = 0, firstticstosend = 0, tictoclear = 0;
tic_t nettics[32], supposedtics[32];
boolean cl_packetmissed = false;
boolean player_joining = false;
ticcmd_t localcmds, localcmds2;
INT16 consistancy[BACKUPTICS];
UINT32 playerpingtable[32];
UINT8 localtextcmd[TEXTCMD_AREA];
UINT8 localtextcmd2[TEXTCMD_AREA];
netxcmd_handler_t listnetxcmd[MAXNETXCMD];

namespace {

UINT32 realpingtable[32];
// When each node last sent a command (or was taken into the game): a node
// that stays silent holds every other player's tics back.
tic_t lastcommandtime[32];
bool netxcmd_malformed = false;
UINT16 pingmeasurecount = 1;

// ---- The extra-data command store ----

// The command areas of the tics in the window, one slot per tic modulo the
// window. Areas are allocated on first use and kept, so tics without
// commands (and most tics with them) allocate nothing.
struct TicTextSlot {
  tic_t tic = 0;
  bool used = false;
  bool present[32] = {};
  std::unique_ptr<UINT8[]> area[32];
};
TicTextSlot textcmds[BACKUPTICS];

TicTextSlot *SlotOf(tic_t tic) {
  TicTextSlot &slot = textcmds[tic % BACKUPTICS];
  return (slot.used && slot.tic == tic) ? &slot : nullptr;
}

}  // namespace

UINT8 *D_GetExistingTextcmd(tic_t tic, INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return nullptr;
  TicTextSlot *slot = SlotOf(tic);
  return (slot && slot->present[playernum]) ? slot->area[playernum].get() : nullptr;
}

UINT8 *D_GetTextcmd(tic_t tic, INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return nullptr;
  TicTextSlot &slot = textcmds[tic % BACKUPTICS];
  if (!slot.used || slot.tic != tic) {
    // A newer tic takes over the slot of one that left the window.
    slot.tic = tic;
    slot.used = true;
    std::memset(slot.present, 0, sizeof slot.present);
  }
  if (!slot.area[playernum]) slot.area[playernum] = std::make_unique<UINT8[]>(TEXTCMD_AREA);
  if (!slot.present[playernum]) {
    std::memset(slot.area[playernum].get(), 0, TEXTCMD_AREA);
    slot.present[playernum] = true;
  }
  return slot.area[playernum].get();
}

void D_FreeTextcmd(tic_t tic) {
  if (TicTextSlot *slot = SlotOf(tic)) {
    slot->used = false;
    std::memset(slot->present, 0, sizeof slot->present);
  }
}

size_t TotalTextCmdPerTic(tic_t tic) {
  size_t total = 1;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (i && !playeringame[i]) continue;
    if (const UINT8 *area = D_GetExistingTextcmd(tic, i)) total += area[0] + 2u;
  }
  return total;
}

void D_Clearticcmd(tic_t tic) {
  D_FreeTextcmd(tic);
  for (ticcmd_t &cmd : netcmds[tic % BACKUPTICS]) cmd.angleturn = 0;
  CONS_Debug(DBG_NETPLAY, "clear tic %5u (%2u)\n", tic, tic % BACKUPTICS);
}

tic_t ExpandTics(INT32 low) {
  const INT32 delta = low - static_cast<INT32>(maketic & 0xFF);
  if (delta >= -64 && delta <= 64) return (maketic & ~0xFFu) + static_cast<tic_t>(low);
  if (delta > 64) return (maketic & ~0xFFu) - 256 + static_cast<tic_t>(low);
  return (maketic & ~0xFFu) + 256 + static_cast<tic_t>(low);
}

// ---- Local command queues ----

void RegisterNetXCmd(netxcmd_t id, netxcmd_handler_t handler) {
  if (id >= 0 && id < MAXNETXCMD) listnetxcmd[id] = handler;
}

namespace {

bool QueueXCmd(UINT8 *queue, netxcmd_t id, const void *param, size_t nparam) {
  if (queue[0] + nparam + 2 > TEXTCMD_AREA) return false;
  UINT8 *p = queue + 1 + queue[0];
  *p++ = static_cast<UINT8>(id);
  if (nparam) std::memcpy(p, param, nparam);
  queue[0] = static_cast<UINT8>(queue[0] + nparam + 1);
  return true;
}

// A full queue drops the command with a message: the commands come from
// console input, which must not be able to stop the program.
void QueueOrWarn(UINT8 *queue, netxcmd_t id, const void *param, size_t nparam) {
  if (!QueueXCmd(queue, id, param, nparam))
    CONS_Alert(CONS_ERROR, "NetXCmd buffer full, cannot add netcmd %d! (size: %d, needed: %s)\n", id, queue[0],
               std::to_string(nparam).c_str());
}

}  // namespace

void SendNetXCmd(netxcmd_t id, const void *param, size_t nparam) { QueueOrWarn(localtextcmd, id, param, nparam); }

void SendNetXCmd2(netxcmd_t id, const void *param, size_t nparam) { QueueOrWarn(localtextcmd2, id, param, nparam); }

size_t GetFreeXCmdSize() {
  const INT32 free = static_cast<INT32>(TEXTCMD_AREA - 2) - localtextcmd[0];
  return free > 0 ? static_cast<size_t>(free) : 0;
}

void NetXCmd_Malformed() { netxcmd_malformed = true; }

// ---- Packets ----

ByteWriter BeginPacket(UINT8 type) {
  std::memset(netbuffer, 0, MAXPACKETLENGTH);
  netbuffer[PKT_TYPE] = type;
  return ByteWriter(netbuffer + PACKET_HEADER, software_MAXPACKETLENGTH - PACKET_HEADER);
}

ByteReader PacketBody() {
  const INT32 length = netcom->packetlength;
  const size_t body = length > static_cast<INT32>(PACKET_HEADER) ? static_cast<size_t>(length) - PACKET_HEADER : 0;
  return ByteReader(netbuffer + PACKET_HEADER, body);
}

namespace {

bool HasSecondLocalPlayer() { return splitscreen || botingame; }

bool SendTextQueue(UINT8 *queue, UINT8 type) {
  if (!queue[0]) return true;
  ByteWriter w = BeginPacket(type);
  w.bytes(queue, queue[0] + 1u);
  if (!w.ok() || !HSendPacket(servernode, true, 0, w.size())) return false;
  queue[0] = 0;
  return true;
}

}  // namespace

void SV_NodeHeard(INT32 node) {
  if (node >= 0 && node < MAXNETNODES) lastcommandtime[node] = I_GetTime();
}

INT32 NodePlayer(INT32 node) {
  if (node < 0 || node >= MAXNETNODES) return -1;
  if (nodetoplayer[node] >= 0) return nodetoplayer[node];
  // A dedicated server has no player of its own: node 0 speaks for player 0.
  if (node == 0 && dedicated) return 0;
  return -1;
}

void CL_SendClientCmd() {
  UINT8 type = cl_packetmissed ? PT_CLIENTMIS : PT_CLIENTCMD;
  if (gamestate == GS_WAITING) {
    type += 4;  // the keep-alive: the tics only
    ByteWriter w = BeginPacket(type);
    w.u8(static_cast<UINT8>(gametic));
    w.u8(static_cast<UINT8>(neededtic));
    HSendPacket(servernode, false, 0, w.size());
  } else if (gamestate != GS_NONE && !resynch_local_inprogress) {
    const bool two = HasSecondLocalPlayer();
    ByteWriter w = BeginPacket(static_cast<UINT8>(two ? type + 2 : type));
    w.u8(static_cast<UINT8>(gametic));
    w.u8(static_cast<UINT8>(neededtic));
    w.s16(consistancy[gametic % BACKUPTICS]);
    G_WriteTiccmd(w, localcmds);
    if (two) G_WriteTiccmd(w, localcmds2);
    HSendPacket(servernode, false, 0, w.size());
  }

  if (cl_mode == CL_CONNECTED || dedicated) {
    SendTextQueue(localtextcmd, PT_TEXTCMD);
    SendTextQueue(localtextcmd2, PT_TEXTCMD2);
  }
}

// ---- Server: client commands ----

namespace {

bool LegalMovement(const ticcmd_t &cmd) {
  return cmd.forwardmove >= -50 && cmd.forwardmove <= 50 && cmd.sidemove >= -50 && cmd.sidemove <= 50;
}

}  // namespace

void SV_KickPlayer(INT32 playernum, UINT8 reason) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  const UINT8 buf[2] = {static_cast<UINT8>(playernum), reason};
  SendNetXCmd(XD_KICK, buf, sizeof buf);
}

void SV_GotClientCmd(INT32 node) {
  const UINT8 type = netbuffer[PKT_TYPE];
  ByteReader r = PacketBody();
  const tic_t realstart = ExpandTics(r.u8());
  const tic_t realend = ExpandTics(r.u8());

  const bool missed = type == PT_CLIENTMIS || type == PT_CLIENT2MIS || type == PT_NODEKEEPALIVEMIS;
  if (missed || supposedtics[node] < realend) supposedtics[node] = realend;
  if (realend < nettics[node]) {
    CONS_Debug(DBG_NETPLAY, "out of order ticcmd discarded nettics = %u\n", nettics[node]);
    return;
  }
  nettics[node] = realend;
  SV_NodeHeard(node);

  const INT32 player = NodePlayer(node);
  if (player < 0 || type == PT_NODEKEEPALIVE || type == PT_NODEKEEPALIVEMIS) return;

  const INT16 clientvalue = r.s16();
  const ticcmd_t first = G_ReadTiccmd(r);
  const bool two = type == PT_CLIENT2CMD;
  const ticcmd_t second = two ? G_ReadTiccmd(r) : ticcmd_t{};
  if (!r.ok()) return;

  // An illegal command is never stored, so it is never relayed to others.
  if (!LegalMovement(first) || (two && !LegalMovement(second))) {
    CONS_Alert(CONS_WARNING, "Illegal movement value recieved from node %d\n", player);
    SV_KickPlayer(player, KICK_SYNCHFAILURE);
    return;
  }
  netcmds[maketic % BACKUPTICS][player] = first;
  if (two && nodetoplayer2[node] >= 0) netcmds[maketic % BACKUPTICS][nodetoplayer2[node]] = second;
  SV_CheckConsistency(node, realstart, clientvalue);
}

INT32 PlayerSlotsToCome() {
  INT32 slots = netcom->playerslots;
  for (INT32 n = 0; n < MAXNETNODES; n++) {
    if (nodetoplayer[n] >= slots) slots = nodetoplayer[n] + 1;
    if (nodetoplayer2[n] >= slots) slots = nodetoplayer2[n] + 1;
  }
  return slots;
}

void SV_GotTextCmd(INT32 node) {
  const bool second = netbuffer[PKT_TYPE] == PT_TEXTCMD2;
  const INT32 player = second ? nodetoplayer2[node] : NodePlayer(node);
  if (player < 0 || player >= MAXPLAYERS) {
    Net_UnAcknowledgPacket(node);  // sent again once the player exists
    return;
  }

  ByteReader r = PacketBody();
  const UINT8 length = r.u8();
  const UINT8 *payload = r.pos();
  if (!length || !r.skip(length)) {
    // The packet layer took it already: asked for again, so that a command
    // is never lost to one damaged copy.
    CONS_Debug(DBG_NETPLAY, "Text command cut short from node %d\n", node);
    Net_UnAcknowledgPacket(node);
    return;
  }
  // A login is checked now and goes no further: its digest must not reach
  // the other machines in the tics.
  if (payload[0] == XD_LOGIN) {
    if (!second && length == 1 + LOGIN_DIGEST) SV_GotLogin(player, payload + 1);
    return;
  }

  const INT32 overhead = length + 21 + static_cast<INT32>(TICCMD_WIRE) * PlayerSlotsToCome();
  INT32 room = static_cast<INT32>(software_MAXPACKETLENGTH) - overhead;
  // A packet size so small that no command fits beside the ticcmds would
  // hold every command back for good (the server's own, which come round
  // the loopback and cannot be sent again, would be lost): the room is then
  // counted against the largest packet, and such a tic goes out alone,
  // above the chosen size but within what the driver carries.
  if (room < 1) room = static_cast<INT32>(MAXPACKETLENGTH) - overhead;
  for (tic_t t = maketic; t < firstticstosend + BACKUPTICS; t++) {
    if (static_cast<INT32>(TotalTextCmdPerTic(t)) > room) continue;
    const UINT8 *existing = D_GetExistingTextcmd(t, player);
    if (existing && existing[0] + length > 255) continue;
    UINT8 *area = D_GetTextcmd(t, player);
    CONS_Debug(DBG_NETPLAY, "textcmd put in tic %u at position %d (player %d) ftts %u mk %u\n", t, area[0] + 1,
               player, firstticstosend, maketic);
    std::memcpy(area + 1 + area[0], payload, length);
    area[0] = static_cast<UINT8>(area[0] + length);
    return;
  }
  CONS_Debug(DBG_NETPLAY, "GetPacket: Textcmd too long (max %s, used %s, mak %d, tosend %u, node %u, player %d)\n",
             std::to_string(room).c_str(), std::to_string(TotalTextCmdPerTic(maketic)).c_str(), maketic,
             firstticstosend, node, player);
  Net_UnAcknowledgPacket(node);
}

// ---- Server: making and sending tics ----

namespace {

void SendTicsToNode(INT32 node) {
  tic_t last = maketic;
  tic_t start = supposedtics[node];
  if (supposedtics[node] >= last) {
    CONS_Debug(DBG_NETPLAY, "Nothing to send node %u mak=%u sup=%u net=%u \n", node, maketic, supposedtics[node],
               nettics[node]);
    if (nettics[node] >= last || (I_GetTime() + node) % 4) return;
    CONS_Debug(DBG_NETPLAY, "Sent %d anyway\n", node);
    start = nettics[node];
  }
  const tic_t first = start > firstticstosend ? start : firstticstosend;
  const INT32 slots = netcom->playerslots;

  size_t size = 11;
  for (tic_t t = first; t < last; t++) {
    size += TICCMD_WIRE * slots + TotalTextCmdPerTic(t);
    if (size <= software_MAXPACKETLENGTH) continue;
    CONS_Debug(DBG_NETPLAY, "packet too large (%s) at tic %d (should be from %d to %d)\n",
               std::to_string(size).c_str(), t, first, last);
    last = t;
    if (t == first) {
      if (size > MAXPACKETLENGTH)
        I_Error("Too many players: can't send %s data for %d players to node %d\nWell sorry nobody is perfect....\n",
                std::to_string(size).c_str(), slots, node);
      last = first + 1;
      CONS_Debug(DBG_NETPLAY, "sending it anyway\n");
    }
    break;
  }

  ByteWriter w = BeginPacket(PT_SERVERTICS);
  // A packet sent "anyway" may pass the senders' own limit, never the buffer.
  w = ByteWriter(netbuffer + PACKET_HEADER, MAXBODYLENGTH);
  w.u8(static_cast<UINT8>(first));
  w.u8(static_cast<UINT8>(last - first));
  w.u8(static_cast<UINT8>(slots));
  for (tic_t t = first; t < last; t++)
    for (INT32 i = 0; i < slots; i++) G_WriteTiccmd(w, netcmds[t % BACKUPTICS][i]);
  for (tic_t t = first; t < last; t++) {
    UINT8 *countpos = w.pos();
    w.u8(0);
    UINT8 count = 0;
    for (INT32 j = 0; j < MAXPLAYERS; j++) {
      if (j && !playeringame[j]) continue;
      const UINT8 *area = D_GetExistingTextcmd(t, j);
      if (!area || !area[0]) continue;
      w.u8(static_cast<UINT8>(j));
      w.bytes(area, area[0] + 1u);
      count++;
    }
    if (w.ok()) *countpos = count;
  }
  if (w.ok()) HSendPacket(node, false, 0, w.size());

  supposedtics[node] = (last - netcom->extratics > first) ? last - netcom->extratics : last;
  if (supposedtics[node] < nettics[node]) supposedtics[node] = nettics[node];
}

void SV_Maketic() {
  for (INT32 node = 0; node < MAXNETNODES; node++) {
    if (!playerpernode[node]) continue;
    const INT32 player = nodetoplayer[node];
    if (player < 0 || (netcmds[maketic % BACKUPTICS][player].angleturn & TICCMD_RECEIVED)) continue;
    CONS_Debug(DBG_NETPLAY, "MISS tic%4d for node %d\n", maketic, node);
    for (const INT8 p : {nodetoplayer[node], nodetoplayer2[node]}) {
      if (p < 0) continue;
      netcmds[maketic % BACKUPTICS][p] = netcmds[(maketic - 1) % BACKUPTICS][p];
      netcmds[maketic % BACKUPTICS][p].angleturn &= ~TICCMD_RECEIVED;
    }
  }
  maketic++;
}

// Drops the remote nodes in the game that sent no command for "cmdtimeout"
// seconds, however far their packets were acknowledged: the tics cannot
// run past a silent node, so it would stop the game for everyone. A node
// whose world archive is still arriving counts as heard (see the file
// sender).
void SV_DropSilentNodes() {
  if (!cv_cmdtimeout.value) return;
  const tic_t now = I_GetTime();
  const tic_t limit = static_cast<tic_t>(cv_cmdtimeout.value) * TICRATE;
  for (INT32 node = 1; node < MAXNETNODES; node++) {
    if (!nodeingame[node] || now - lastcommandtime[node] <= limit) continue;
    CONS_Printf("Node %d sent no commands for %d seconds: dropped\n", node, cv_cmdtimeout.value);
    SV_NodeLeaves(node, KICK_TIMEOUT);
  }
}

void SV_MakeAndSendTics(tic_t realtics) {
  SV_DropSilentNodes();
  firstticstosend = gametic;
  for (INT32 n = 0; n < MAXNETNODES; n++)
    if (nodeingame[n] && nettics[n] < firstticstosend) firstticstosend = nettics[n];

  // No tics while a client is being repaired: they would build on a state
  // it does not have yet.
  tic_t counts = SV_ResynchInProgress() ? 0 : realtics;
  if (maketic + counts >= firstticstosend + BACKUPTICS) counts = firstticstosend + BACKUPTICS - 1 - maketic;
  for (tic_t i = 0; i < counts; i++) SV_Maketic();

  for (tic_t t = tictoclear; t < firstticstosend; t++) D_Clearticcmd(t);
  if (tictoclear < firstticstosend) tictoclear = firstticstosend;

  for (INT32 n = 1; n < MAXNETNODES; n++)
    if (nodeingame[n]) SendTicsToNode(n);

  supposedtics[0] = maketic;
  neededtic = maketic;
}

}  // namespace

// ---- Client: tics from the server ----

namespace {

// Checks the whole packet before anything is stored: the ticcmds fit the
// datagram and every command area names a player below 32 and fits too.
bool ServerTicsWellFormed(ByteReader r, UINT8 tics, UINT8 slots) {
  if (!r.skip(static_cast<size_t>(tics) * slots * TICCMD_WIRE)) return false;
  for (UINT8 t = 0; t < tics; t++) {
    const UINT8 count = r.u8();
    for (UINT8 c = 0; c < count; c++) {
      const UINT8 player = r.u8();
      const UINT8 length = r.u8();
      if (player >= MAXPLAYERS || !r.skip(length)) return false;
    }
  }
  return r.ok();
}

void CL_GotServerTics(INT32 node) {
  ByteReader r = PacketBody();
  const UINT8 low = r.u8(), tics = r.u8(), slots = r.u8();
  if (slots > MAXPLAYERS) return;
  if (!ServerTicsWellFormed(r, tics, slots)) {
    CONS_Debug(DBG_NETPLAY, "Malformed tics from node %d refused\n", node);
    return;
  }

  const tic_t realstart = ExpandTics(low);
  tic_t realend = realstart + tics;
  if (realend > gametic + BACKUPTICS) realend = gametic + BACKUPTICS;
  cl_packetmissed = neededtic < realstart;
  if (neededtic < realstart || neededtic >= realend) {
    CONS_Debug(DBG_NETPLAY, "frame not in bound: %u\n", neededtic);
    return;
  }

  ByteReader texts = r;
  texts.skip(static_cast<size_t>(tics) * slots * TICCMD_WIRE);
  for (tic_t t = realstart; t < realstart + tics; t++) {
    const bool keep = t < realend;
    if (keep) D_Clearticcmd(t);
    for (INT32 i = 0; i < slots; i++) {
      const ticcmd_t cmd = G_ReadTiccmd(r);
      if (keep) netcmds[t % BACKUPTICS][i] = cmd;
    }
  }
  for (tic_t t = realstart; t < realend; t++) {
    const UINT8 count = texts.u8();
    for (UINT8 c = 0; c < count; c++) {
      const UINT8 player = texts.u8();
      const UINT8 length = texts.u8();
      UINT8 *area = D_GetTextcmd(t, player);
      area[0] = length;
      texts.bytes(area + 1, length);
    }
  }
  neededtic = realend;
}

void CL_GotPing() {
  ByteReader r = PacketBody();
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    const UINT32 ping = r.u32();
    if (playeringame[i]) playerpingtable[i] = ping;
  }
}

// A packet only the server may send, from another node: the server kicks
// that node's player.
void FromNonHost(const char *what, INT32 node) {
  CONS_Alert(CONS_WARNING, "%s recieved from non-host %d\n", what, node);
  if (server) SV_KickPlayer(NodePlayer(node), KICK_SYNCHFAILURE);
}

}  // namespace

void HandlePacketFromPlayer(INT32 node) {
  const UINT8 type = netbuffer[PKT_TYPE];
  switch (type) {
    case PT_CLIENTCMD:
    case PT_CLIENTMIS:
    case PT_CLIENT2CMD:
    case PT_CLIENT2MIS:
    case PT_NODEKEEPALIVE:
    case PT_NODEKEEPALIVEMIS:
      if (server) SV_GotClientCmd(node);
      break;
    case PT_TEXTCMD:
    case PT_TEXTCMD2:
      if (server) SV_GotTextCmd(node);
      break;
    case PT_CLIENTQUIT:
      if (server) SV_NodeLeaves(node, KICK_LEFT);
      break;
    case PT_NODETIMEOUT:
      if (server) SV_NodeLeaves(node, KICK_TIMEOUT);
      break;
    case PT_SERVERTICS:
      if (node != servernode) {
        FromNonHost("PT_SERVERTICS", node);
        break;
      }
      CL_GotServerTics(node);
      break;
    case PT_PING:
      if (node != servernode) {
        FromNonHost("PT_PING", node);
        break;
      }
      if (!server) CL_GotPing();
      break;
    case PT_FILEFRAGMENT:
      if (!server && node == servernode) Got_Filetxpak();
      break;
    case PT_RESYNCHING:
      CL_GotResynching(node);
      break;
    case PT_RESYNCHEND:
      CL_GotResynchEnd(node);
      break;
    case PT_RESYNCHACK:
      if (server) SV_GotResynchAck(node);
      break;
    default:
      CONS_Debug(DBG_NETPLAY, "UNKNOWN PACKET TYPE RECEIVED %d from host %d\n", type, node);
      break;
  }
}

// ---- Running tics ----

namespace {

// Runs one player's commands of the tic; false when the area held an
// unknown command or a command whose handler read past the area.
bool RunPlayerCommands(UINT8 *area, INT32 player) {
  UINT8 *p = area + 1;
  UINT8 *const end = area + 1 + area[0];
  while (p < end) {
    const UINT8 id = *p++;
    if (id >= MAXNETXCMD || !listnetxcmd[id]) {
      CONS_Debug(DBG_NETPLAY, "player %d kicked [gametic=%u] reason as follows:\n", player, gametic);
      CONS_Alert(CONS_WARNING, "Got unknown net command [%s]=%d (max %d)\n",
                 std::to_string(p - area - 1).c_str(), id, area[0]);
      return false;
    }
    CONS_Debug(DBG_NETPLAY, "executing x_cmd %u ply %u ", id, player);
    netxcmd_malformed = false;
    listnetxcmd[id](&p, end, player);
    CONS_Debug(DBG_NETPLAY, "done\n");
    if (netxcmd_malformed || p > end || p < area) {
      CONS_Alert(CONS_WARNING, "Net command %d of player %d is cut short\n", id, player + 1);
      return false;
    }
  }
  return true;
}

void RunTicCommands() {
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (i && !playeringame[i]) continue;
    UINT8 *area = D_GetExistingTextcmd(gametic, i);
    if (!area) continue;
    if (!RunPlayerCommands(area, i)) {
      if (server) SV_KickPlayer(i, KICK_SYNCHFAILURE);
      D_FreeTextcmd(gametic);  // the rest of the tic's commands are dropped with it
      return;
    }
  }
}

void PingUpdate() {
  if (cv_maxping.value) {
    bool marked[32] = {};
    INT32 laggers = 0, ingame = 0;
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i]) ingame++;
    for (INT32 i = 1; i < MAXPLAYERS; i++) {
      if (!playeringame[i] || realpingtable[i] / pingmeasurecount <= static_cast<UINT32>(cv_maxping.value)) continue;
      laggers++;
      marked[i] = players[i].jointime > 30 * TICRATE;
    }
    if (laggers < ingame - 1)
      for (INT32 i = 1; i < MAXPLAYERS; i++)
        if (marked[i]) SV_KickPlayer(i, KICK_PINGLIMIT);
  }
  ByteWriter w = BeginPacket(PT_PING);
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    playerpingtable[i] = realpingtable[i] / pingmeasurecount;
    w.u32(playerpingtable[i]);
    realpingtable[i] = 0;
  }
  const size_t size = w.size();
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && playernode[i] != 0 && playernode[i] < MAXNETNODES)
      HSendPacket(playernode[i], true, 0, size);
  pingmeasurecount = 1;
}

tic_t gametime = 0;  // the clock at the last NetUpdate pass

}  // namespace

tic_t GetLag(INT32 node) { return gametic - nettics[node]; }

// Only the tic being run takes the spawn angle, on every machine alike.
// Later tics are not touched: the server has sent those already, or will
// fill them with the player's own commands, and a client holds whatever
// part of them has reached it; writing into them made machines run
// different commands, and a body that moved in such a tic went out of step.
void SV_SpawnPlayer(INT32 playernum, fixed_t, fixed_t, angle_t angle) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  netcmds[gametic % BACKUPTICS][playernum].angleturn = static_cast<INT16>((angle >> 16) | TICCMD_RECEIVED);
}

void NetUpdate() {
  const tic_t nowtime = I_GetTime();
  tic_t realtics = nowtime - gametime;
  if (realtics <= 0) return;
  if (realtics > 5) realtics = server ? 1 : 5;
  gametime = nowtime;

  if (!(nowtime % 255) && netgame && server) PingUpdate();

  if (server) {
    for (INT32 i = 0; i < MAXPLAYERS; i++)
      if (playeringame[i] && playernode[i] < MAXNETNODES)
        realpingtable[i] += static_cast<UINT32>(G_TicsToMilliseconds(GetLag(playernode[i])));
    pingmeasurecount++;
  } else {
    maketic = neededtic;
  }

  I_OsPolling();
  D_ProcessEvents();
  if (!dedicated) rendergametic = gametic;
  G_BuildTiccmd(&localcmds, static_cast<INT32>(realtics));
  if (HasSecondLocalPlayer()) G_BuildTiccmd2(&localcmds2, static_cast<INT32>(realtics));
  localcmds.angleturn |= TICCMD_RECEIVED;

  if (server) CL_SendClientCmd();  // through the loopback node, before reading
  GetPackets();
  MasterClient_Ticker();

  if (!server) {
    CL_SendClientCmd();
  } else if (!demoplayback) {
    SV_SendResynchs();
    // While a client is being restored no tic is made, and the host's own
    // view says why its game stands still.
    hu_resynching = SV_ResynchInProgress();
    SV_MakeAndSendTics(realtics);
  }

  Net_AckTicker();
  M_Ticker();
  CON_Ticker();
  FiletxTicker();
}

void TryRunTics(tic_t realtics) {
  if (realtics > 5) realtics = server ? 1 : 5;
  if (singletics) realtics = 1;
  if (realtics > 0) {
    COM_BufExecute();
    if (mapchangepending) D_MapChange(0, 0, false, false, 2, false, false);  // sends the stored change
  }

  NetUpdate();
  if (demoplayback) {
    neededtic = gametic + realtics * static_cast<tic_t>(cv_playbackspeed.value);
    maketic += realtics;
    firstticstosend += realtics;
    tictoclear += realtics;
  }
  GetPackets();

  if (realtics || neededtic > gametic)
    CONS_Debug(DBG_NETPLAY, "------------ Tryruntic: REAL:%d NEED:%d GAME:%d LOAD: %d\n", realtics, neededtic,
               gametic, 0);
  if (player_joining || gametic >= neededtic) return;
  if (advancedemo) {
    D_StartTitle();
    return;
  }
  while (gametic < neededtic) {
    CONS_Debug(DBG_NETPLAY, "============ Running tic %d (local %d)\n", gametic, 0);
    G_Ticker(true);
    RunTicCommands();
    // The server keeps a tic's commands until every node has the tic: a
    // client that lost the datagram asks for it again, and the resent tic
    // must carry them. They go when the tic leaves the window.
    if (!server) D_FreeTextcmd(gametic);
    gametic++;
    ticruned++;
    consistancy[gametic % BACKUPTICS] = Consistancy();
  }
}
