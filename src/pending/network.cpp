// Stand-ins for the master-server client: until it lands no master server
// is configured, so a server registers nowhere and a client asks none.
#include "cvar.h"
#include "d_netcmd.h"
#include "mserv.h"

INT16 ms_RoomId = -1;
void GetMODVersion_Console() {}
// No "listserv" or "masterserver" yet.
void AddMServCommands() {}
consvar_t cv_servername = {"servername", "QVR2 server", CV_SAVE, nullptr, nullptr, 0};
void MasterClient_Ticker() {}
void MSCloseUDPSocket() {}
void SendAskInfoViaMS(INT32, tic_t) {}
const char *GetMasterServerIP() { return ""; }
