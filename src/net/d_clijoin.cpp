// Joining: the client's connection loop, the server's side of a join (its
// configuration, the world archive, adding the joiner's players), starting
// a server, and the half of the dispatcher for packets that are no ordinary
// in-game traffic. A server joins itself through the loopback node, so a
// local game takes the same road as a hosted one.
#include <lzf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netadmin.h"
#include "d_netcmd.h"
#include "d_netplayer.h"
#include "d_netdump.h"
#include "d_netban.h"
#include "d_netfil.h"
#include "d_netsynch.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_gamedata.h"
#include "g_metal.h"
#include "g_demo.h"
#include "g_spawn.h"
#include "i_system.h"
#include "lua_script.h"
#include "am_map.h"
#include "m_bytes.h"
#include "m_fileio.h"
#include "m_misc.h"
#include "m_menu.h"
#include "m_random.h"
#include "mserv.h"
#include "p_saveg.h"
#include "p_setup.h"
#include "p_tick.h"
#include "w_lzf.h"
#include "y_inter.h"
#include "z_zone.h"

boolean serverrunning = false;
INT8 servernode = 0;
INT32 mynode = 0;
boolean addedtogame = false;
UINT8 cl_mode = CL_SEARCHING;
boolean nodeingame[32];
INT8 nodetoplayer[32];
INT8 nodetoplayer2[32];
UINT8 playerpernode[32];
UINT8 nodewaiting[32];
UINT8 playernode[32];
char server_context[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
char tmpsave[MAX_DIRPATH + 16];

consvar_t cv_allownewplayer = {"allowjoin", "On", CV_NETVAR, CV_OnOff, nullptr, 1};
consvar_t cv_joinnextround = {"joinnextround", "Off", CV_NETVAR, CV_OnOff, nullptr, 0};
consvar_t cv_showjoinaddress = {"showjoinaddress", "On", 0, CV_OnOff, nullptr, 1};
namespace {

const CV_PossibleValue_t resynchattempts_cons_t[] = {{0, "MIN"}, {20, "MAX"}, {0, nullptr}};

}  // namespace
consvar_t cv_resynchattempts = {"resynchattempts", "10", 0, resynchattempts_cons_t, nullptr, 10};
consvar_t cv_blamecfail = {"blamecfail", "Off", 0, CV_OnOff, nullptr, 0};

namespace {

// ---- Leaving with a message ----

}  // namespace

void CL_LeaveWithMessage(const char *message) {
  D_QuitNetGame();
  CL_Reset();
  D_StartTitle();
  M_StartMessage(message, nullptr, MM_NOTHING);
}

void CL_LeaveOrEndJoin(const char *message) {
  const bool joining = cl_mode != CL_CONNECTED;
  CL_LeaveWithMessage(message);
  // The connection loop ends at its next pass, as after a refusal.
  if (joining) cl_mode = CL_ABORTED;
}

// ---- Server: the join ----

namespace {

INT32 PlayersCommitted() {
  INT32 count = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    bool assigned = playeringame[i];
    for (INT32 n = 0; n < MAXNETNODES && !assigned; n++) assigned = nodetoplayer[n] == i || nodetoplayer2[n] == i;
    if (assigned) count++;
  }
  for (INT32 n = 0; n < MAXNETNODES; n++) count += nodewaiting[n];
  return count;
}

bool SV_SendServerConfig(INT32 node) {
  ByteWriter w = BeginPacket(PT_SERVERCFG);
  w.u8(VERSION);
  w.u8(SUBVERSION);
  w.u8(static_cast<UINT8>(serverplayer));
  w.u8(static_cast<UINT8>(netcom->playerslots));
  w.u32(gametic);
  w.u8(static_cast<UINT8>(node));
  w.u8(static_cast<UINT8>(gamestate));
  UINT32 mask = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i]) mask |= 1u << i;
  w.u32(mask);
  w.u8(static_cast<UINT8>(gametype));
  w.u8(modifiedgame ? 1 : 0);
  w.s8(static_cast<INT8>(adminplayer));
  w.bytes(server_context, sizeof server_context);
  // A fresh challenge for each join: a login digest is bound to it.
  UINT8 challenge[LOGIN_CHALLENGE] = {};
  SV_NewLoginChallenge(node, challenge);
  w.bytes(challenge, sizeof challenge);

  // The net variables go in only when they fit the packet.
  const size_t varsize = CV_NetVarsSize();
  if (varsize > w.left()) {
    CONS_Debug(DBG_NETPLAY, "Net variables do not fit the server configuration (%s bytes)\n",
               std::to_string(varsize).c_str());
    return false;
  }
  std::vector<UINT8> vars(varsize);
  UINT8 *p = vars.data();
  CV_SaveNetVars(&p);
  w.bytes(vars.data(), static_cast<size_t>(p - vars.data()));
  if (!w.ok()) return false;

  CONS_Debug(DBG_NETPLAY, "ServerConfig Packet about to be sent, size of packet:%s to node:%d\n",
             std::to_string(w.size() + PACKET_HEADER).c_str(), node);
  return HSendPacket(node, true, 0, w.size());
}

// The world archive as file 0: a 4-byte head with the unpacked size (0 when
// stored as is), then the LZF-packed (or plain) archive.
bool SV_SendSaveGame(INT32 node) {
  UINT8 *buffer = static_cast<UINT8 *>(std::malloc(SAVEGAMESIZE));
  if (!buffer) {
    CONS_Alert(CONS_ERROR, "No more free memory for savegame\n");
    return false;
  }
  const size_t length = P_SaveNetGame(buffer + 4, SAVEGAMESIZE - 4);
  if (!length) {
    std::free(buffer);
    return false;
  }

  UINT8 *packed = static_cast<UINT8 *>(std::malloc(length + 4));
  if (!packed) {
    std::free(buffer);
    CONS_Alert(CONS_ERROR, "No more free memory for savegame\n");
    return false;
  }
  const unsigned int packedsize =
      length > 1 ? lzf_compress(buffer + 4, static_cast<unsigned int>(length), packed + 4,
                                static_cast<unsigned int>(length - 1))
                 : 0;
  size_t total;
  if (packedsize) {
    for (int i = 0; i < 4; i++) packed[i] = static_cast<UINT8>(length >> (8 * i));
    total = packedsize + 4;
  } else {
    std::memset(packed, 0, 4);
    std::memcpy(packed + 4, buffer + 4, length);
    total = length + 4;
  }
  std::free(buffer);
  SendRam(node, packed, total, SF_FREE, 0);
  CONS_Debug(DBG_NETPLAY, "send savegame\n");
  return true;
}

void SV_GotJoin(INT32 node) {
  ByteReader r = PacketBody();
  const UINT8 version = r.u8(), subversion = r.u8(), localplayers = r.u8();

  if (I_NodeIsBanned && I_NodeIsBanned(node)) {
    SV_SendRefuse(node, "You have been banned\nfrom the server");
    return;
  }
  if (version != VERSION || subversion != SUBVERSION) {
    SV_SendRefuse(node, va("Different QVR2 versions cannot\nplay a netgame!\n(server version %d.%d.%d)", VERSION / 100,
                           VERSION % 100, SUBVERSION));
    return;
  }
  if (node && !cv_allownewplayer.value) {
    SV_SendRefuse(node, "The server is not accepting\njoins for the moment");
    return;
  }
  const INT32 newplayers = localplayers > playerpernode[node] ? localplayers - playerpernode[node] : 0;
  if (PlayersCommitted() + newplayers > cv_maxplayers.value) {
    SV_SendRefuse(node, va("Maximum players reached: %d", cv_maxplayers.value));
    return;
  }
  // A node has two seats at most, and one in a network game.
  if (localplayers > (netgame ? 1 : 2)) {
    SV_SendRefuse(node, "Too many players from\nthis node.");
    return;
  }
  if (!localplayers) {
    SV_SendRefuse(node, "No players from\nthis node.");
    return;
  }

  const bool newnode = !nodeingame[node];
  nodewaiting[node] = static_cast<UINT8>(newplayers);
  if (newnode) {
    const gamestate_t savedstate = gamestate;
    nettics[node] = supposedtics[node] = gametic;
    SV_NodeHeard(node);
    SV_ResetResynch(node, TICRATE);
    if (node) nodeingame[node] = true;
    if (cv_joinnextround.value && gameaction == GA_NONE) gamestate = GS_WAITING;
    const bool sent = SV_SendServerConfig(node);
    gamestate = savedstate;
    if (!sent) {
      CONS_Debug(DBG_NETPLAY, "ServerConfig Packet could not be sent right now\n");
      ResetNode(node);
      SV_SendRefuse(node, "Server couldn't send info, please try again");
      return;
    }
    CONS_Debug(DBG_NETPLAY, "ServerConfig Packet was sent\n");
    CONS_Debug(DBG_NETPLAY, "new node joined\n");
  }

  if (!nodewaiting[node]) return;
  if (newnode && (gamestate == GS_LEVEL || gamestate == GS_INTERMISSION) && !SV_SendSaveGame(node)) {
    ResetNode(node);
    SV_SendRefuse(node, "The game state is too large\nto send to you");
    return;
  }
  SV_AddWaitingPlayers();
  player_joining = true;
}

}  // namespace

void SV_SendRefuse(INT32 node, const char *reason) {
  ByteWriter w = BeginPacket(PT_SERVERREFUSE);
  // The reason always ends inside the packet, however long it is.
  const size_t room = w.left() > 0 ? w.left() - 1 : 0;
  const size_t len = std::strlen(reason) < room ? std::strlen(reason) : room;
  w.bytes(reason, len);
  w.u8(0);
  HSendPacket(node, true, 0, w.size());
  Net_CloseConnection(node);
}

boolean SV_AddWaitingPlayers() {
  bool added = false;
  INT32 newplayernum = dedicated ? 1 : 0;
  for (INT32 node = 0; node < MAXNETNODES; node++) {
    for (; nodewaiting[node] > 0; nodewaiting[node]--) {
      for (; newplayernum < MAXPLAYERS; newplayernum++) {
        bool taken = false;
        for (INT32 n = 0; n < MAXNETNODES && !taken; n++)
          taken = nodetoplayer[n] == newplayernum || nodetoplayer2[n] == newplayernum;
        if (!taken) break;
      }
      if (newplayernum >= MAXPLAYERS) {
        // Every number is taken: the node's players cannot be added.
        nodewaiting[node] = 0;
        break;
      }
      playernode[newplayernum] = static_cast<UINT8>(node);
      UINT8 buf[2] = {static_cast<UINT8>(node), static_cast<UINT8>(newplayernum)};
      if (playerpernode[node] < 1) {
        nodetoplayer[node] = static_cast<INT8>(newplayernum);
      } else {
        nodetoplayer2[node] = static_cast<INT8>(newplayernum);
        buf[1] |= 0x80;
      }
      playerpernode[node]++;
      SendNetXCmd(XD_ADDPLAYER, buf, sizeof buf);
      CONS_Debug(DBG_NETPLAY, "Server added player %d node %d\n", newplayernum, node);
      added = true;
    }
  }
  return added;
}

void Got_AddPlayer(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT8 node = r.u8();
  const UINT8 raw = r.u8();
  *p = const_cast<UINT8 *>(r.pos());
  if (!r.ok()) {
    NetXCmd_Malformed();
    return;
  }

  if (playernum != serverplayer && playernum != adminplayer) {
    const bool known = playernum >= 0 && playernum < MAXPLAYERS;
    CONS_Alert(CONS_WARNING, "Illegal add player command received from %s\n", known ? player_names[playernum] : "?");
    if (server) SV_KickPlayer(playernum, KICK_SYNCHFAILURE);
    return;
  }
  const INT32 newplayernum = raw & 0x7F;
  const bool splitscreenplayer = raw & 0x80;
  if (newplayernum >= MAXPLAYERS || node >= MAXNETNODES) return;

  if (!splitscreen && !botingame) CL_ClearPlayer(newplayernum);
  playeringame[newplayernum] = true;
  G_AddPlayer(newplayernum);
  if (newplayernum + 1 > netcom->playerslots) netcom->playerslots = static_cast<INT16>(newplayernum + 1);
  if (netgame) CONS_Printf("Player %d has joined the game (node %d)\n", newplayernum + 1, node);

  if (node == mynode) {
    playernode[newplayernum] = 0;
    if (splitscreenplayer) {
      secondarydisplayplayer = newplayernum;
      CONS_Debug(DBG_NETPLAY, "spawning my brother\n");
      if (botingame) players[newplayernum].bot = 1;
    } else {
      consoleplayer = displayplayer = secondarydisplayplayer = newplayernum;
      CONS_Debug(DBG_NETPLAY, "spawning me\n");
    }
    D_SendPlayerConfig();
    addedtogame = true;
    if (!server) LUAh_PlayerJoin(newplayernum);
  } else if (server && netgame && cv_showjoinaddress.value && I_GetNodeAddress) {
    if (const char *address = I_GetNodeAddress(node)) CONS_Printf("Player Address is %s\n", address);
  }

  if (server && multiplayer && motd[0]) {
    // The message goes to the command as one quoted argument: nothing in it
    // can end the argument or start another command.
    std::string text;
    for (const char *c = motd; *c && text.size() < sizeof motd; c++)
      if (*c != '"' && *c != '\n' && *c != '\r') text += *c;
    COM_BufAddText(va("sayto %d \"%s\"\n", newplayernum, text.c_str()));
  }
  if (server) LUAh_PlayerJoin(newplayernum);
}

// ---- Server start ----

boolean SV_SpawnServer() {
  G_StopDemo();
  G_StopMetalDemo();
  if (!serverrunning) {
    CONS_Printf("Starting Server....\n");
    serverrunning = true;
    SV_ResetServer();
    for (char &c : server_context) {
      const INT32 k = M_RandomKey(52);
      c = static_cast<char>(k < 26 ? 'A' + k : 'a' + k - 26);
    }
    if (netgame && I_NetOpenSocket) {
      MSCloseUDPSocket();
      I_NetOpenSocket();
      if (ms_RoomId > 0) RegisterServer();
    }
    if (dedicated)
      netcom->playerslots = 1;
    else
      CL_ConnectToServer(false);
  }
  return SV_AddWaitingPlayers();
}

void SV_StartSinglePlayerServer() {
  server = true;
  netgame = false;
  multiplayer = false;
  gametype = GT_COOP;
  SV_StopServer();
  if (splitscreen) multiplayer = true;
}

// ---- Client: the configuration and the refusal ----

namespace {

void CL_GotServerConfig(INT32 node) {
  if (server && serverrunning && node != servernode) return;
  if (cl_mode != CL_WAITJOINRESPONSE || node != servernode) return;

  ByteReader r = PacketBody();
  const UINT8 version = r.u8(), subversion = r.u8();
  const UINT8 sp = r.u8(), slots = r.u8();
  const UINT32 tic = r.u32();
  const UINT8 clientnode = r.u8(), state = r.u8();
  const UINT32 mask = r.u32();
  const UINT8 gt = r.u8(), modified = r.u8();
  const INT8 admin = r.s8();
  char context[8];
  r.bytes(context, sizeof context);
  UINT8 challenge[LOGIN_CHALLENGE];
  r.bytes(challenge, sizeof challenge);
  if (!r.ok() || version != VERSION || subversion != SUBVERSION || (sp >= MAXPLAYERS && sp != 0xFF) ||
      slots > MAXPLAYERS || clientnode >= MAXNETNODES || gt > GT_CTF || state > GS_WAITING || admin < -1 ||
      admin >= MAXPLAYERS) {
    CONS_Debug(DBG_NETPLAY, "Malformed server configuration from node %d refused\n", node);
    // Asked for again: a configuration dropped after its acknowledgement
    // would never come back, and the join would wait for it for ever.
    Net_UnAcknowledgPacket(node);
    return;
  }

  if (!server) {
    gametic = maketic = neededtic = tic;
    gametype = gt;
    modifiedgame = modified;
    adminplayer = admin;
    std::memcpy(server_context, context, sizeof context);
    CL_SetLoginChallenge(challenge);
  }
  nodeingame[servernode] = true;
  serverplayer = sp;
  netcom->playerslots = slots;
  mynode = clientnode;
  if (serverplayer < MAXPLAYERS) playernode[serverplayer] = static_cast<UINT8>(servernode);
  if (netgame) CONS_Printf("Join accepted, waiting for complete game state...\n");
  CONS_Debug(DBG_NETPLAY, "Server accept join gametic=%u mynode=%d\n", gametic, mynode);
  for (INT32 i = 0; i < MAXPLAYERS; i++) playeringame[i] = (mask >> i) & 1;

  UINT8 *vars = const_cast<UINT8 *>(r.pos());
  CV_LoadNetVars(&vars, r.end());
  cl_mode = state == GS_LEVEL ? CL_DOWNLOADSAVEGAME : CL_CONNECTED;
}

void CL_GotRefuse(INT32 node) {
  if (server && serverrunning) {
    Net_CloseConnection(node);
    return;
  }
  // A refusal ends the join while it waits for the answer or for files.
  if ((cl_mode != CL_WAITJOINRESPONSE && cl_mode != CL_DOWNLOADFILES) || node != servernode) return;
  ByteReader r = PacketBody();
  const std::string reason = r.text(r.left() < 255 ? r.left() : 255);
  CL_LeaveOrEndJoin(va("Server refuses connection\n\nReason:\n%s", reason.c_str()));
}

void SV_GotAskInfoViaMS(INT32 sender) {
  if (!I_GetNodeAddress || !MS_IsMasterAddress(I_GetNodeAddress(sender))) {
    CONS_Debug(DBG_NETPLAY, "Information request for another address from node %d, not the master server: ignored\n",
               sender);
    Net_CloseConnection(sender);
    return;
  }
  ByteReader r = PacketBody();
  const std::string address = r.text(ASKINFOVIAMS_ADDRESS);
  const tic_t time = r.u32();
  // Only a numeric IPv4 target, at most once a second: the request must
  // not make this server flood an address or look names up.
  if (!MS_AllowRelayedAsk(address.c_str(), I_GetTime())) return;
  const INT32 node = I_NetMakeNode(address.c_str());
  if (node <= 0 || node >= MAXNETNODES) return;
  SV_SendServerInfo(node, time);
  SV_SendPlayerInfo(node);
  Net_CloseConnection(node);
}

void HandleUnknownNode(INT32 node) {
  const UINT8 type = netbuffer[PKT_TYPE];
  switch (type) {
    case PT_SERVERCFG:
      CL_GotServerConfig(node);
      break;
    case PT_CLIENTCMD:
      break;
    case PT_SERVERTICS:
      if (node != servernode)
        CONS_Debug(DBG_NETPLAY, "unknown packet received (%d) from unknown host\n", type);
      break;
    case PT_SERVERREFUSE:
      CL_GotRefuse(node);
      break;
    case PT_CLIENTQUIT:
    case PT_NODETIMEOUT:
      if (server) Net_CloseConnection(node);
      break;
    case PT_ASKINFO:
      if (server && serverrunning) {
        ByteReader r = PacketBody();
        r.u8();
        const tic_t time = r.u32();
        SV_SendServerInfo(node, time);
        SV_SendPlayerInfo(node);
        Net_CloseConnection(node);
      }
      break;
    case PT_ASKINFOVIAMS:
      if (server && serverrunning) SV_GotAskInfoViaMS(node);
      break;
    case PT_REQUESTFILE:
      if (server) Got_RequestFilePak(node);
      break;
    case PT_FILEFRAGMENT:
      // Only the server being joined sends files.
      if (!server && node == servernode) Got_Filetxpak();
      break;
    default:
      CONS_Debug(DBG_NETPLAY, "unknown packet received (%d) from unknown host\n", type);
      break;
  }
}

}  // namespace

void GetPackets() {
  player_joining = false;
  while (HGetPacket()) {
    const INT32 node = netcom->peernode;
    if (node < 0 || node >= MAXNETNODES) continue;
    const UINT8 type = netbuffer[PKT_TYPE];

    if (type == PT_CLIENTJOIN && server) {
      // A join is sent reliably: taking one that is not would admit a node
      // the packet layer never heard from, and never times out.
      if (node == 0 || netbuffer[PKT_ACK]) SV_GotJoin(node);
      else CONS_Debug(DBG_NETPLAY, "Unacknowledged join request from node %d ignored\n", node);
      continue;
    }
    if (type == PT_SERVERSHUTDOWN && node == servernode && !server && cl_mode != CL_SEARCHING) {
      CL_LeaveOrEndJoin("Server has shutdown\n\nPress Esc\n");
      continue;
    }
    if (type == PT_NODETIMEOUT && node == servernode && !server && cl_mode != CL_SEARCHING) {
      CL_LeaveOrEndJoin("Server Timeout\n\nPress Esc\n");
      continue;
    }
    if (type == PT_SERVERINFO) {
      SL_GotServerInfo(node);
      continue;
    }
    if (type == PT_PLAYERINFO) continue;

    if (!nodeingame[node]) {
      if (node != servernode) CONS_Debug(DBG_NETPLAY, "Received packet from unknown host %d\n", node);
      HandleUnknownNode(node);
    } else {
      HandlePacketFromPlayer(node);
    }
  }
}

// ---- Client: the connection loop ----

boolean CL_SendJoin() {
  if (netgame) CONS_Printf("Sending join request...\n");
  ByteWriter w = BeginPacket(PT_CLIENTJOIN);
  w.u8(VERSION);
  w.u8(SUBVERSION);
  w.u8((splitscreen || botingame) ? 2 : 1);
  w.u8(0);  // the mode byte, not read
  return HSendPacket(servernode, true, 0, w.size());
}

namespace {

void PrintMapIsNow() {
  std::string line = va("Map is now \"%s", G_BuildMapName(gamemap));
  const mapheader_t *header = P_MapHeaderOf(gamemap);
  if (header && header->levelname[0]) {
    line += va(": %.21s", header->levelname);
    if (!(header->levelflags & LF_NOZONE)) line += " ZONE";
    if (header->actnum > 0) line += va(" %2d", header->actnum);
  }
  line += "\"\n";
  CONS_Printf("%s", line.c_str());
}

// Reads the received world archive and loads it; false when it is unusable.
bool LoadReceivedArchive() {
  FILE *f = std::fopen(tmpsave, "rb");
  if (!f) return false;
  std::vector<UINT8> file;
  UINT8 chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && file.size() <= SAVEGAMESIZE + 4)
    file.insert(file.end(), chunk, chunk + got);
  std::fclose(f);
  CONS_Printf("Loading savegame length %s\n", std::to_string(file.size()).c_str());
  if (file.size() < 4 || file.size() > SAVEGAMESIZE + 4) return false;

  const UINT32 unpacked = M_ReadU32(file.data());
  const UINT8 *data = file.data() + 4;
  const size_t size = file.size() - 4;
  std::vector<UINT8> archive;
  if (!unpacked) {
    archive.assign(data, data + size);
  } else {
    if (unpacked > SAVEGAMESIZE || !W_PackedSizePlausible(size, unpacked)) return false;
    archive.resize(unpacked);
    size_t out = 0;
    if (W_UnpackLump(data, size, archive.data(), unpacked, &out) != lzfresult_t::ok) return false;
  }

  paused = false;
  demoplayback = false;
  titledemo = false;
  automapactive = false;
  playerdeadview = false;
  return P_LoadNetGame(archive.data(), archive.size());
}

bool CL_LoadReceivedSavegame() {
  // Tics may have come from the server while the archive was downloading.
  // Setting up the level inside the load gives every player a body at its
  // start and writes that start's angle into the pending tics' commands;
  // the archive then brings the real bodies, but those commands must stay
  // what the server sent, or this machine runs other moves than everyone.
  std::vector<ticcmd_t> received(sizeof netcmds / sizeof(ticcmd_t));
  std::memcpy(received.data(), netcmds, sizeof netcmds);
  const bool loaded = LoadReceivedArchive();
  std::memcpy(netcmds, received.data(), sizeof netcmds);
  if (loaded) {
    PrintMapIsNow();
    if (std::remove(tmpsave) != 0) CONS_Alert(CONS_ERROR, "Can't delete %s\n", tmpsave);
    consistancy[gametic % BACKUPTICS] = Consistancy();
    CON_ToggleOff();
  } else {
    CONS_Alert(CONS_ERROR, "Can't load the level!\n");
    std::remove(tmpsave);
  }
  return loaded;
}

INT32 NodesInGame() {
  INT32 count = 0;
  for (const boolean in : nodeingame)
    if (in) count++;
  return count;
}

// A file of the server's list is still asked for or arriving.
bool FilesStillComing() {
  for (INT32 i = 0; i < fileneedednum; i++)
    if (fileneeded[i].status == FS_REQUESTED || fileneeded[i].status == FS_DOWNLOADING) return true;
  return false;
}

// One pass of the connection states; false when the loop must end now.
bool ConnectionStep(boolean viams, tic_t *asktime) {
  switch (cl_mode) {
    case CL_SEARCHING: {
      if (!serverlistcount) {
        const tic_t now = I_GetTime();
        if (*asktime == 0 || now >= *asktime) {
          SendAskInfo(servernode, viams);
          *asktime = now + TICRATE;
        }
        break;
      }
      INT32 i = -1;
      if (servernode < 0 || servernode >= MAXNETNODES) {
        i = 0;
        servernode = static_cast<INT8>(serverlist[0].node);
        CONS_Printf("Found, ");
      } else {
        i = SL_SearchServer(servernode);
        if (i < 0) break;
      }
      const UINT8 *info = serverlist[i].info;
      if (info[2] >= info[3]) {
        CL_LeaveWithMessage(va("Maximum players reached: %d\n\nPress ESC\n", info[3]));
        return false;
      }
      if (servernode == 0 && server) {
        // Its own files are all loaded: the list of an earlier attempt to
        // join another server must not be loaded now.
        fileneedednum = 0;
        cl_mode = CL_ASKJOIN;
        break;
      }
      D_ParseFileneeded(info[8], info + SERVERINFO_HEAD, serverlist[i].info + sizeof serverlist[i].info);
      CONS_Printf("Checking files...\n");
      switch (CL_CheckFiles()) {
        case 2:
          CL_LeaveWithMessage(
              "You have WAD files loaded or have\nmodified the game in some way, and\nyour file list does not match\n"
              "the server's file list.\nPlease restart QVR2 before connecting.\n\nPress ESC\n");
          return false;
        case 1:
          cl_mode = CL_ASKJOIN;
          break;
        default:
          if (!CL_CheckDownloadable()) {
            CL_LeaveWithMessage(
                "You cannot conect to this server\nbecause you cannot download the files\nthat you are missing from "
                "the server.\n\nSee the console or log file for\nmore details.\n\nPress ESC\n");
            return false;
          }
          if (CL_SendRequestFile()) cl_mode = CL_DOWNLOADFILES;  // else asked again at the next pass
          break;
      }
      break;
    }
    case CL_DOWNLOADFILES:
      if (!FilesStillComing()) cl_mode = CL_ASKJOIN;
      break;
    case CL_ASKJOIN:
      // A needed file that cannot be loaded ends the join (with its message).
      if (!CL_LoadServerFiles()) return true;
      CL_PrepareDownloadSaveGame(tmpsave);
      if (CL_SendJoin()) cl_mode = CL_WAITJOINRESPONSE;
      break;
    case CL_DOWNLOADSAVEGAME:
      if (fileneeded[0].status == FS_FOUND) {
        if (!CL_LoadReceivedSavegame()) {
          // Without the level there is no game to be in.
          CL_LeaveWithMessage("Can't load the level!\n\nPress ESC\n");
          cl_mode = CL_SEARCHING;
          return false;
        }
        cl_mode = CL_CONNECTED;
      }
      break;
    case CL_ABORTED:
      cl_mode = CL_SEARCHING;
      return false;
    default:
      break;
  }
  return true;
}

// Once the server answered, a join moves through its states and its files
// grow; a server that keeps the connection alive but sends nothing more
// would keep the client waiting for ever.
constexpr INT32 JOIN_STALL_SECONDS = 30;

class JoinProgress {
 public:
  // True when nothing moved for the allowed time since the last change.
  bool Stalled(tic_t now) {
    const UINT64 received = ReceivedBytes();
    if (cl_mode != mode_ || received != received_ || cl_mode == CL_SEARCHING || cl_mode == CL_CONNECTED) {
      mode_ = cl_mode;
      received_ = received;
      since_ = now;
      return false;
    }
    return now - since_ > static_cast<tic_t>(JOIN_STALL_SECONDS) * TICRATE;
  }

 private:
  static UINT64 ReceivedBytes() {
    UINT64 total = 0;
    for (INT32 i = 0; i < fileneedednum; i++) total += fileneeded[i].currentsize;
    return total;
  }
  UINT8 mode_ = 0xFF;
  UINT64 received_ = 0;
  tic_t since_ = 0;
};

}  // namespace

void CL_ConnectToServer(boolean viams) {
  std::snprintf(tmpsave, sizeof tmpsave, "%s/$$$.sav", qvr2home);
  cl_mode = CL_SEARCHING;
  lastfilenum = 0;
  if (FIL_FileExists(tmpsave) && std::remove(tmpsave) != 0) I_Error("Can't delete %s\n", tmpsave);

  if (netgame) CONS_Printf(servernode < 0 || servernode >= MAXNETNODES ? "Searching for a server...\n"
                                                                       : "Contacting the server...\n");
  if (gamestate == GS_INTERMISSION) Y_EndIntermission();
  CONS_Debug(DBG_NETPLAY, "waiting %d nodes\n", netcom->numnodes);
  G_SetGamestate(GS_WAITING);
  wipegamestate = GS_WAITING;
  adminplayer = -1;

  const INT32 known = SL_SearchServer(servernode);
  if (known >= 0) {
    const UINT8 *info = serverlist[known].info;
    CONS_Printf("Connecting to: %.31s\n", reinterpret_cast<const char *>(info + 18));
    for (const CV_PossibleValue_t *gt = gametype_cons_t; gt->strvalue; gt++)
      if (gt->value == info[4]) CONS_Printf("Gametype: %s\n", gt->strvalue);
    CONS_Printf("Version: %d.%d.%u\n", info[0] / 100, info[0] % 100, info[1]);
  }
  SL_ClearServerList(servernode);

  tic_t asktime = 0, oldtic = I_GetTime() - 1;
  JoinProgress progress;
  for (;;) {
    // A quit asked for while joining is honoured here, not after the join.
    I_CheckQuitSignal();
    if (!ConnectionStep(viams, &asktime)) return;
    GetPackets();
    Net_AckTicker();
    if (cl_mode == CL_ABORTED) continue;  // the next step ends the loop
    if (cl_mode == CL_CONNECTED && (!server || NodesInGame() >= netcom->numnodes)) break;

    const tic_t now = I_GetTime();
    if (now == oldtic) {
      // Rest whatever "cpusleep" says: nothing is due before the next tic.
      I_Sleep();
      I_WaitVBL(0);
      continue;
    }
    oldtic = now;
    if (progress.Stalled(now)) {
      CONS_Printf("The join made no progress for %d seconds.\n", JOIN_STALL_SECONDS);
      CL_LeaveWithMessage("The server stopped answering\nduring the join.\n\nPress ESC\n");
      cl_mode = CL_SEARCHING;
      return;
    }
    I_OsPolling();
    if (I_GetKey() == 27) {
      CONS_Printf("Network game synchronization aborted.\n");
      CL_LeaveWithMessage("Network game synchronization aborted.\n\nPress ESC\n");
      cl_mode = CL_SEARCHING;
      return;
    }
    if (cl_mode != CL_CONNECTED && cl_mode != CL_ABORTED) CL_DrawWaitingScreen();
  }
  CONS_Debug(DBG_NETPLAY, "Synchronisation Finished\n");
  displayplayer = consoleplayer;
}

void CL_AddSplitscreenPlayer() {
  if (cl_mode == CL_CONNECTED) CL_SendJoin();
}

void CL_RemoveSplitscreenPlayer() {
  if (cl_mode != CL_CONNECTED) return;
  const UINT8 buf[2] = {static_cast<UINT8>(secondarydisplayplayer), KICK_LEFT};
  SendNetXCmd(XD_KICK, buf, sizeof buf);
}

// ---- The "connect" command ----

namespace {

void Command_connect() {
  if (COM_Argc() < 2) {
    CONS_Printf(
        "Connect <serveraddress> (port): connect to a server\nConnect ANY: connect to the first lan server found\n"
        "Connect SELF: connect to your own server.\n");
    return;
  }
  if (Playing()) {
    CONS_Printf("You cannot connect while in a game. End this game first.\n");
    return;
  }

  server = false;
  const char *target = COM_Argv(1);
  if (!strcasecmp(target, "self")) {
    servernode = 0;
    server = true;
  } else if (netgame) {
    // Only "connect node N" while a network game runs, for a node the
    // driver knows.
    const INT32 node = COM_Argc() > 2 && !strcasecmp(target, "node") ? std::atoi(COM_Argv(2)) : -1;
    if (node < 1 || node >= MAXNETNODES) {
      CONS_Printf("You cannot connect while in a game. End this game first.\n");
      return;
    }
    servernode = static_cast<INT8>(node);
  } else if (I_NetOpenSocket) {
    I_NetOpenSocket();
    netgame = multiplayer = true;
    if (!strcasecmp(target, "any")) {
      servernode = BROADCASTADDR;
    } else if (!I_NetMakeNodewPort) {
      CONS_Alert(CONS_ERROR, "There is no server identification with this network driver\n");
      D_CloseConnection();
      return;
    } else {
      const INT32 node = COM_Argc() > 2 ? I_NetMakeNodewPort(target, COM_Argv(2)) : I_NetMakeNode(target);
      if (node < 0) {
        // An address that does not resolve would leave node -1, which the
        // connection loop takes for "any": it would join whichever server
        // on the network answered first.
        CONS_Alert(CONS_ERROR, "Unable to find the server %s\n", target);
        D_CloseConnection();
        multiplayer = false;
        servernode = 0;
        server = true;
        return;
      }
      servernode = static_cast<INT8>(node);
    }
  } else {
    // Without a driver no server can ever answer: trying would wait forever.
    CONS_Alert(CONS_ERROR, "There is no network driver\n");
    server = true;
    return;
  }

  splitscreen = false;
  botingame = false;
  botskin = 0;
  CL_ConnectToServer(false);
}

}  // namespace

// ---- Set-up ----

void D_ClientServerInit() {
  if (debugfile)
    std::fprintf(debugfile, "- - -== QVR2 v%d.%.2d.%d v2.1.8 debugfile ==- - -\n", VERSION / 100, VERSION % 100,
                 SUBVERSION);
  // Commands and variables are registered once; a later start of the
  // layer only resets its tables.
  static bool registered = false;
  if (!registered) {
    registered = true;
    COM_AddCommand("connect", Command_connect);
    CV_RegisterVar(&cv_allownewplayer);
    CV_RegisterVar(&cv_joinnextround);
    CV_RegisterVar(&cv_showjoinaddress);
    CV_RegisterVar(&cv_resynchattempts);
    CV_RegisterVar(&cv_blamecfail);
    D_RegisterBanCommands();
  }
  RegisterNetXCmd(XD_KICK, Got_KickCmd);
  RegisterNetXCmd(XD_ADDPLAYER, Got_AddPlayer);

  Ban_Load_File(false);
  gametic = 0;
  leveltime = 0;
  SV_StopServer();
  SV_ResetServer();
  if (dedicated) SV_SpawnServer();
}
