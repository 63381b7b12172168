// Server information without joining: asking a server, its answer with the
// game, map, players and add-on files, and the client's list of servers.
#include <cstring>

#include "console.h"
#include "cvar.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netfil.h"
#include "d_main.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "i_system.h"
#include "md5.h"
#include "p_setup.h"
#include "p_tick.h"
#include "m_menu.h"
#include "mserv.h"

serverlistentry_t serverlist[MAXSERVERLIST];
INT32 serverlistcount = 0;

namespace {

UINT8 PlayersInGame() {
  UINT8 count = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) count++;
  return count;
}

// The node's IPv4 address in its four dotted parts; zeros when the driver
// gives none or no dotted address.
void WriteNodeAddress(ByteWriter &w, INT32 node) {
  UINT8 parts[4] = {};
  if (node == 0) {
    parts[0] = 127, parts[3] = 1;
  } else if (I_GetNodeAddress) {
    if (const char *address = I_GetNodeAddress(node)) {
      unsigned a, b, c, d;
      if (std::sscanf(address, "%u.%u.%u.%u", &a, &b, &c, &d) == 4 && a < 256 && b < 256 && c < 256 && d < 256)
        parts[0] = static_cast<UINT8>(a), parts[1] = static_cast<UINT8>(b), parts[2] = static_cast<UINT8>(c),
        parts[3] = static_cast<UINT8>(d);
    }
  }
  w.bytes(parts, sizeof parts);
}

}  // namespace

void SendAskInfo(INT32 node, boolean viams) {
  ByteWriter w = BeginPacket(PT_ASKINFO);
  w.u8(VERSION);
  w.u32(I_GetTime());
  HSendPacket(node, false, 0, w.size());
  if (viams && node != 0 && node != BROADCASTADDR) SendAskInfoViaMS(node, I_GetTime());
}

void SV_SendServerInfo(INT32 node, tic_t servertime) {
  ByteWriter w = BeginPacket(PT_SERVERINFO);
  w.u8(VERSION);
  w.u8(SUBVERSION);
  w.u8(PlayersInGame());
  w.u8(static_cast<UINT8>(cv_maxplayers.value));
  w.u8(static_cast<UINT8>(gametype));
  w.u8(modifiedgame ? 1 : 0);
  w.u8(CV_CheatsEnabled() ? 1 : 0);
  w.u8(dedicated ? 1 : 0);
  w.u8(0);  // the file count, written with the list
  w.u8(0);
  w.u32(servertime);
  w.u32(leveltime);
  w.text(cv_servername.string ? cv_servername.string : "", SERVERNAME_FIELD);
  w.text(G_BuildMapName(gamemap), MAPNAME_FIELD);

  const mapheader_t *header = P_MapHeaderOf(gamemap);
  char title[MAPTITLE_FIELD] = "UNKNOWN";
  if (header && header->levelname[0]) {
    std::memcpy(title, header->levelname, sizeof header->levelname);
    title[sizeof header->levelname - 1] = '\0';
  }
  w.text(title, MAPTITLE_FIELD);
  w.bytes(mapmd5, sizeof mapmd5);
  w.u8(header ? header->actnum : 0);
  w.u8(header && !(header->levelflags & LF_NOZONE) ? 1 : 0);

  // The file list fills the rest, within the body the server list keeps.
  UINT8 *listend = PutFileNeeded();
  const size_t size = static_cast<size_t>(listend - (netbuffer + PACKET_HEADER));
  if (!w.ok() || size > software_MAXPACKETLENGTH - PACKET_HEADER) return;
  HSendPacket(node, false, 0, size);
}

void SV_SendPlayerInfo(INT32 node) {
  BeginPacket(PT_PLAYERINFO);
  // The full table is 1152 bytes, more than the packets of the game itself
  // (1024 on a server): this answer goes out alone, in a datagram as large
  // as the protocol carries.
  ByteWriter w(netbuffer + PACKET_HEADER, MAXPACKETLENGTH - PACKET_HEADER);
  if (w.left() < PLAYERINFO_BODY) return;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i] || playernode[i] >= MAXNETNODES) {
      w.u8(0xFF);
      w.bytes(std::string(PLAYERINFO_ENTRY - 1, '\0').data(), PLAYERINFO_ENTRY - 1);
      continue;
    }
    const player_t &pl = players[i];
    w.u8(playernode[i]);
    w.text(player_names[i], PLAYERINFO_NAME);
    // Addresses are told only where the server shows them anyway.
    if (cv_showjoinaddress.value) {
      WriteNodeAddress(w, playernode[i]);
    } else {
      w.u32(0);
    }
    if (G_GametypeHasTeams())
      w.u8(pl.ctfteam ? static_cast<UINT8>(pl.ctfteam) : 0xFF);
    else
      w.u8(pl.spectator ? 0xFF : 0);
    w.u8(static_cast<UINT8>(pl.skin));
    UINT8 colour = static_cast<UINT8>(pl.skincolor & 0x1F);
    if (pl.pflags & PF_TAGIT) colour |= 0x20;
    if (pl.gotflag) colour |= 0x40;
    if (pl.powers[pw_super]) colour |= 0x80;
    w.u8(colour);
    w.u32(pl.score);
    w.u16(static_cast<UINT16>(pl.jointime / TICRATE));
  }
  if (w.ok()) HSendPacket(node, false, 0, w.size());
}

INT32 SL_SearchServer(INT32 node) {
  for (INT32 i = 0; i < serverlistcount; i++)
    if (serverlist[i].node == node) return i;
  return -1;
}

void SL_ClearServerList(INT32 connectedserver) {
  for (INT32 i = 0; i < serverlistcount; i++) {
    if (serverlist[i].node == connectedserver) continue;
    Net_CloseConnection(serverlist[i].node);
    serverlist[i].node = 0;
  }
  serverlistcount = 0;
}

void SL_GotServerInfo(INT32 node) {
  UINT8 *body = netbuffer + PACKET_HEADER;
  const size_t length = static_cast<size_t>(netcom->packetlength) - PACKET_HEADER;

  // The round trip, measured with this machine's own clock.
  ByteReader r(body + 10, 4);
  const tic_t asked = r.u32();
  const UINT32 roundtrip = (I_GetTime() - asked) * 1000 / TICRATE;
  for (int i = 0; i < 4; i++) body[10 + i] = static_cast<UINT8>(roundtrip >> (8 * i));
  body[18 + SERVERNAME_FIELD - 1] = '\0';
  body[50 + MAPNAME_FIELD - 1] = '\0';
  body[58 + MAPTITLE_FIELD - 1] = '\0';

  INT32 i = SL_SearchServer(node);
  if (i < 0) {
    if (serverlistcount >= MAXSERVERLIST) return;
    if (body[0] != VERSION || body[1] != SUBVERSION) return;
    i = serverlistcount++;
  }
  serverlist[i].node = static_cast<UINT8>(node);
  std::memset(serverlist[i].info, 0, sizeof serverlist[i].info);
  std::memcpy(serverlist[i].info, body, length < sizeof serverlist[i].info ? length : sizeof serverlist[i].info);
  M_SortServerList();
}

void CL_UpdateServerList(boolean internetsearch, INT32 room) {
  SL_ClearServerList(0);
  if (!netgame && I_NetOpenSocket) {
    MSCloseUDPSocket();
    if (I_NetOpenSocket()) netgame = multiplayer = true;
  }
  if (!netgame) return;
  SendAskInfo(BROADCASTADDR, false);
  if (!internetsearch || !I_NetMakeNodewPort) return;

  const msg_server_t *list = GetShortServersList(room);
  if (!list) return;
  for (INT32 i = 0; i < NUM_LIST_SERVER && list[i].valid; i++) {
    if (std::strcmp(list[i].version, "2.1.8")) continue;
    // Listed addresses are asked only as numbers: a listing never makes
    // this machine look a name up or ask everyone on a network.
    if (!MS_IsListableServer(list[i].ip, list[i].port)) continue;
    const INT32 node = I_NetMakeNodewPort(list[i].ip, list[i].port);
    if (node < 0) break;
    SendAskInfo(node, true);
  }
}
