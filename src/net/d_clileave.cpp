// Leaving: quitting the network game, a client that quits or times out,
// the kick command, and the resets that bring the client/server tables back
// to their start.
#include <cstring>
#include <string>

#include "command.h"
#include "console.h"
#include "d_clisrv_internal.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netban.h"
#include "d_netfil.h"
#include "d_netsynch.h"
#include "i_tcp.h"
#include "g_game.h"
#include "g_gametype.h"
#include "g_metal.h"
#include "g_demo.h"
#include "lua_script.h"
#include "m_argv.h"
#include "m_menu.h"
#include "mserv.h"
#include "m_misc.h"
#include "p_mobj.h"
#include "p_user.h"
#include "p_inter.h"
#include "r_things.h"
#include "y_inter.h"

namespace {

// Ends a network game from either side and puts the tables back to their starting state. A
// departing machine first tells its peers and then closes the connection, while the server turns a
// lost node into queued kicks. A kick travels as an extra-data command, so its handler runs inside
// a tic: the kicked machine quits, resets and shows the title, and the others remove the player. A
// full client reset ends by stopping the server state and then resetting the tables, in that
// order.
const char *const quitbanner =
    "===========================================================================\n"
    "                  Quitting Game, closing connection\n"
    "===========================================================================\n";
const char *const finishbanner =
    "===========================================================================\n"
    "                         Log finish\n"
    "===========================================================================\n";

// BeginPacket has already written the type into the header, so a body length of 0 is enough.
void SendBodyless(INT32 node, UINT8 type) {
  BeginPacket(type);
  HSendPacket(node, true, 0, 0);
}

}  // namespace

void D_QuitNetGame() {
  // The buffer test matters because SendBodyless writes straight into netbuffer.
  if (!netgame || !netbuffer) return;
  CONS_Debug(DBG_NETPLAY, "%s", quitbanner);
  CloseNetFile();
  if (server) {
    UnregisterServer();
    // Starts at 1 because node 0 is the server's own loopback. These packets must go out before
    // D_CloseConnection below.
    for (INT32 node = 1; node < MAXNETNODES; node++)
      if (nodeingame[node]) SendBodyless(node, PT_SERVERSHUTDOWN);
  } else if (servernode > 0 && servernode < MAXNETNODES && nodeingame[servernode]) {
    SendBodyless(servernode, PT_CLIENTQUIT);
  }
  D_CloseConnection();
  adminplayer = -1;
  CONS_Debug(DBG_NETPLAY, "%s", finishbanner);
  if (debugfile) {
    std::fclose(debugfile);
    // Cleared so that a second quit does not close the same file twice.
    debugfile = nullptr;
  }
}

// Only queues the kicks: the players stay in the game until Got_KickCmd runs in a later tic.
// Clearing the seats at once keeps a repeated call from queueing the same kicks again, and
// clearing nodeingame stops the node from holding firstticstosend back.
void SV_NodeLeaves(INT32 node, UINT8 reason) {
  nodewaiting[node] = 0;
  // A seat whose player is not in the game yet still goes: the command that
  // adds the player is queued ahead of the kick, and without the kick the
  // player would stay in the game with no node behind it.
  for (INT8 *seat : {&nodetoplayer[node], &nodetoplayer2[node]}) {
    if (*seat >= 0) SV_KickPlayer(*seat, reason);
    *seat = -1;
  }
  Net_CloseConnection(node);
  nodeingame[node] = false;
}

// ---- The kick command ----

namespace {

// The console text continues a line that already holds the player's name; the message is for the
// kicked player's own screen.
struct KickText {
  const char *console;
  const char *message;
};

KickText KickTexts(UINT8 reason) {
  static const char *const kicked = "You have been kicked by the server\n\nPress ESC\n";
  switch (reason) {
    case KICK_GOAWAY: return {"has been kicked (Go away)\n", kicked};
    case KICK_SYNCHFAILURE: return {"left the game (Synch failure)\n", "Server closed connection\n(synch failure)\nPress ESC\n"};
    case KICK_LEFT: return {"left the game\n", kicked};
    case KICK_TIMEOUT: return {"left the game (Connection timeout)\n", kicked};
    case KICK_BANNED: return {"has been banned (Don't come back)\n", "You have been banned by the server\n\nPress ESC\n"};
    case KICK_PINGLIMIT:
      return {"left the game (Broke ping limit)\n", "Server closed connection\n(Broke ping limit)\nPress ESC\n"};
    // The custom reasons land here too; Got_KickCmd builds both of their texts itself.
    default: return {"", kicked};
  }
}

// The server and the admin may kick anyone. Any other sender may only remove the second player of
// its own node: if node 3 seats players 4 and 5, either may remove 5, but neither may remove 4.
bool KickIsLegal(INT32 sender, INT32 pnum) {
  if (sender == serverplayer || sender == adminplayer) return true;
  if (sender < 0 || sender >= MAXPLAYERS || playernode[sender] >= MAXNETNODES) return false;
  const INT32 node = playernode[sender];
  return playerpernode[node] == 2 && nodetoplayer2[node] == pnum;
}

// Splits health minus one evenly among the others, rounding down. With health 11 and three others,
// 10 / 3 gives each 3, and the remaining 1 goes to nobody.
void ShareRings(INT32 pnum) {
  INT32 others = 0;
  for (INT32 i = 0; i < MAXPLAYERS; i++)
    if (playeringame[i] && i != pnum) others++;
  if (!others) return;
  INT32 left = players[pnum].health - 1;
  const INT32 share = left / others;
  for (INT32 i = 0; i < MAXPLAYERS && left > 0; i++) {
    if (!playeringame[i] || i == pnum) continue;
    P_GivePlayerRings(&players[i], share < left ? share : left);
    left -= share;
  }
}

// The order matters: the flag burst and the ring share read the player's body and health, which
// CL_ClearPlayer wipes.
void RemoveKickedPlayer(INT32 pnum) {
  if (server && !demoplayback && playernode[pnum] < MAXNETNODES) {
    const INT32 node = playernode[pnum];
    if (nodetoplayer[node] == pnum) nodetoplayer[node] = -1;
    if (nodetoplayer2[node] == pnum) nodetoplayer2[node] = -1;
    if (playerpernode[node]) playerpernode[node]--;
    // Two players can share a node, so the connection closes only when the last of them goes.
    if (!playerpernode[node]) {
      nodeingame[node] = false;
      Net_CloseConnection(node);
      ResetNode(node);
    }
  }
  if (gametype == GT_CTF) P_PlayerFlagBurst(&players[pnum], false);
  if (G_IsSpecialStage(gamemap)) ShareRings(pnum);

  CL_ClearPlayer(pnum);
  // Must come before the trim below. If slots 0, 1 and 3 are in use and 3 leaves, playerslots
  // falls from 4 to 2, because slot 2 is empty as well. It never falls below 1.
  playeringame[pnum] = false;
  // 255 means no node: it fails the tests against MAXNETNODES that guard the node tables.
  playernode[pnum] = 255;
  while (netcom->playerslots > 1 && !playeringame[netcom->playerslots - 1]) netcom->playerslots--;
  std::snprintf(player_names[pnum], sizeof player_names[pnum], "Player %d", pnum + 1);
  if (adminplayer == pnum) adminplayer = -1;
  if (displayplayer == pnum) displayplayer = consoleplayer;
  LUA_InvalidatePlayer(&players[pnum]);
  if (G_TagGametype())
    P_CheckSurvivors();
  else if (gametype == GT_COMPETITION || gametype == GT_RACE)
    P_CheckRacers();
}

// Bans the player's address with the reason given, or says that the list
// is full.
void RecordRemoteBan(INT32 pnum, const std::string &reason) {
  // Needs playernode, so it has to run before RemoveKickedPlayer sets that to 255. I_Ban is a
  // pointer that may be unset.
  if (!I_Ban || !playeringame[pnum]) return;
  if (!I_Ban(playernode[pnum])) {
    CONS_Alert(CONS_WARNING, "Too many bans! Geez, that's a lot of people you're excluding...\n");
    return;
  }
  Ban_Add(reason.c_str());
}

// With -consisdump, a synch failure shows what this machine holds for
// every player, to be set beside the other machines' dumps.
void DumpConsistency(INT32 kicked) {
  CONS_Printf("Player kicked is #%d, dumping consistency...\n", kicked);
  const char *const rule = "-------------------------------------\n";
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    if (!playeringame[i]) continue;
    const player_t &pl = players[i];
    CONS_Printf("%s", rule);
    CONS_Printf("Player %d: %s\n", i, player_names[i]);
    CONS_Printf("Skin: %d\n", pl.skin);
    CONS_Printf("Color: %d\n", pl.skincolor);
    CONS_Printf("Speed: %d\n", pl.speed >> FRACBITS);
    if (const mobj_t *mo = pl.mo) {
      if (mo->skin)
        CONS_Printf("Mobj skin: %s\n", mo->skin->name);
      else
        CONS_Printf("Mobj skin: NULL!\n");
      CONS_Printf("Position: %d, %d, %d\n", mo->x, mo->y, mo->z);
      // The state is printed as its index in the states table, since a raw pointer would differ
      // between machines.
      if (mo->state)
        CONS_Printf("State: %d\n", static_cast<INT32>(mo->state - states));
      else
        CONS_Printf("State: S_NULL\n");
    } else {
      CONS_Printf("Mobj: NULL\n");
    }
    CONS_Printf("%s", rule);
  }
}

}  // namespace

// Reads the player number, the reason and, for the two custom reasons only, a text. The read
// position is handed back before any return, because RunPlayerCommands continues from it.
void Got_KickCmd(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT8 pnum = r.u8();
  const UINT8 reason = r.u8();
  std::string custom;
  if (reason == KICK_CUSTOMKICK || reason == KICK_CUSTOMBAN) custom = r.cstring(31);
  *p = const_cast<UINT8 *>(r.pos());
  if (!r.ok()) {
    // Makes RunPlayerCommands fail, upon which the server kicks the sender and the rest of the
    // tic's commands are dropped.
    NetXCmd_Malformed();
    return;
  }
  if (pnum >= MAXPLAYERS) return;

  // An admin kicking the server's player is a remote shutdown. Only the server queues "quit"; the
  // other machines just print the line.
  if (pnum == serverplayer && playernum == adminplayer && adminplayer >= 0) {
    CONS_Printf("Server is being shut down remotely. Goodbye!\n");
    if (server) COM_BufAddText("quit\n");
    return;
  }
  if (!KickIsLegal(playernum, pnum)) {
    const bool known = playernum >= 0 && playernum < MAXPLAYERS;
    CONS_Alert(CONS_WARNING, "Illegal kick command received from %s for player %d\n",
               known ? player_names[playernum] : "?", pnum);
    // The sender is kicked, not the target. SV_KickPlayer ignores a number out of range.
    if (server) SV_KickPlayer(playernum, KICK_SYNCHFAILURE);
    return;
  }

  // A remote admin's ban is recorded by the server as it runs the kick
  // (the server's own "ban" recorded it before sending).
  if (server && playernum != serverplayer && playernum == adminplayer &&
      (reason == KICK_BANNED || reason == KICK_CUSTOMBAN))
    RecordRemoteBan(pnum, custom);

  CONS_Printf("\x82%s ", player_names[pnum]);
  KickText text = KickTexts(reason);
  std::string message = text.message;
  if (reason == KICK_CUSTOMKICK) {
    CONS_Printf("has been kicked (%s)\n", custom.c_str());
    message = std::string("You have been kicked\n(") + custom + ")\nPress ESC\n";
  } else if (reason == KICK_CUSTOMBAN) {
    CONS_Printf("has been banned (%s)\n", custom.c_str());
    message = std::string("You have been banned\n(") + custom + ")\nPress ESC\n";
  } else if (reason != KICK_LEFT || netgame) {
    CONS_Printf("%s", text.console);
    // The dump comes before the removal, while the kicked player's data is still there.
    if (reason == KICK_SYNCHFAILURE && M_CheckParm("-consisdump")) DumpConsistency(pnum);
  }

  if (pnum == consoleplayer) {
    // Must precede CL_Reset, which zeroes servernode and sets server, the values that decide who
    // is told about the quit.
    D_QuitNetGame();
    CL_Reset();
    D_StartTitle();
    M_StartMessage(message.c_str(), nullptr, MM_NOTHING);
  } else if (playeringame[pnum]) {
    // A repeated kick that finds the slot empty gets no further than the test above.
    RemoveKickedPlayer(pnum);
  }
}

// ---- Resets ----

void ResetNode(INT32 node) {
  if (node < 0 || node >= MAXNETNODES) return;
  nodeingame[node] = false;
  nodetoplayer[node] = nodetoplayer2[node] = -1;
  // Starting at gametic keeps an old tic number from pulling firstticstosend back when the node is
  // used again.
  nettics[node] = supposedtics[node] = gametic;
  nodewaiting[node] = 0;
  playerpernode[node] = 0;
  SV_ResetResynch(node);
}

void CL_ClearPlayer(INT32 playernum) {
  if (playernum < 0 || playernum >= MAXPLAYERS) return;
  player_t &pl = players[playernum];
  if (pl.mo) {
    // The tracer is reachable only through the body, so it goes first; both go before the struct
    // is wiped, which loses the pointers.
    if ((pl.pflags & PF_ZELKINMODE) && pl.mo->tracer) P_RemoveMobj(pl.mo->tracer);
    P_RemoveMobj(pl.mo);
  }
  pl = player_t{};
}

void SV_StopServer() {
  if (gamestate == GS_INTERMISSION) Y_EndIntermission();
  gamestate = GS_NONE;
  wipegamestate = GS_NONE;
  // The first byte is the queue's length, so zeroing it drops all pending commands.
  localtextcmd[0] = 0;
  localtextcmd2[0] = 0;
  for (tic_t t = firstticstosend; t < firstticstosend + BACKUPTICS; t++) D_Clearticcmd(t);
  cl_mode = CL_SEARCHING;
  serverrunning = false;
  consoleplayer = 0;
  maketic = neededtic = gametic + 1;
}

void SV_ResetServer() {
  // gametic itself is kept: at gametic 700 all three become 701, the next tic to make.
  maketic = neededtic = tictoclear = gametic + 1;
  for (INT32 node = 0; node < MAXNETNODES; node++) ResetNode(node);
  for (INT32 i = 0; i < MAXPLAYERS; i++) {
    LUA_InvalidatePlayer(&players[i]);
    playeringame[i] = false;
    playernode[i] = 255;
    std::snprintf(player_names[i], sizeof player_names[i], "Player %d", i + 1);
  }
  mynode = 0;
  cl_packetmissed = false;
  if (dedicated) {
    serverplayer = 0;
    // A dedicated server has no seat, but node 0 must still count as in the game.
    nodeingame[0] = true;
  } else {
    serverplayer = consoleplayer;
  }
  if (server) servernode = 0;
  netcom->playerslots = 0;
  std::memset(server_context, '-', sizeof server_context);
  CONS_Debug(DBG_NETPLAY, "\n-=-=-=-=-=-=-= Server Reset =-=-=-=-=-=-=-\n\n");
}

void CL_Reset() {
  if (metalrecording) G_StopMetalRecording();
  if (metalplayback) G_StopMetalDemo();
  G_CheckDemoStatus();
  CONS_Debug(DBG_NETPLAY, "\n-=-=-=-=-=-=-= Client reset =-=-=-=-=-=-=-\n\n");
  // Only a remote server has a node above 0. This must run before servernode is zeroed below.
  if (servernode > 0 && servernode < MAXNETNODES) {
    nodeingame[servernode] = false;
    Net_CloseConnection(servernode);
  }
  D_CloseConnection();
  servernode = 0;
  server = true;
  multiplayer = false;
  netcom->numnodes = 1;
  netcom->playerslots = 1;
  // Stopping comes first because it sets consoleplayer to 0, which SV_ResetServer then copies into
  // serverplayer.
  SV_StopServer();
  SV_ResetServer();
}

// After CL_Reset this is false, although server is true, because serverrunning has been cleared.
boolean Playing() { return (server && serverrunning) || (!server && cl_mode == CL_CONNECTED); }
