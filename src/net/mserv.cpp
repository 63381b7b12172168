// The master server client: registering a hosting server and keeping its
// entry fresh without ever holding up a tic, the room, server and version
// queries of the menus, the relay of information requests, and the
// "listserv" command.
#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "command.h"
#include "console.h"
#include "cvar.h"
#include "d_clisrv.h"
#include "d_main.h"
#include "d_net.h"
#include "d_netcmd.h"
#include "i_system.h"
#include "i_tcp.h"
#include "m_menu.h"
#include "m_misc.h"
#include "mserv.h"
#include "mserv_internal.h"

namespace {

constexpr const char *DEFAULT_MASTER = "ms.qvr2.net:28900";
constexpr const char *DEFAULT_PORT = "28900";
constexpr const char *UPDATE_SITE = "https://qvr2.net/download";
// The ticker counts this from MSLastPing, which FinishRegistration stamps on success and failure
// alike, so a failed attempt also waits 120 seconds before the next.
constexpr time_t REFRESH_SECONDS = 120;
// The host text of "masterserver" is bounded; longer names are not hosts.
constexpr size_t MAX_HOST = 255;
// Bounds the text after the ':', not the number; a longer port text falls back to DEFAULT_PORT.
constexpr size_t MAX_PORT = 7;

// Master servers no longer in use: "masterserver" naming one goes back to
// the default.
constexpr const char *RETIRED_MASTERS[] = {"ms.qvr2.org:28900", "ms.qvr2.org:28910", "master.qvr2.org:28900"};

// Declared ahead because the variable definitions below need the handlers' addresses, while the
// handlers themselves use state defined further down.
void MasterServer_OnChange();
void ServerName_OnChange();
void Command_Listserv_f();

time_t SystemSeconds() { return std::time(nullptr); }

}  // namespace

consvar_t cv_masterserver = {"masterserver", DEFAULT_MASTER, CV_SAVE | CV_CALL, nullptr, MasterServer_OnChange};
consvar_t cv_servername = {"servername", "QVR2 server", CV_SAVE | CV_CALL | CV_NOINIT, nullptr, ServerName_OnChange};

INT32 ms_RoomId = -1;
INT32 con_state = MSCS_NONE;
time_t MSLastPing = 0;
time_t (*ms_clock)() = SystemSeconds;
// One slot more than NUM_LIST_ROOMS, so that even a full list of 16 has room for its end mark.
msg_rooms_t room_list[NUM_LIST_ROOMS + 1];

namespace {

// The UDP node leading to the master server, -1 while none is open. OpenUDPNode fills it once and
// MSCloseUDPSocket gives it back.
INT32 msnode = -1;
// What the registration used, kept for the removal.
struct {
  // A copy, because "masterserver" already holds its new value when the change handler runs, and
  // the removal must still go to the old host.
  char host[MAX_HOST + 1];
  char port[MAX_PORT + 1];
  char name[32];
} registered_server;
// The master server's numeric IPv4 address once known: only it may relay
// information requests.
std::string masteraddress;
// A first registration succeeded: later ones are refreshes.
bool registered = false;

msg_server_t server_list[NUM_LIST_SERVER + 1];
// Filled along with the room list; GetRoomsList reads it when the answer was a ban (-2).
msg_ban_t ban_info;
// Outlives the call because GetMODVersion returns a pointer into it.
std::string newversion;

// ---- Address ----

void ResetRetiredMaster() {
  const char *text = cv_masterserver.string ? cv_masterserver.string : "";
  for (const char *retired : RETIRED_MASTERS)
    if (!std::strcmp(text, retired)) {
      // Leave at once after the set: text was read before it and may no longer point at the
      // variable's string. The default is not in the retired table, so a repeated pass would match
      // nothing.
      CV_Set(&cv_masterserver, cv_masterserver.defaultvalue);
      return;
    }
}

// ---- Registration on a worker ----

// One registration or refresh in flight: the worker looks up, connects and
// sends; the ticker reads the outcome once it is done. The worker owns its
// socket, so abandoning the job never waits.
struct regjob_t {
  // The worker sets this last and the ticker tests it first; that order is what lets the other
  // fields be plain members without a lock.
  std::atomic<bool> done{false};
  INT32 result = 0;  // 0, or the failing step's code
  int error = 0;     // the socket error of a failed connect
  std::string numeric;
};
// Shared by the ticker and the worker's closure: dropping this reference leaves the job alive
// until the worker has finished writing to it.
std::shared_ptr<regjob_t> regjob;

// Encodes the record on the calling thread and hands the worker its own copies of host, port and
// message. The worker must not touch registered_server or the console variables, which can change
// while it runs.
std::shared_ptr<regjob_t> StartRegistration(INT32 type) {
  UINT8 record[MS_SERVER_RECORD];
  const char *name = cv_servername.string ? cv_servername.string : "";
  MS_EncodeServer(record, MS_NameCheck(name), port_name, name, ms_RoomId);
  // Cut to 31 characters and kept for the removal record, which must carry this name even after
  // "servername" has changed.
  std::snprintf(registered_server.name, sizeof registered_server.name, "%s", name);
  auto job = std::make_shared<regjob_t>();
  // The record travels as a string built with an explicit length, so zero bytes inside it are
  // kept.
  std::thread([job, type, host = std::string(registered_server.host), port = std::string(registered_server.port),
               message = std::string(reinterpret_cast<const char *>(record), sizeof record)] {
    std::string numeric;
    if (!MS_LookUp(host.c_str(), port.c_str(), &numeric)) {
      job->result = MS_GETHOSTBYNAME_ERROR;
    } else {
      job->numeric = numeric;
      const INT32 fd = MS_ConnectNumeric(numeric, port.c_str());
      if (fd < 0) {
        job->result = MS_CONNECT_ERROR;
        // errno belongs to the thread, so it has to be saved here, before another call overwrites
        // it; the ticker could not read it later.
        job->error = errno;
      } else {
        job->result = MS_Write(fd, type, 0, message.data(), message.size());
        MS_CloseSocket(fd);
      }
    }
    job->done = true;
  }).detach();
  return job;
}

// The state becomes MSCS_FAILED rather than MSCS_NONE, so MasterClient_Ticker keeps retrying at
// the refresh interval.
void ConnectionFailed() {
  con_state = MSCS_FAILED;
  CONS_Alert(CONS_ERROR, "Connection to Master Server failed\n");
}

void OpenUDPNode(const std::string &numeric) {
  if (msnode >= 0 || !I_NetMakeNodewPort || numeric.empty()) return;
  msnode = I_NetMakeNodewPort(numeric.c_str(), registered_server.port);
}

// Turns a finished job into state and messages. It runs on the ticker's side, so the worker itself
// never prints or changes con_state.
void FinishRegistration(const regjob_t &job) {
  MSLastPing = ms_clock();
  // The address is kept even when the connection failed afterwards: the lookup succeeded, and the
  // UDP relay needs nothing more.
  if (!job.numeric.empty()) {
    masteraddress = job.numeric;
    OpenUDPNode(job.numeric);
  }
  // A failed connect with no error code, or one still in progress, counts as a timeout; any other
  // code is reported below with its system text.
  if (job.result == MS_CONNECT_ERROR && (job.error == 0 || job.error == ETIMEDOUT || job.error == EINPROGRESS)) {
    CONS_Alert(CONS_ERROR, "Master Server timed out\n");
    ConnectionFailed();
    return;
  }
  if (job.result == MS_CONNECT_ERROR || job.result == MS_GETHOSTBYNAME_ERROR) {
    // A failed lookup leaves no socket error, so 0 selects the "cannot resolve the host" text.
    const int error = job.result == MS_CONNECT_ERROR ? job.error : 0;
    CONS_Alert(CONS_ERROR, "Master Server socket error #%u: %s\n", static_cast<unsigned>(error),
               error ? std::strerror(error) : "cannot resolve the host");
    ConnectionFailed();
    return;
  }
  // What remains here is a failed write on an open connection.
  if (job.result < 0) {
    ConnectionFailed();
    return;
  }
  // Refreshes find the state already registered and stay silent; the message appears on the first
  // success and on recovery after a failure.
  if (con_state != MSCS_REGISTERED) CONS_Printf("Master Server update successful.\n");
  con_state = MSCS_REGISTERED;
  registered = true;
}

// The room test also ends refreshing after a ban, since GetRoomsList then sets ms_RoomId to -1.
bool Hosting() { return server && netgame && serverrunning && ms_RoomId > 0; }

// ---- Queries of the menus ----

void CannotConnect() {
  CONS_Alert(CONS_ERROR, "Cannot connect to the Master Server\n");
  M_StartMessage("There was a problem connecting to\nthe Master Server\n", nullptr, MM_NOTHING);
}

// Connects for one exchange and sends its request: the socket, or -1 after
// telling why.
INT32 Ask(INT32 type, INT32 room, const void *body, size_t length, bool showbox) {
  const INT32 fd = MS_Connect(GetMasterServerIP(), GetMasterServerPort());
  if (fd < 0) {
    if (showbox)
      CannotConnect();
    else
      CONS_Alert(CONS_ERROR, "Cannot connect to the Master Server\n");
    return -1;
  }
  // -2 means connected but not sent. Nothing has been reported in this case, so the caller must do
  // it; after -1 the player has already been told. The socket is closed here, while on success the
  // caller closes it.
  if (MS_Write(fd, type, room, body, length) < 0) {
    MS_CloseSocket(fd);
    return -2;
  }
  return fd;
}

// "%d.%d.%d" and nothing else; true with the three numbers.
bool ParseVersion(const std::string &text, long parts[3]) {
  const char *p = text.c_str();
  for (int i = 0; i < 3; i++) {
    // strtol would accept leading blanks and signs; this test makes texts such as "-2.1.8" fail.
    if (*p < '0' || *p > '9') return false;
    char *end = nullptr;
    parts[i] = std::strtol(p, &end, 10);
    // At most five digits a part, which also throws out numbers strtol had to clamp.
    if (end - p > 5) return false;
    p = end;
    if (i < 2 && *p++ != '.') return false;
  }
  return *p == '\0';
}

// The first differing part decides, compared as numbers: 2.1.10 is newer than 2.1.8 because 10 >
// 8, and 1.9.9 is older because 1 < 2. A text that does not parse is never newer.
bool IsNewerVersion(const std::string &text) {
  long v[3];
  if (!ParseVersion(text, v)) return false;
  // GetMODVersion_Console prints this version as separate text, so the two must change together.
  const long mine[3] = {2, 1, 8};
  for (int i = 0; i < 3; i++)
    if (v[i] != mine[i]) return v[i] > mine[i];
  return false;
}

// The version exchange: 1 with the answer's text, else -1 (-2 when the
// connection failed).
INT32 AskVersion(std::string *answer, bool showbox) {
  // The array is sent whole: the two digits followed by two zero bytes.
  const char modversion[4] = "13";
  const INT32 fd = Ask(GET_VERSION_MSG, 12, modversion, sizeof modversion, showbox);
  // The codes swap here: Ask's -1 (no connection, already reported) becomes -2, and its -2
  // (request not sent) becomes -1 like an unreadable answer.
  if (fd == -1) return -2;
  if (fd < 0) return -1;
  const INT32 got = MS_ReadVersion(MS_SocketReceiver(fd), answer);
  MS_CloseSocket(fd);
  return got;
}

// ---- Settings and the command ----

void MasterServer_OnChange() {
  ResetRetiredMaster();
  // Until the new master is resolved, the old one's address must no longer pass
  // MS_IsMasterAddress.
  masteraddress.clear();
  // Removal comes first: it works from registered_server, which RegisterServer overwrites, and
  // RegisterServer does nothing while the state is still registered.
  UnregisterServer();
  RegisterServer();
}

void ServerName_OnChange() {
  // The removal sends the old name saved in registered_server, then the new registration picks up
  // the changed one.
  UnregisterServer();
  RegisterServer();
}

void Command_Listserv_f() {
  if (con_state == MSCS_WAITING) {
    CONS_Alert(CONS_NOTICE, "Not yet connected to the Master Server.\n");
    return;
  }
  CONS_Printf("Retrieving server list...\n");
  const INT32 fd = Ask(GET_SERVER_MSG, 0, nullptr, 0, false);
  if (fd == -1) return;
  if (fd < 0) {
    CONS_Alert(CONS_ERROR, "Cannot get server list\n");
    return;
  }
  // Lines pass through "%s" so that a percent sign in a server's text is not taken as a format.
  const INT32 lines = MS_ReadTextList(MS_SocketReceiver(fd), [](const std::string &line) {
    CONS_Printf("%s", line.c_str());
  });
  MS_CloseSocket(fd);
  if (lines < 0)
    CONS_Alert(CONS_ERROR, "Cannot get server list\n");
  else if (lines == 0)
    CONS_Alert(CONS_NOTICE, "No servers currently running.\n");
}

// ---- The relay's guard ----

// When each recent target of a relayed request was last answered.
struct relayed_t {
  char target[24];
  tic_t when;
};
relayed_t relayed[16];

}  // namespace

// ---- Address ----

const char *GetMasterServerIP() {
  // The result lives in this one buffer and is overwritten by the next call, so RegisterServer
  // copies it.
  static char host[MAX_HOST + 1];
  const char *text = cv_masterserver.string ? cv_masterserver.string : "";
  const char *colon = std::strchr(text, ':');
  const size_t length = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  // An empty host stands for a text that is too long; RegisterServer turns it into a connection
  // error.
  if (length > MAX_HOST) return "";
  std::memcpy(host, text, length);
  host[length] = '\0';
  return host;
}

const char *GetMasterServerPort() {
  static char port[MAX_PORT + 1];
  const char *text = cv_masterserver.string ? cv_masterserver.string : "";
  const char *colon = std::strchr(text, ':');
  if (!colon) return DEFAULT_PORT;
  const size_t length = std::strlen(colon + 1);
  // Both "host:" and a port of more than seven characters give the default port.
  if (length == 0 || length > MAX_PORT) return DEFAULT_PORT;
  std::memcpy(port, colon + 1, length + 1);
  return port;
}

boolean MS_IsMasterAddress(const char *address) {
  if (!address) return false;
  const char *colon = std::strchr(address, ':');
  const std::string host(address, colon ? static_cast<size_t>(colon - address) : std::strlen(address));
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
  // Once an address is known it alone decides, even if "masterserver" is numeric too.
  if (!masteraddress.empty()) return host == masteraddress;
  in_addr m{};
  // Before that, only a numeric "masterserver" can match; a host name fails to parse and no lookup
  // is made here.
  return inet_pton(AF_INET, GetMasterServerIP(), &m) == 1 && m.s_addr == a.s_addr;
}

boolean MS_IsListableServer(const char *ip, const char *port) {
  in_addr a{};
  if (!ip || inet_pton(AF_INET, ip, &a) != 1) return false;
  const UINT32 host = ntohl(a.s_addr);
  if (host == 0 || host == 0xFFFFFFFFu || (host & 0xFF) == 0xFF) return false;
  // Five digits at most keep the strtol below from overflowing; 99999 still gets that far and
  // fails the range test.
  if (!port || !*port || std::strlen(port) > 5) return false;
  for (const char *c = port; *c; c++)
    if (*c < '0' || *c > '9') return false;
  const long p = std::strtol(port, nullptr, 10);
  return p > 0 && p <= 65535;
}

boolean MS_ParseRoom(const char *text, INT32 *room) {
  if (!text || !*text) return false;
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like an error.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // Trailing characters, as in "12a", and 2147483648 are refused; *room is written only on
  // success.
  if (errno || *end || value < 1 || value > 0x7FFFFFFF) return false;
  *room = static_cast<INT32>(value);
  return true;
}

// True when a relayed information request may be answered: the target is
// a numeric IPv4 address with a decimal port, not asked in the last
// second.
boolean MS_AllowRelayedAsk(const char *target, tic_t now) {
  const char *colon = target ? std::strchr(target, ':') : nullptr;
  // A target that fits is stored uncut, so the strcmp below compares full texts.
  if (!colon || std::strlen(target) >= sizeof relayed[0].target) return false;
  const std::string ip(target, static_cast<size_t>(colon - target));
  if (!MS_IsListableServer(ip.c_str(), colon + 1)) return false;
  relayed_t *oldest = &relayed[0];
  for (relayed_t &r : relayed) {
    if (!std::strcmp(r.target, target)) {
      // A refusal leaves the time alone, so a target asked about without pause is still answered
      // once a second.
      if (now - r.when < TICRATE) return false;
      r.when = now;
      return true;
    }
    // Tracks the entry to reuse if no target matches; unused entries have time 0 and so go first.
    if (r.when < oldest->when) oldest = &r;
  }
  std::snprintf(oldest->target, sizeof oldest->target, "%s", target);
  oldest->when = now;
  return true;
}

// ---- Registration ----

void AddMServCommands() {
  CV_RegisterVar(&cv_masterserver);
  CV_RegisterVar(&cv_servername);
  COM_AddCommand("listserv", Command_Listserv_f);
}

// Only prepares the registration: the network exchange starts on the ticker's next pass. A failed
// state may register again, but a waiting or registered one must go through UnregisterServer
// first.
void RegisterServer() {
  if (con_state == MSCS_WAITING || con_state == MSCS_REGISTERED) return;
  if (!Hosting()) return;
  CONS_Printf("Registering this server on the Master Server...\n");
  std::snprintf(registered_server.host, sizeof registered_server.host, "%s", GetMasterServerIP());
  std::snprintf(registered_server.port, sizeof registered_server.port, "%s", GetMasterServerPort());
  if (!registered_server.host[0]) {
    CONS_Alert(CONS_ERROR, "Cannot connect to the Master Server\n");
    con_state = MSCS_FAILED;
    return;
  }
  con_state = MSCS_WAITING;
  // Zero tells the ticker not to wait out the refresh interval.
  MSLastPing = 0;
  registered = false;
  // A numeric master is known at once; a name is resolved by the worker.
  in_addr a{};
  if (inet_pton(AF_INET, registered_server.host, &a) == 1) {
    masteraddress = registered_server.host;
    OpenUDPNode(masteraddress);
  }
}

void MasterClient_Ticker() {
  if (regjob && regjob->done) {
    // The slot is emptied before the outcome is handled; the local reference keeps the job alive
    // meanwhile.
    const auto job = std::move(regjob);
    regjob.reset();
    FinishRegistration(*job);
  }
  if (!server || !Hosting() || con_state == MSCS_NONE || regjob) return;
  const time_t now = ms_clock();
  // With a stamp of 1000, a pass at 1119 returns and one at 1120 starts the next refresh.
  if (MSLastPing > 0 && now - MSLastPing < REFRESH_SECONDS) return;
  regjob = StartRegistration(registered ? ADD_SERVERv2_MSG : ADD_SERVER_MSG);
}

void UnregisterServer() {
  // A registration in flight is left to its worker.
  regjob.reset();
  // Without a completed registration there is no known entry to remove, so resetting the state is
  // enough.
  if (con_state != MSCS_REGISTERED) {
    con_state = MSCS_NONE;
    MSLastPing = 0;
    registered = false;
    return;
  }
  // Cleared before connecting, so that a failed removal does not block the next RegisterServer.
  con_state = MSCS_NONE;
  registered = false;
  CONS_Printf("Removing this server from the Master Server...\n");
  const INT32 fd = MS_Connect(registered_server.host, registered_server.port);
  if (fd < 0) {
    CONS_Alert(CONS_ERROR, "Cannot connect to the Master Server\n");
    return;
  }
  UINT8 record[MS_SERVER_RECORD];
  MS_EncodeServer(record, 0, port_name, registered_server.name, 0);
  if (MS_Write(fd, REMOVE_SERVER_MSG, 0, record, sizeof record) < 0)
    CONS_Alert(CONS_ERROR, "Cannot remove this server from the Master Server\n");
  MS_CloseSocket(fd);
  MSCloseUDPSocket();
  MSLastPing = 0;
}

// ---- Queries ----

INT32 GetRoomsList(boolean hosting) {
  const INT32 fd = Ask(hosting ? GET_ROOMS_HOST_MSG : GET_ROOMS_MSG, 0, nullptr, 0, true);
  // Ask has already shown its message box; room_list keeps its previous contents.
  if (fd == -1) return -1;
  INT32 result = -1;
  if (fd >= 0) {
    result = MS_ReadRooms(MS_SocketReceiver(fd), room_list, &ban_info);
    MS_CloseSocket(fd);
  }
  if (result == -2) {
    const std::string reason = MS_Printable(ban_info.reason, 255);
    M_StartMessage(va("You have been banned from\n%s\n\nUnder the following IP Range:\n%s - %s\n\n"
                      "For the following reason:\n%s\n\nYour ban will expire on:\n%s",
                      hosting ? "hosting netgames." : "joining netgames.",
                      MS_Printable(ban_info.ipstart, 15).c_str(), MS_Printable(ban_info.ipend, 15).c_str(),
                      reason.c_str(), MS_Printable(ban_info.endstamp, 31).c_str()),
                   nullptr, MM_NOTHING);
    ms_RoomId = -1;
    return -2;
  }
  if (result < 0) {
    // Clearing every entry also leaves the second one with a valid byte of 0, which ends the list
    // after "Offline".
    for (msg_rooms_t &room : room_list) room = msg_rooms_t{};
    room_list[0].valid = 1;
    room_list[0].id = 1;
    std::snprintf(room_list[0].name, sizeof room_list[0].name, "Offline");
    std::snprintf(room_list[0].motd, sizeof room_list[0].motd, "Master Server Offline.");
    // Whatever went wrong, the player hears of it.
    M_StartMessage("There was a problem connecting to\nthe Master Server\n", nullptr, MM_NOTHING);
    return -1;
  }
  return 1;
}

const msg_server_t *GetShortServersList(INT32 room) {
  const INT32 fd = Ask(GET_SHORT_SERVER_MSG, room, nullptr, 0, false);
  if (fd < 0) return nullptr;
  const INT32 count = MS_ReadServers(MS_SocketReceiver(fd), server_list);
  MS_CloseSocket(fd);
  // A room without servers gives a list that ends at once, not null. The list is shared, so the
  // next query overwrites it.
  return count < 0 ? nullptr : server_list;
}

const char *GetMODVersion() {
  std::string answer;
  if (AskVersion(&answer, true) < 0 || !IsNewerVersion(answer)) return nullptr;
  newversion = answer;
  return newversion.c_str();
}

void GetMODVersion_Console() {
  std::string answer;
  const INT32 got = AskVersion(&answer, false);
  // Ask has already printed the failure.
  if (got == -2) return;
  if (got < 0) {
    CONS_Printf("The Master Server's version check could not be read.\n");
    return;
  }
  if (IsNewerVersion(answer))
    I_Error("A new update is available for QVR2.\nPlease visit %s to download it.\n\n"
            "You are using version: %s\nThe newest version is: %s\n\n"
            "This update is required for online play using the Master Server.\n"
            "You will not be able to connect to the Master Server\n"
            "until you update to the newest version of the game.\n",
            UPDATE_SITE, "v2.1.8", answer.c_str());
  if (answer != "NULL") CONS_Printf("Master Server version check: \"%s\"\n", MS_Printable(answer.c_str(), 31).c_str());
}

// ---- The relay ----

void MSCloseUDPSocket() {
  if (msnode >= 0 && I_NetFreeNodenum) I_NetFreeNodenum(msnode);
  // Reset even when there is no hook to free the node, so that OpenUDPNode can open a new one.
  msnode = -1;
}

// Sends a 24-byte packet to the master server naming the node's address: IPv4 text in bytes 0 to
// 15, port in 16 and 17, two zero bytes, then asktime in 20 to 23, both numbers low byte first.
void SendAskInfoViaMS(INT32 node, tic_t asktime) {
  if (!I_NetMakeNodewPort || !I_NetSend || !I_GetNodeAddress) return;
  const char *address = I_GetNodeAddress(node);
  if (!address) return;
  // The last colon is the split, so an IPv6 text keeps colons in its address part and is turned
  // away by inet_pton.
  const char *colon = std::strrchr(address, ':');
  const std::string ip(address, colon ? static_cast<size_t>(colon - address) : std::strlen(address));
  in_addr a{};
  // The request's address field holds 16 bytes: IPv4 only.
  if (ip.size() > 15 || inet_pton(AF_INET, ip.c_str(), &a) != 1) return;
  const long port = colon ? std::strtol(colon + 1, nullptr, 10) : 0;
  // A client that never registered has no node yet; the first request looks the master up and
  // later ones reuse the node.
  if (msnode < 0) {
    std::string numeric;
    std::snprintf(registered_server.port, sizeof registered_server.port, "%s", GetMasterServerPort());
    if (!MS_LookUp(GetMasterServerIP(), GetMasterServerPort(), &numeric)) return;
    masteraddress = numeric;
    OpenUDPNode(numeric);
    if (msnode < 0) return;
  }
  UINT8 *data = netcom->data;
  std::memset(data, 0, 24);
  std::memcpy(data, ip.c_str(), ip.size());
  // Port 5029 is 0x13A5, so byte 16 gets 0xA5 and byte 17 gets 0x13.
  data[16] = static_cast<UINT8>(port & 0xFF);
  data[17] = static_cast<UINT8>((port >> 8) & 0xFF);
  for (int i = 0; i < 4; i++) data[20 + i] = static_cast<UINT8>(asktime >> (8 * i));
  // The packet goes to the master's node; the node asked about appears only in the data.
  netcom->peernode = static_cast<INT16>(msnode);
  netcom->packetlength = 24;
  I_NetSend();
}
