// Remote administration by password. The server keeps only a salted
// digest of its password. A client proves that it knows the password with
// a digest bound to its player number and to a random challenge the server
// gave its node when it joined; the server checks it on receipt, so the
// digest never reaches other machines, and one seen on the wire cannot be
// used again by anyone else.
#include "d_netadmin.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "console.h"
#include "d_clisrv.h"
#include "d_clisrv_internal.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "d_netcmd_internal.h"
#include "d_player.h"
#include "g_game.h"
#include "i_system.h"
#include "md5.h"

UINT8 adminpassmd5[LOGIN_DIGEST];

namespace {

constexpr char STORAGE_SALT[] = "zunkofremiqtawlybex";
constexpr size_t PASSWORD_BLOCK = 256;
// Failed logins from one node before it is kicked.
constexpr INT32 LOGIN_ATTEMPTS = 5;
// XD_VERIFICATION: the player's number and its time in the game when it
// was verified, so that a slot that changed hands meanwhile is not made
// admin.
constexpr size_t VERIFICATION_PAYLOAD = 5;

UINT8 nodechallenge[MAXNETNODES][LOGIN_CHALLENGE];
INT32 failedlogins[MAXNETNODES];
UINT8 mychallenge[LOGIN_CHALLENGE];

void FillRandom(UINT8 *buffer, size_t length) {
  size_t filled = 0;
  while (filled < length) {
    const ssize_t got = getrandom(buffer + filled, length - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled < length) I_Error("Could not read the system's random source\n");
}

// The login salt: the player's number and the node's challenge.
void LoginSalt(INT32 playernum, const UINT8 *challenge, char *salt, size_t size) {
  INT32 at = std::snprintf(salt, size, "QKEX%02d", static_cast<int>(playernum));
  for (size_t i = 0; i < LOGIN_CHALLENGE && at > 0 && static_cast<size_t>(at) + 2 < size; i++)
    at += std::snprintf(salt + at, size - static_cast<size_t>(at), "%02x", challenge[i]);
}

// Compares in time that does not depend on where the digests differ.
bool SameDigest(const UINT8 *a, const UINT8 *b) {
  UINT8 difference = 0;
  for (size_t i = 0; i < LOGIN_DIGEST; i++) difference = static_cast<UINT8>(difference | (a[i] ^ b[i]));
  return difference == 0;
}

// Queues the player's verification; false when it does not fit this tic.
bool QueueVerification(INT32 playernum) {
  if (GetFreeXCmdSize() < VERIFICATION_PAYLOAD + 1) return false;
  const UINT32 jointime = players[playernum].jointime;
  const UINT8 payload[VERIFICATION_PAYLOAD] = {static_cast<UINT8>(playernum), static_cast<UINT8>(jointime),
                                               static_cast<UINT8>(jointime >> 8), static_cast<UINT8>(jointime >> 16),
                                               static_cast<UINT8>(jointime >> 24)};
  SendNetXCmd(XD_VERIFICATION, payload, sizeof payload);
  return true;
}

}  // namespace

void D_MD5PasswordPass(const UINT8 *data, size_t length, const char *salt, void *dest) {
  UINT8 block[PASSWORD_BLOCK] = {};
  const size_t saltlength = std::strlen(salt) < PASSWORD_BLOCK ? std::strlen(salt) : PASSWORD_BLOCK;
  const size_t take = length < PASSWORD_BLOCK - saltlength ? length : PASSWORD_BLOCK - saltlength;
  std::memcpy(block, data, take);
  std::memcpy(block + take, salt, saltlength);
  md5_buffer(reinterpret_cast<const char *>(block), sizeof block, dest);
  // The block held the password: it does not stay on the stack.
  volatile UINT8 *wipe = block;
  for (size_t i = 0; i < sizeof block; i++) wipe[i] = 0;
}

void D_LoginDigest(const char *password, INT32 playernum, const UINT8 *challenge, UINT8 *dest) {
  UINT8 stored[LOGIN_DIGEST];
  D_MD5PasswordPass(reinterpret_cast<const UINT8 *>(password), std::strlen(password), STORAGE_SALT, stored);
  char salt[64];
  LoginSalt(playernum, challenge, salt, sizeof salt);
  D_MD5PasswordPass(stored, sizeof stored, salt, dest);
}

void D_SetPassword(const char *pw) {
  D_MD5PasswordPass(reinterpret_cast<const UINT8 *>(pw), std::strlen(pw), STORAGE_SALT, adminpassmd5);
}

void SV_NewLoginChallenge(INT32 node, UINT8 *dest) {
  if (node < 0 || node >= MAXNETNODES) return;
  FillRandom(nodechallenge[node], LOGIN_CHALLENGE);
  failedlogins[node] = 0;
  std::memcpy(dest, nodechallenge[node], LOGIN_CHALLENGE);
}

void CL_SetLoginChallenge(const UINT8 *challenge) { std::memcpy(mychallenge, challenge, LOGIN_CHALLENGE); }

void SV_GotLogin(INT32 playernum, const UINT8 *digest) {
  if (!server || playernum < 0 || playernum >= MAXPLAYERS || !playeringame[playernum]) return;
  const INT32 node = playernode[playernum];
  if (node >= MAXNETNODES) return;
  char salt[64];
  LoginSalt(playernum, nodechallenge[node], salt, sizeof salt);
  UINT8 expected[LOGIN_DIGEST];
  D_MD5PasswordPass(adminpassmd5, sizeof adminpassmd5, salt, expected);
  if (!SameDigest(expected, digest)) {
    CONS_Printf("Password from %s failed.\n", player_names[playernum]);
    // Guessing is cut short: a node that keeps failing is sent away.
    if (++failedlogins[node] >= LOGIN_ATTEMPTS) {
      failedlogins[node] = 0;
      SV_KickPlayer(playernum, KICK_GOAWAY);
    }
    return;
  }
  failedlogins[node] = 0;
  if (QueueVerification(playernum)) CONS_Printf("%s passed authentication.\n", player_names[playernum]);
}

// ---- Console commands ----

void Command_Changepassword_f() {
  if (!server) {
    CONS_Printf("Only the server can use this.\n");
    return;
  }
  if (COM_Argc() != 2) {
    CONS_Printf("password <password>: change remote admin password\n");
    return;
  }
  D_SetPassword(COM_Argv(1));
  CONS_Printf("Password set.\n");
}

void Command_Login_f() {
  if (COM_Argc() != 2) {
    CONS_Printf("login <password>: Administrator login\n");
    return;
  }
  UINT8 digest[LOGIN_DIGEST];
  D_LoginDigest(COM_Argv(1), consoleplayer, mychallenge, digest);
  CONS_Printf("Sending login... (Notice only given if password is correct.)\n");
  // The server has nobody to prove anything to; a client sends the digest
  // straight to the server alone, never through the shared tics.
  if (server || cl_mode != CL_CONNECTED || servernode < 0 || servernode >= MAXNETNODES) return;
  ByteWriter w = BeginPacket(PT_TEXTCMD);
  w.u8(static_cast<UINT8>(1 + LOGIN_DIGEST));
  w.u8(XD_LOGIN);
  w.bytes(digest, sizeof digest);
  if (w.ok()) HSendPacket(servernode, true, 0, w.size());
}

void Command_Verify_f() {
  if (!server) {
    CONS_Printf("Only the server can use this.\n");
    return;
  }
  if (COM_Argc() != 2) {
    CONS_Printf("verify <node>: give admin privileges to a node\n");
    return;
  }
  INT32 playernum = -1;
  if (!D_ParseInt(COM_Argv(1), 0, MAXPLAYERS - 1, &playernum) || !playeringame[playernum]) return;
  QueueVerification(playernum);
}

// ---- Net commands ----

// A login digest travels only from a client to the server (SV_GotLogin);
// one found in the tics was put there by its sender and means nothing.
void Got_Login(UINT8 **p, const UINT8 *end, INT32 playernum) {
  if (end - *p < static_cast<std::ptrdiff_t>(LOGIN_DIGEST)) {
    D_MalformedCommand("Login from %s is cut short\n", playernum);
    *p = const_cast<UINT8 *>(end);
    return;
  }
  *p += LOGIN_DIGEST;
  CONS_Debug(DBG_NETPLAY, "Login digest of %s in the tics ignored\n", D_PlayerName(playernum));
}

void Got_Verification(UINT8 **p, const UINT8 *end, INT32 playernum) {
  ByteReader r(*p, end);
  const UINT8 target = r.u8();
  const UINT32 jointime = r.u32();
  XCmdDone(p, r);
  if (!r.ok()) {
    D_MalformedCommand("Verification from %s is cut short\n", playernum);
    return;
  }
  if (playernum != serverplayer) {
    CONS_Alert(CONS_WARNING, "Illegal verification received from %s (serverplayer is %s)\n",
               D_PlayerName(playernum), D_PlayerName(serverplayer));
    if (server) SV_KickPlayer(playernum, KICK_SYNCHFAILURE);
    return;
  }
  // The slot may have changed hands since the server verified it: a newer
  // player there has been in the game for less time.
  if (target >= MAXPLAYERS || !playeringame[target] || players[target].jointime < jointime) return;
  adminplayer = target;
  if (target == consoleplayer) CONS_Printf("You are now a server administrator.\n");
}
